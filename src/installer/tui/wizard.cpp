// The installation dialogue of the text mode: introduction, first question, licence pager,
// quick road, options, components and the hand-over to the progress and completion screens.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "installer/common/common.h"
#include "installer/i18n/i18n.h"
#include "installer/tui/tui_internal.h"
#include "licenses/licenses.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::tui {

using i18n::t;
using i18n::t_args;

namespace {

constexpr std::size_t kPagerPageLines = 22;
constexpr std::uint64_t kMaxU64 = ~std::uint64_t{0};

// Compares b with the room left below the maximum, because a + b itself could already have
// wrapped. With a at two below the maximum and b = 5, 5 > 2 holds and the result is the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > kMaxU64 - a ? kMaxU64 : a + b;
}

// The language whose code matches the configuration's (ASCII case ignored), else English (US).
std::size_t language_index(std::string_view code) {
    const auto lower_ascii = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            // Changes A to Z whatever the C locale is; the bytes of multi-byte UTF-8 characters
            // stay as they are.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    };
    const std::string wanted = lower_ascii(code);
    for (std::size_t i = 0; i < i18n::Locale::ALL.size(); ++i) {
        if (lower_ascii(i18n::Locale::ALL[i].code()) == wanted) return i;
    }
    // The fallback is a position, so English (US) has to stay first in Locale::ALL.
    return 0;
}

// Gives the form stored in the configuration; language_index ignores case, so it finds the same
// entry again.
std::string ascii_lower_code(i18n::Locale locale) {
    std::string code(locale.code());
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return code;
}

}  // namespace

// A failing step returns at once, so a later screen runs only after the earlier ones succeeded.
// The quick road skips options and components and installs with the configuration and feature
// selection as they stand; the unattended road passes through both screens, where prompts return
// their defaults.
vrn::Result<WizardEnd> TuiInstaller::run() {
    VRN_TRY_VOID(print_header(common::window_title_installer()));
    VRN_TRY_VOID(print(common::welcome_message()));
    VRN_TRY_VOID(print_blank());
    VRN_TRY_VOID(print(t("tui-intro-guidance")));
    VRN_TRY_VOID(print_blank());
    for (const std::string& notice : {vrn_licenses::get_license_boilerplate_line1(),
                                      vrn_licenses::get_license_boilerplate_line2(),
                                      vrn_licenses::get_license_boilerplate_line3()}) {
        VRN_TRY_VOID(print(notice));
        VRN_TRY_VOID(print_blank());
    }

    if (unattended_) {
        VRN_TRY_VOID(print(t("unattended-mode")));
    } else {
        bool quick = false;
        VRN_TRY_VOID(first_question(quick));
        if (quick) {
            // Until the manifest is loaded the features are a placeholder tree, and collecting
            // from it would put the wrong selection into the configuration.
            VRN_TRY_VOID(ensure_manifest_loaded());
            common::collect_selected_features(features, config);
            VRN_TRY_VOID(screen_progress());
            VRN_TRY_VOID(screen_complete());
            return WizardEnd::QuickInstalled;
        }
    }

    VRN_TRY_VOID(screen_options());
    VRN_TRY_VOID(screen_components());
    // Has to come before screen_progress, which hands the worker a copy of config; a selection
    // stored later would not reach the run.
    common::collect_selected_features(features, config);
    VRN_TRY_VOID(screen_progress());
    VRN_TRY_VOID(screen_complete());
    return WizardEnd::Installed;
}

// Asks until the answer is understood and sets quick only then. At the end of input read_line
// gives an empty answer, which counts as no, so a closed input leads to the customised road and
// not to an endless loop.
vrn::Status TuiInstaller::first_question(bool& quick) {
    for (;;) {
        VRN_TRY_VOID(print_inline(
            fmt::format("{} [y/N] {} ", t("quick-install-prompt"), t("read-license-prompt"))));
        VRN_TRY(const std::string answer, read_line());
        const std::string lower = to_lower(answer);
        if (lower.empty() || lower == "n" || lower == "no") {
            quick = false;
            return vrn::ok();
        }
        if (lower == "y" || lower == "yes") {
            quick = true;
            return vrn::ok();
        }
        if (lower == "l" || lower == "license") {
            VRN_TRY_VOID(screen_license());
            VRN_TRY_VOID(print_blank());
            continue;
        }
        VRN_TRY_VOID(print(t("intro-invalid-input")));
    }
}

vrn::Status TuiInstaller::screen_license() {
    VRN_TRY_VOID(print_header(t("license-header")));
    // Has to outlive the lines, whose string views point into this text.
    const std::string text = engine_.license_text();
    if (!unattended_) {
        const std::vector<std::string_view> lines = split_lines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            VRN_TRY_VOID(print(lines[i]));
            if ((i + 1) % kPagerPageLines != 0) continue;
            VRN_TRY_VOID(print_inline(t("pager-continue")));
            VRN_TRY(const std::string answer, read_line());
            if (to_lower(answer) == "q") break;
        }
    }
    VRN_TRY_VOID(print_blank());
    if (unattended_) return vrn::ok();
    VRN_TRY_VOID(print_inline(t("press-enter-to-return")));
    VRN_TRY(const std::string ignored, read_line());
    (void)ignored;
    return vrn::ok();
}

// Prompts offer the current values as defaults. Answers go into config one by one, so those given
// before a failed prompt remain there.
vrn::Status TuiInstaller::screen_options() {
    VRN_TRY_VOID(print_header(t("options-title")));
    VRN_TRY(config.install_dir, prompt_path(t("install-dir"), config.install_dir));
    VRN_TRY(config.storage_dir, prompt_path(t("storage-dir"), config.storage_dir));
    VRN_TRY(config.add_to_start_menu,
            prompt_yes_no(without_trailing_colons(common::start_menu_option_label()),
                          config.add_to_start_menu));
    VRN_TRY(config.add_desktop_shortcut,
            prompt_yes_no(without_trailing_colons(t("add-desktop-shortcut")),
                          config.add_desktop_shortcut));
    VRN_TRY(config.add_to_path,
            prompt_yes_no(without_trailing_colons(t("add-to-path")), config.add_to_path));

    std::vector<std::string> languages;
    for (const i18n::Locale locale : i18n::Locale::ALL)
        languages.emplace_back(locale.native_name());
    VRN_TRY(const std::size_t language,
            prompt_choice(t("language"), languages, language_index(config.language)));
    // Written even when the default was taken, so a code that matched no locale is replaced by
    // that of the first one. ensure_manifest_loaded later asks for this language.
    config.language = ascii_lower_code(i18n::Locale::ALL.at(language));

    const std::array<std::string, 3> themes = {t("theme-auto"), t("theme-light"), t("theme-dark")};
    // The default index is the enumerator's numeric value, so themes and kThemes must follow that
    // numbering; otherwise one theme would be preselected and another stored.
    VRN_TRY(const std::size_t theme,
            prompt_choice(t("theme"), themes, static_cast<std::size_t>(config.theme)));
    constexpr std::array<record::ThemePreference, 3> kThemes = {record::ThemePreference::Auto,
                                                                record::ThemePreference::Light,
                                                                record::ThemePreference::Dark};
    config.theme = kThemes.at(theme);

    VRN_TRY_VOID(print_blank());
    return print(t("options-configured"));
}

vrn::Status TuiInstaller::ensure_manifest_loaded() {
    // Also protects the user's selection: screen_progress calls this again, and a second load
    // would replace features and lose the toggles already made.
    if (manifest) return vrn::ok();
    VRN_TRY_VOID(print("Loading installer metadata..."));
    // A failed load leaves manifest empty, so a later call tries again.
    VRN_TRY(workflow::LoadedRelease loaded, engine_.load_release(config.language));
    features = std::move(loaded.features);
    manifest = std::move(loaded.manifest);
    return vrn::ok();
}

vrn::Status TuiInstaller::screen_components() {
    VRN_TRY_VOID(ensure_manifest_loaded());
    VRN_TRY_VOID(print_header(t("components-title")));
    VRN_TRY_VOID(print(t("components-instruction")));
    VRN_TRY_VOID(print_blank());
    // The order is fixed by three places: the numbers 1 to 4 printed below, the default index 3
    // (continue) and the cases of the switch.
    const std::vector<std::string> commands = {t("option-toggle"), t("complete"), t("minimal"),
                                               t("option-continue")};
    for (;;) {
        VRN_TRY_VOID(print_component_list());
        if (unattended_) return vrn::ok();
        VRN_TRY_VOID(print("Options:"));
        VRN_TRY_VOID(print("  1. " + commands[0]));
        VRN_TRY_VOID(print("  2. " + commands[1] + " - " + t("complete-tooltip")));
        VRN_TRY_VOID(print("  3. " + commands[2] + " - " + t("minimal-tooltip")));
        VRN_TRY_VOID(print("  4. " + commands[3]));
        VRN_TRY_VOID(print_blank());
        VRN_TRY(const std::size_t command, prompt_choice(t("what-to-do"), commands, 3));
        switch (command) {
            case 0:
                VRN_TRY_VOID(toggle_component());
                break;
            case 1:
                common::select_all_features(features, true);
                break;
            case 2:
                common::select_all_features(features, false);
                break;
            default:
                return vrn::ok();
        }
    }
}

// One counter runs through the roots, so numbers are unique over the whole list: a first root with
// two children takes 1 to 3 and the next root starts at 4. toggle_component counts on in the same
// way.
vrn::Status TuiInstaller::print_component_list() {
    std::uint64_t counter = 1;
    for (const Feature& root : features) VRN_TRY_VOID(display_feature(root, 0, counter));
    VRN_TRY_VOID(print_blank());
    std::uint64_t selected = 0;
    std::uint64_t total = 0;
    for (const Feature& root : features) {
        selected = saturating_add(selected, root.selected_size());
        total = saturating_add(total, root.total_size());
    }
    VRN_TRY_VOID(print(
        t_args("selected-size", {{"selected", vrn_utilities::strings::format_bytes_both(selected)},
                                 {"total", vrn_utilities::strings::format_bytes_both(total)}})));
    VRN_TRY_VOID(print_blank());
    VRN_TRY_VOID(print("Note: " + common::storage_space_note()));
    return print_blank();
}

vrn::Status TuiInstaller::display_feature(const Feature& feature, std::size_t depth,
                                          std::uint64_t& counter) {
    // Indentation stops growing at kDeepestIndentedLevel: a chain of tens of thousands of
    // features would otherwise print gigabytes of spaces.
    constexpr std::size_t kDeepestIndentedLevel = 64;
    // The visitor can return only a walk command, so a failed write is kept here, stops the walk
    // and is returned after it.
    std::optional<vrn::Error> failed;
    feature::walk_tree(feature, [&](const Feature& f, std::size_t below, std::size_t) {
        // Both parts are capped before the addition, so the sum cannot overflow. Depth 0 and below
        // 3 give six spaces; 60 and 10 make 70, which is capped to 64 and gives 128 spaces.
        const std::size_t level = std::min(
            std::min(depth, kDeepestIndentedLevel) + std::min(below, kDeepestIndentedLevel),
            kDeepestIndentedLevel);
        std::string line(2 * level, ' ');
        line +=
            fmt::format("{:>2}. {} {} ({})", counter, f.selected ? "[x]" : "[ ]",
                        terminal_safe(f.name), vrn_utilities::strings::format_bytes_both(f.size));
        if (f.required) line += " " + t("required");
        if (vrn::Status shown = print(line); !shown) {
            failed = std::move(shown).error();
            return feature::Walk::Stop;
        }
        // Stays at the maximum instead of wrapping to 0.
        if (counter != kMaxU64) ++counter;
        return feature::Walk::Children;
    });
    if (failed) return vrn::fail(std::move(*failed));
    return vrn::ok();
}

vrn::Status TuiInstaller::toggle_component() {
    VRN_TRY_VOID(print_inline(t("toggle-prompt") + " "));
    VRN_TRY(const std::string answer, read_line());
    // "+3" gives 3, while "-3", "3x" and an empty answer give no value.
    const std::optional<std::uint64_t> target = parse_unsigned(answer);
    if (!target) return print("Invalid number.");
    std::uint64_t counter = 1;
    for (Feature& root : features) {
        // The counter is handed on from root to root, and the loop stops at the first root that
        // reports the number found. If none does, nothing is printed here and the screen shows its
        // list again.
        if (feature::toggle_feature_by_index(root, *target, counter)) break;
    }
    return vrn::ok();
}

}  // namespace vrn_installer::tui
