// The window's text: the fonts compiled into the program, their registration under font names
// with the two fallback chains, and the one mapping between the program's texts and what the
// toolkit draws. The toolkit (Dear ImGui 1.86) keeps characters in 16 bits and lays text out
// code point by code point, so a text is handed to it through `TextSystem::line`: characters
// above U+FFFF become glyphs of their own at private-use code points; text in a script that
// needs it is reordered (ICU bidi) and shaped (HarfBuzz), each shaped glyph becoming such a
// glyph too, rasterised with FreeType. The program's texts themselves are never changed.
// It does not lay pages out and never mirrors them. One thread (the window's) uses a system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/embedded/embedded.h"

struct ImFont;
struct ImFontAtlas;

namespace vrn_installer::gui::text {

enum class Family : std::uint8_t { Proportional, Monospace };
// The face of the proportional family a text is drawn in (the monospace family has one).
enum class Weight : std::uint8_t { Regular, Bold, Italic };

struct TextStyle {
    Family family = Family::Proportional;
    Weight weight = Weight::Regular;
    float size = 14.0f;
    bool operator==(const TextStyle&) const = default;
};

// Sizes of the widgets whose size the pages leave to the toolkit.
inline constexpr float kBodySize = 14.0f;
inline constexpr float kHeadingSize = 20.0f;
inline constexpr float kMonospaceSize = 12.0f;

// The styles the atlas holds; a style not listed draws in the listed one of its family and
// weight whose size is nearest.
std::span<const TextStyle> baked_styles();

// One of the 15 fonts: its font name, its file under "resources/fonts/" in the embedded tree
// and the face it uses in that file (the CJK collection holds several).
struct FontFile {
    std::string_view name;
    std::string_view path;
    int face_index = 0;
};
std::span<const FontFile> font_files();
// The fallback chains, in the order a glyph is looked for.
std::span<const std::string_view> proportional_chain();
std::span<const std::string_view> monospace_chain();

struct FontData {
    std::string_view bytes;  // owned by the embedded tree, which lives as long as the program
    int face_index = 0;
    // The same bytes (not merely equal ones) and face.
    bool operator==(const FontData& o) const {
        return bytes.data() == o.bytes.data() && bytes.size() == o.bytes.size() &&
               face_index == o.face_index;
    }
};

struct FontDefinitions {
    std::map<std::string, FontData, std::less<>> font_data;
    std::map<Family, std::vector<std::string>> families;

    // No fonts; both families present and empty.
    static FontDefinitions empty();
    bool operator==(const FontDefinitions&) const = default;
};

// The fonts compiled into the program.
vrn_utilities::embedded::EmbeddedTree embedded_fonts();

// Registers the 15 fonts found in `tree` under their names and fills both chains. A font that
// is missing (or names a folder) ends the process with exit code 1 after "Fatal error: failed
// to load embedded installer font '{name}'. The installer may be corrupted."; so does a
// definition without its Proportional or Monospace family.
FontDefinitions installer_font_definitions(
    vrn_utilities::embedded::EmbeddedTree tree = embedded_fonts());

// Appends the chain of `family` to the definitions, ending the process as above when the
// family is missing.
void append_family_or_exit(FontDefinitions& defs, Family family,
                           std::span<const std::string_view> chain);

struct AtlasStats {
    int width = 0;
    int height = 0;
    std::size_t chars = 0;          // code points below U+10000 in every baked style
    std::size_t custom_glyphs = 0;  // private-use glyphs over all styles
};

class TextSystem {
  public:
    explicit TextSystem(FontDefinitions definitions);
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // What the toolkit draws for `text` (one line; a line feed is kept as it is) in `style`.
    // Glyphs the atlas still lacks are noted; they show as the fallback until the next build.
    std::string_view line(std::string_view text, TextStyle style);

    // `text` broken into lines no wider than `width` (at line-break opportunities; a word
    // wider than `width` stays whole), each mapped as by `line`. A width <= 0 does not wrap.
    const std::vector<std::string>& wrapped(std::string_view text, TextStyle style, float width);

    // What a text field shows for `text`: only the characters above U+FFFF are replaced (by
    // their private-use glyphs); nothing is reordered or shaped, so the text can be edited.
    // from_field_text turns an edited field back into the program's text.
    std::string field_text(std::string_view text);
    std::string from_field_text(std::string_view display) const;

    // Every character of `text` that some font holds joins the atlas at the next build.
    void add_characters(std::string_view text);

    // The language that shaping follows ("ar", "ur", ...); clears the cached mappings.
    void set_language(std::string_view code);

    // The toolkit font of a style; valid after build() until the next build(); null before
    // the first build (a frame drawn then only collects what the texts need).
    ImFont* font(TextStyle style) const;

    // True when a text met since the last build needs glyphs the atlas lacks.
    bool needs_rebuild() const;
    // Builds the atlas anew with every glyph known so far. Font pointers change.
    void build(ImFontAtlas& atlas);

    AtlasStats stats() const;

    // Whether some font holds a glyph for the code point.
    bool has_glyph(char32_t cp) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The code points every baked style holds from the start: the Latin, Greek, Cyrillic,
// punctuation, arrow and shape ranges and every character of the message catalogues. The
// application adds the languages' native names and the licence with add_characters.
std::vector<char32_t> initial_code_points();

// Takes the bytes of these fonts back from an atlas built by TextSystem::build, which must
// happen before the atlas is cleared or destroyed (it would free them otherwise).
void release_font_data(ImFontAtlas& atlas, const FontDefinitions& definitions);

// UTF-8 helpers shared with the widgets: the code points of a text (invalid bytes as U+FFFD).
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t cp);

}  // namespace vrn_installer::gui::text
