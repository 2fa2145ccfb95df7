#!/usr/bin/env python3
"""Checks the project's include rules, folder by folder, over every header and source under
src/ (quoted includes only; system and library headers in angle brackets are not judged):

  src/platform/                   only platform/ and error/ (the error model sits below it)
  src/utilities/                  never installer/
  src/ (all of it)                never tools/ (nor the release builder's own header)
  src/installer/tui/, gui/        only the engine's API (workflow, feature, download, record,
                                  manifest, install), localisation (i18n, common), the licence
                                  texts, utilities/ and their own folder; never another
                                  module's _internal.h
  src/installer/gui/picker/       also the platform's folder listings and places and the
                                  Windows 7 layer (the folder picker reads folders itself)
  src/installer/tui/              also the platform's interrupts (Ctrl+C cancels a run)
  src/installer/gui/text/         also the platform's console (a fatal font error must reach
                                  the user of a windowed program)

usage: check_includes.py <source root>    prints each breach as file:line, exits 1 on any
       check_includes.py --self-test      checks the rules against a made-up tree
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FRONT_END_ALLOWED = ('installer/workflow/', 'installer/feature/', 'installer/download/',
                     'installer/record/', 'installer/manifest/', 'installer/install/',
                     'installer/i18n/', 'installer/common/', 'licenses/', 'utilities/', 'error/')
PICKER_ALLOWED = ('platform/dir_listing/dir_listing.h', 'platform/places/places.h',
                  'win7compat/win7compat.h')
TUI_ALLOWED = ('platform/interrupts/interrupts.h',)
GUI_TEXT_ALLOWED = ('platform/console/console.h',)



def breaches_of(rel, target):
    """The rules that including `target` from the file `rel` (relative to src/) breaks."""
    found = []
    if target.startswith('tools/') or os.path.basename(target) == 'release_builder.h':
        found.append('code under src/ never includes the tools')
    if rel.startswith('platform/'):
        if not (target.startswith('platform/') or target.startswith('error/')):
            found.append('the platform layer uses only itself and the error model')
    if rel.startswith('utilities/') and target.startswith('installer/'):
        found.append('utilities never include the installer')
    for front_end in ('installer/tui/', 'installer/gui/'):
        if not rel.startswith(front_end):
            continue
        own = target.startswith(front_end)
        if rel.startswith('installer/gui/picker/') and target in PICKER_ALLOWED:
            continue
        if rel.startswith('installer/tui/') and target in TUI_ALLOWED:
            continue
        if rel.startswith('installer/gui/text/') and target in GUI_TEXT_ALLOWED:
            continue
        if not own and not target.startswith(FRONT_END_ALLOWED):
            found.append('a front end uses only the engine API, localisation and utilities')
        elif not own and target.endswith('_internal.h'):
            found.append("a front end never includes another module's internal header")
    return found


def check(root):
    src = os.path.join(root, 'src')
    problems = []
    for base, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, src).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    for rule in breaches_of(rel, m.group(1)):
                        problems.append('src/%s:%d: includes "%s": %s' % (rel, number, m.group(1), rule))
    return sorted(problems)


def self_test():
    cases = {
        'platform/file_posix.cpp': ['platform/file.h', 'error/error.h', 'utilities/strings/strings.h',
                                    'utilities/error/error.h'],
        'utilities/json/json.cpp': ['utilities/error/error.h', 'installer/manifest/manifest.h'],
        'installer/manifest/manifest.cpp': ['installer/manifest/manifest.h', 'tools/release_builder/release_builder.h'],
        'installer/tui/tui.cpp': ['installer/tui/tui.h', 'installer/workflow/workflow.h', 'installer/i18n/i18n.h',
                                  'utilities/logging/log.h', 'installer/chunking/chunking.h',
                                  'installer/record/record_internal.h', 'platform/file.h',
                                  'platform/interrupts/interrupts.h'],
        'installer/gui/picker.cpp': ['installer/gui/gui.h', 'installer/download/events.h',
                                     'utilities/https/https.h', 'installer/signing/signing.h'],
        'installer/gui/picker/picker_model.cpp': ['platform/places/places.h', 'win7compat/win7compat.h',
                                                  'platform/file.h'],
        'installer/gui/text/fonts.cpp': ['platform/console/console.h'],
        'installer/gui/app/app.cpp': ['platform/console/console.h'],
    }
    expected = [
        'src/installer/gui/app/app.cpp:1: includes "platform/console/console.h": a front end uses only the engine API, localisation and utilities',
        'src/installer/gui/picker.cpp:4: includes "installer/signing/signing.h": a front end uses only the engine API, localisation and utilities',
        'src/installer/gui/picker/picker_model.cpp:3: includes "platform/file.h": a front end uses only the engine API, localisation and utilities',
        'src/installer/manifest/manifest.cpp:2: includes "tools/release_builder/release_builder.h": code under src/ never includes the tools',
        'src/installer/tui/tui.cpp:5: includes "installer/chunking/chunking.h": a front end uses only the engine API, localisation and utilities',
        'src/installer/tui/tui.cpp:6: includes "installer/record/record_internal.h": a front end never includes another module\'s internal header',
        'src/installer/tui/tui.cpp:7: includes "platform/file.h": a front end uses only the engine API, localisation and utilities',
        'src/platform/file_posix.cpp:3: includes "utilities/strings/strings.h": the platform layer uses only itself and the error model',
        'src/platform/file_posix.cpp:4: includes "utilities/error/error.h": the platform layer uses only itself and the error model',
        'src/utilities/json/json.cpp:2: includes "installer/manifest/manifest.h": utilities never include the installer',
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, targets in cases.items():
            path = os.path.join(root, 'src', rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(''.join('#include "%s"\n' % t for t in targets) + '#include <unistd.h>\n')
        got = check(root)
    if got != expected:
        print('self-test failed; reported:\n  ' + '\n  '.join(got))
        return 1
    print('self-test: %d breaches found as expected' % len(expected))
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    if problems:
        print('%d include rule breach(es)' % len(problems))
        return 1
    print('include rules hold')
    return 0


if __name__ == '__main__':
    sys.exit(main())
