#include <atomic>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"
#include "utilities/branding/branding.h"
#include "utilities/embedded/embedded.h"

// Generated at build time from resources/locales/*.ftl: one file per catalogue present,
// named "<code>.ftl".
extern const vrn_utilities::embedded::EmbeddedFile vrn_locale_catalogue_files[];
extern const unsigned long vrn_locale_catalogue_file_count;

namespace vrn_installer::i18n {
namespace {

std::atomic<int> g_init_bundles_calls{0};

// BUNDLES: built by the first lookup of the process, only read afterwards. Concurrent first
// callers wait for the one that builds it.
const BundleMap& bundles() {
    static const BundleMap BUNDLES = init_bundles();
    return BUNDLES;
}

// FALLBACK_BUNDLE: made only when neither the wanted language nor English (US) loaded; with
// it every lookup falls through to the key.
const ftl::Bundle& fallback_bundle() {
    static const ftl::Bundle FALLBACK_BUNDLE(std::string(Locale(Locale::EnUs).code()));
    return FALLBACK_BUNDLE;
}

std::optional<ftl::Bundle> build_bundle(Locale locale, std::string text) {
    ftl::Bundle bundle{std::string(locale.code())};
    vrn::Result<ftl::Resource> resource = ftl::parse_resource(std::move(text));
    if (!resource) return std::nullopt;
    if (!bundle.add_resource(std::move(*resource))) return std::nullopt;
    return bundle;
}

}  // namespace

std::optional<std::string> catalogue_text(Locale locale) {
    const vrn_utilities::embedded::EmbeddedTree tree(vrn_locale_catalogue_files,
                                                     vrn_locale_catalogue_file_count);
    return vrn_utilities::embedded::get_embedded_asset(tree, std::string(locale.code()) + ".ftl");
}

BundleMap init_bundles_from(std::span<std::optional<std::string>, Locale::COUNT> texts) {
    BundleMap map;
    for (const Locale locale : Locale::ALL) {
        std::optional<std::string>& text = texts[locale.position()];
        // A left-out language is not reported: its texts come from English (US), key by key.
        if (text) map[locale.position()] = build_bundle(locale, std::move(*text));
    }
    return map;
}

BundleMap init_bundles() {
    g_init_bundles_calls.fetch_add(1, std::memory_order_relaxed);
    std::array<std::optional<std::string>, Locale::COUNT> texts;
    for (const Locale locale : Locale::ALL) texts[locale.position()] = catalogue_text(locale);
    return init_bundles_from(texts);
}

int init_bundles_call_count() { return g_init_bundles_calls.load(std::memory_order_relaxed); }

const ftl::Bundle& get_bundle_in(const BundleMap& map, Locale locale) {
    if (const auto& own = map[locale.position()]) return *own;
    if (const auto& english = map[Locale(Locale::EnUs).position()]) return *english;
    return fallback_bundle();
}

const ftl::Bundle& get_bundle(Locale locale) { return get_bundle_in(bundles(), locale); }

const ftl::Bundle& current_bundle() { return get_bundle(current_locale()); }

std::string lookup_in(const BundleMap& map, std::string_view key, std::span<const Arg> args) {
    // The language is read once: another thread may change it at any moment, and the
    // fallback must belong to the bundle that lacked the key.
    const Locale locale = current_locale();
    const ftl::Bundle& bundle = get_bundle_in(map, locale);
    if (const ftl::Message* message = bundle.get_message(key)) {
        return bundle.format_pattern(message->value, args);
    }
    // Our catalogues have no attribute-only messages, so a message found always has a value.
    if (locale != Locale::EnUs) {
        const ftl::Bundle& english = get_bundle_in(map, Locale::EnUs);
        if (const ftl::Message* message = english.get_message(key)) {
            return english.format_pattern(message->value, args);
        }
    }
    return std::string(key);
}

std::string t(std::string_view key) {
    if (key == "app-name") return std::string(vrn_utilities::branding::PRODUCT_DISPLAY_NAME);
    return lookup_in(bundles(), key, {});
}

std::string t_args(std::string_view key, std::span<const Arg> args) {
    return lookup_in(bundles(), key, args);
}

std::string t_args(std::string_view key, std::initializer_list<Arg> args) {
    return t_args(key, std::span<const Arg>(args.begin(), args.size()));
}

}  // namespace vrn_installer::i18n
