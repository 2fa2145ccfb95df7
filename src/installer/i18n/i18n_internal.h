// The message bundles behind t and t_args, and the hooks the tests use to build them from
// texts of their own. Not for the front ends.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "installer/i18n/ftl/ftl.h"
#include "installer/i18n/i18n.h"

namespace vrn_installer::i18n {

// One bundle per language whose catalogue loaded, indexed by Locale::position.
using BundleMap = std::array<std::optional<ftl::Bundle>, Locale::COUNT>;

// The catalogue compiled in for the locale (a copy), or nothing when none was.
std::optional<std::string> catalogue_text(Locale locale);

// Builds the bundles from the compiled-in catalogues. Called once, to fill the process-wide
// map; a catalogue that does not read or whose messages cannot all be added is left out.
BundleMap init_bundles();
// The same from given texts, indexed by position (nothing: no catalogue); takes the texts.
BundleMap init_bundles_from(std::span<std::optional<std::string>, Locale::COUNT> texts);
// How often init_bundles ran in this process.
int init_bundles_call_count();

// The locale's bundle, else English (US)'s, else an empty "en-US" bundle. Valid for the
// whole run.
const ftl::Bundle& get_bundle(Locale locale);
const ftl::Bundle& current_bundle();
// get_bundle's choice within the given map.
const ftl::Bundle& get_bundle_in(const BundleMap& bundles, Locale locale);

// The lookup steps of t / t_args (without the "app-name" shortcut) over the given map, with
// the process's current locale.
std::string lookup_in(const BundleMap& bundles, std::string_view key, std::span<const Arg> args);

}  // namespace vrn_installer::i18n
