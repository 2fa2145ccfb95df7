/*
 * Supplies the fixed font tables and turns the embedded files into the definitions a TextSystem is
 * constructed from. installer_font_definitions starts with two empty families, looks each table
 * entry up in the embedded tree, stores a view of its bytes under the font's name, and then
 * appends the two fallback chains. The tables are constants handed out as spans, so nothing here
 * changes after start-up. A missing file or family does not return an error to the caller: the
 * process writes a message and exits.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include "installer/gui/text/text.h"
#include "platform/console/console.h"

// Generated at build time by resources/fonts/embed_fonts.cmake.
extern const vrn_utilities::embedded::EmbeddedFile vrn_gui_font_files[];
// The array above is declared without a bound, so its length has to come from this count when
// embedded_fonts makes the tree.
extern const unsigned long vrn_gui_font_file_count;

namespace vrn_installer::gui::text {
namespace {

// A style's position here is its index in the text system's per-style tables. That system keeps
// one bit per position in a 32-bit mask, so the table must not grow beyond 32 entries. When two
// sizes are equally near a requested one, the earlier entry is taken.
constexpr TextStyle kBaked[] = {
    {Family::Proportional, Weight::Regular, 8.0f},
    {Family::Proportional, Weight::Regular, 12.0f},
    {Family::Proportional, Weight::Regular, kBodySize},
    {Family::Proportional, Weight::Regular, 16.0f},
    {Family::Proportional, Weight::Regular, 18.0f},
    {Family::Proportional, Weight::Regular, kHeadingSize},
    {Family::Proportional, Weight::Regular, 24.0f},
    {Family::Proportional, Weight::Regular, 32.0f},
    {Family::Proportional, Weight::Regular, 72.0f},
    {Family::Proportional, Weight::Bold, 12.0f},
    {Family::Proportional, Weight::Bold, kBodySize},
    {Family::Proportional, Weight::Bold, 24.0f},
    {Family::Proportional, Weight::Bold, 32.0f},
    {Family::Proportional, Weight::Italic, 12.0f},
    {Family::Proportional, Weight::Italic, kBodySize},
    {Family::Monospace, Weight::Regular, kMonospaceSize},
};

constexpr FontFile kFontFiles[] = {
    {"Emoji-Icon", "emoji-icon-1.1/emoji-icon-font.ttf", 0},
    {"Noto-Emoji", "noto-emoji-regular-1.05/NotoEmoji-Regular.ttf", 0},
    {"Noto-Sans-R", "noto-sans-2.015/NotoSans-Regular.ttf", 0},
    {"Noto-Sans-I", "noto-sans-2.015/NotoSans-Italic.ttf", 0},
    {"Noto-Sans-B", "noto-sans-2.015/NotoSans-Bold.ttf", 0},
    {"Noto-Sans-Z", "noto-sans-2.015/NotoSans-BoldItalic.ttf", 0},
    {"FiraCode-Regular", "fira-code-6.2/FiraCode-Regular.ttf", 0},
    {"FiraCode-Bold", "fira-code-6.2/FiraCode-Bold.ttf", 0},
    {"Noto-Sans-Arabic", "noto-sans-arabic-2.012/NotoSansArabic-Regular.ttf", 0},
    {"Noto-Nastaliq-Urdu", "noto-nastaliq-urdu-3.007/NotoNastaliqUrdu-Regular.ttf", 0},
    // One collection file stands for the three CJK fonts; these are its SC, KR and JP faces.
    {"Noto-Sans-SC", "noto-sans-sc-2.004/NotoSansSC-Regular.ttf", 2},
    {"Noto-Sans-KR", "noto-sans-kr-2.004/NotoSansKR-Regular.ttf", 1},
    {"Noto-Sans-JP", "noto-sans-jp-2.004/NotoSansJP-Regular.ttf", 0},
    {"Noto-Sans-Bengali", "noto-sans-bengali-3.011/NotoSansBengali-Regular.ttf", 0},
    {"Noto-Sans-Devanagari", "noto-sans-devanagari-2.006/NotoSansDevanagari-Regular.ttf", 0},
};

// The text system derives its bold and italic chains from this one by moving a single face to the
// front, so the order after the first entries also decides their fallbacks.
constexpr std::string_view kProportional[] = {
    "Noto-Sans-R",      "Noto-Sans-I",        "Noto-Sans-B",          "Noto-Sans-Z",
    "Noto-Sans-Arabic", "Noto-Nastaliq-Urdu", "Noto-Sans-SC",         "Noto-Sans-KR",
    "Noto-Sans-JP",     "Noto-Sans-Bengali",  "Noto-Sans-Devanagari", "FiraCode-Regular",
    "FiraCode-Bold",    "Noto-Emoji",         "Emoji-Icon",
};

constexpr std::string_view kMonospace[] = {
    "FiraCode-Regular", "FiraCode-Bold",     "Noto-Sans-R",          "Noto-Sans-I",  "Noto-Sans-B",
    "Noto-Sans-Z",      "Noto-Sans-Arabic",  "Noto-Nastaliq-Urdu",   "Noto-Sans-SC", "Noto-Sans-KR",
    "Noto-Sans-JP",     "Noto-Sans-Bengali", "Noto-Sans-Devanagari", "Noto-Emoji",   "Emoji-Icon",
};

// Being noreturn lets callers go on to use an iterator or optional they have just checked, without
// a further branch.
[[noreturn]] void fatal(const std::string& message) {
    vrn::platform::write_error_text(message + "\n");
    std::exit(1);
}

// The file's bytes without a copy; none for a folder (a path that only prefixes others) or
// a path the tree does not hold.
std::optional<std::string_view> find_file(vrn_utilities::embedded::EmbeddedTree tree,
                                          std::string_view path) {
    for (const auto& file : tree) {
        // Paths are compared whole, so a path that is merely the beginning of an entry's path does
        // not match.
        if (file.path == path) return file.bytes;
    }
    return std::nullopt;
}

}  // namespace

std::span<const TextStyle> baked_styles() { return kBaked; }
std::span<const FontFile> font_files() { return kFontFiles; }
std::span<const std::string_view> proportional_chain() { return kProportional; }
std::span<const std::string_view> monospace_chain() { return kMonospace; }

FontDefinitions FontDefinitions::empty() {
    FontDefinitions defs;
    // Both keys must exist even though their lists are empty, because append_family_or_exit treats
    // an absent key as fatal.
    defs.families[Family::Proportional] = {};
    defs.families[Family::Monospace] = {};
    return defs;
}

vrn_utilities::embedded::EmbeddedTree embedded_fonts() {
    return {vrn_gui_font_files, vrn_gui_font_file_count};
}

void append_family_or_exit(FontDefinitions& defs, Family family,
                           std::span<const std::string_view> chain) {
    const auto it = defs.families.find(family);
    if (it == defs.families.end()) {
        fatal(family == Family::Proportional
                  ? "Fatal error: Could not load Proportional font family. There is a problem "
                    "in the installer."
                  : "Fatal error: Could not load Monospace font family. There is a problem in "
                    "the installer.");
    }
    // Names are appended after those already in the family, and they are not checked against
    // font_data here.
    for (const std::string_view name : chain) it->second.emplace_back(name);
}

FontDefinitions installer_font_definitions(vrn_utilities::embedded::EmbeddedTree tree) {
    FontDefinitions defs = FontDefinitions::empty();
    for (const FontFile& font : kFontFiles) {
        const std::string path = "resources/fonts/" + std::string(font.path);
        const std::optional<std::string_view> bytes = find_file(tree, path);
        if (!bytes) {
            fatal("Fatal error: failed to load embedded installer font '" + std::string(font.name) +
                  "'. The installer may be corrupted.");
        }
        // Only the view is stored. The tree's bytes must therefore outlive the definitions and any
        // atlas or face opened from them.
        defs.font_data.emplace(std::string(font.name), FontData{*bytes, font.face_index});
    }
    append_family_or_exit(defs, Family::Proportional, kProportional);
    append_family_or_exit(defs, Family::Monospace, kMonospace);
    return defs;
}

}  // namespace vrn_installer::gui::text
