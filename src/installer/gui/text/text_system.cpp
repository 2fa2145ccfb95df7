/*
 * Maps program texts to strings the toolkit can draw and builds the font atlas that holds the
 * glyphs those strings use. A text is decoded, and where its script needs it split by direction
 * and face and shaped; resulting glyphs are numbered and written as private-use code points.
 * Mapping only records what is wanted: the characters and glyphs become drawable when build
 * rasterises them, which needs_rebuild asks for. Mappings and wrapped lines are cached in Impl,
 * and the caches are dropped when the language changes or they fill up; build drops the wrapped
 * lines too, since their widths came from the old fonts.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>
#include <imgui.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "error/error.h"
#include "installer/gui/text/text.h"

// Generated at build time by catalogue_chars.py from resources/locales/*.ftl.
extern const char32_t vrn_gui_catalogue_chars[];
extern const unsigned long vrn_gui_catalogue_char_count;

namespace vrn_installer::gui::text {

namespace {

// Private-use code points handed out to glyphs of their own, in order.
constexpr char32_t kFirstPrivateUse = 0xE000;
// The range is inclusive and gives room for 0xF8FF - 0xE000 + 1 = 6400 different glyphs.
constexpr char32_t kLastPrivateUse = 0xF8FF;

// Both ends are inclusive. Listing a character here only proposes it: note_char drops those that
// no font holds.
constexpr std::pair<char32_t, char32_t> kInitialRanges[] = {
    {0x0020, 0x024F},  // Latin, Latin-1, Latin Extended-A and -B
    {0x0370, 0x03FF},  // Greek
    {0x0400, 0x04FF},  // Cyrillic
    {0x1E00, 0x1EFF},  // Latin Extended Additional
    {0x2000, 0x206F},  // General Punctuation
    {0x20A0, 0x20CF},  // Currency Symbols
    {0x2190, 0x21FF},  // Arrows
    {0x2500, 0x257F},  // Box Drawing
    {0x25A0, 0x25FF},  // Geometric Shapes
};

// Format characters that take no room: the isolation marks around inserted values, joiners,
// marks and variation selectors. Each gets an empty glyph without advance in every style.
constexpr std::pair<char32_t, char32_t> kZeroWidth[] = {
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2069}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
};

bool is_zero_width(char32_t cp) {
    for (const auto& [lo, hi] : kZeroWidth) {
        if (cp >= lo && cp <= hi) return true;
    }
    return false;
}

enum class Chain : std::uint8_t { Regular, Bold, Italic, Monospace };
// Sizes the arrays indexed by Chain, so it must stay equal to the number of enumerators.
constexpr std::size_t kChainCount = 4;

// Styles that differ only in size share a chain, and with it a cache of mappings. The weight of a
// monospace style is ignored.
Chain chain_of(TextStyle style) {
    if (style.family == Family::Monospace) return Chain::Monospace;
    switch (style.weight) {
        case Weight::Regular:
            return Chain::Regular;
        case Weight::Bold:
            return Chain::Bold;
        case Weight::Italic:
            return Chain::Italic;
    }
    return Chain::Regular;
}

// The scripts whose text the toolkit cannot lay out itself: right-to-left scripts and those
// whose letters change or move with their neighbours.
bool is_complex_script(UScriptCode sc) {
    switch (sc) {
        case USCRIPT_ARABIC:
        case USCRIPT_HEBREW:
        case USCRIPT_SYRIAC:
        case USCRIPT_THAANA:
        case USCRIPT_NKO:
        case USCRIPT_DEVANAGARI:
        case USCRIPT_BENGALI:
        case USCRIPT_GURMUKHI:
        case USCRIPT_GUJARATI:
        case USCRIPT_ORIYA:
        case USCRIPT_TAMIL:
        case USCRIPT_TELUGU:
        case USCRIPT_KANNADA:
        case USCRIPT_MALAYALAM:
        case USCRIPT_SINHALA:
        case USCRIPT_THAI:
        case USCRIPT_LAO:
        case USCRIPT_TIBETAN:
        case USCRIPT_MYANMAR:
        case USCRIPT_KHMER:
            return true;
        default:
            return false;
    }
}

// Decides whether a text leaves the cheap path that copies characters through. U+00E9 returns
// false at the first test, while a separate U+0301 is a non-spacing mark and returns true, so a
// letter followed by it is placed by HarfBuzz. Zero-width characters are excluded first, so
// isolation marks around an inserted value do not by themselves force shaping.
bool needs_shaping(char32_t cp) {
    if (cp < 0x0300 || is_zero_width(cp)) return false;
    const auto dir = u_charDirection(static_cast<UChar32>(cp));
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC) return true;
    const auto cat = u_charType(static_cast<UChar32>(cp));
    if (cat == U_NON_SPACING_MARK || cat == U_ENCLOSING_MARK) return true;
    UErrorCode err = U_ZERO_ERROR;
    return is_complex_script(uscript_getScript(static_cast<UChar32>(cp), &err));
}

// Such characters, for example spaces and most punctuation, say nothing about which face a run
// should use; itemize lets their neighbours decide.
bool is_common_script(char32_t cp) {
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode sc = uscript_getScript(static_cast<UChar32>(cp), &err);
    return sc == USCRIPT_COMMON || sc == USCRIPT_INHERITED;
}

std::u16string to_utf16(std::u32string_view cps) {
    std::u16string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) {
        // Characters above U+FFFF become a surrogate pair. For U+1F600 the remainder is 0xF600,
        // whose upper ten bits give 0xD83D and lower ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Reads one code point at `i`, which must lie inside `s`, and reports through `len` how many units
// to step. A surrogate without its partner is returned as it is with length 1, so callers' loops
// still advance.
char32_t code_point_at(std::u16string_view s, std::size_t i, std::size_t* len) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
        *len = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    }
    *len = 1;
    return c;
}

// A plain holder: copying it copies the two handles without taking a reference, and Impl's
// destructor releases them. `ft` stays null when FreeType cannot open the data, so users of it
// test for null.
struct Face {
    std::string name;
    FontData data;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
};

// Identifies a glyph together with its placement, because the toolkit stores one offset and
// advance per character. The same glyph shaped with two different offsets therefore takes two
// private-use code points. Measures are in font units, so one key serves the styles of different
// sizes.
struct GlyphKey {
    std::uint16_t face = 0;
    std::uint32_t glyph = 0;
    std::int32_t x_offset = 0;  // font units
    std::int32_t y_offset = 0;
    std::int32_t advance = 0;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        std::uint64_t h = k.face;
        // The fields are folded in one after the other, and the signed ones are first cast to 32
        // unsigned bits so that a negative offset is not sign-extended over the upper half.
        h = h * 1000003u ^ k.glyph;
        h = h * 1000003u ^ static_cast<std::uint32_t>(k.x_offset);
        h = h * 1000003u ^ static_cast<std::uint32_t>(k.y_offset);
        h = h * 1000003u ^ static_cast<std::uint32_t>(k.advance);
        return static_cast<std::size_t>(h);
    }
};

// The cached result for one text in one chain. It is independent of size; what depends on the
// style is only whether the atlas holds the glyphs, which is tracked by one bit per style.
struct Mapping {
    std::string display;
    bool identity = false;              // display equals the text
    std::vector<std::uint16_t> glyphs;  // indices of the private-use glyphs it uses
    std::uint32_t verified_styles = 0;  // styles known to hold all of them
};

// The text is owned by the key, since the caller's view may be gone when the entry is next
// compared.
struct WrapKey {
    std::string text;
    std::size_t style = 0;
    std::int32_t width = 0;  // in 1/8 points
    bool operator==(const WrapKey&) const = default;
};

struct WrapKeyHash {
    std::size_t operator()(const WrapKey& k) const {
        return std::hash<std::string>()(k.text) ^ (k.style * 7919u) ^
               (static_cast<std::size_t>(k.width) << 20);
    }
};

// A cache that reaches its limit is emptied as a whole, which also ends the life of strings and
// line lists handed out from it.
constexpr std::size_t kMaxCachedMappings = 20000;
constexpr std::size_t kMaxCachedWraps = 4000;

// A bitmap waiting for its place: the atlas only gives `rect` a position while it is built, so the
// pixels are kept here and copied in afterwards. They are stored row by row without padding.
struct RenderedGlyph {
    int rect = -1;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    float baseline_y0 = 0;  // top of the bitmap relative to the baseline
    std::size_t style = 0;
    std::uint16_t glyph = 0;
};

// SDL's software renderer turns a glyph's texture coordinates back into texels by truncating
// coordinate × size. The builder gives each edge as texel × (1 / size), which for most atlas
// heights that are not a power of two comes out a hair below the texel for many rows: those
// glyphs were drawn from the row above theirs, one pixel off their baseline, and which ones
// changed with every build. Each edge is moved to the middle of its texel, which truncates to
// the texel itself whatever the rounding.
void centre_texture_coordinates(ImFontAtlas& atlas, int tex_w, int tex_h) {
    const auto centred = [](float uv, int size) {
        const float s = static_cast<float>(size);
        // On a 10-texel side an edge at texel 3 becomes 3.5 / 10 = 0.35, and 0.35 × 10 truncates
        // to 3. Opposite edges move by the same half texel, so the glyph keeps its size.
        return (std::round(uv * s) + 0.5f) / s;
    };
    for (ImFont* font : atlas.Fonts) {
        for (ImFontGlyph& g : font->Glyphs) {
            g.U0 = centred(g.U0, tex_w);
            g.U1 = centred(g.U1, tex_w);
            g.V0 = centred(g.V0, tex_h);
            g.V1 = centred(g.V1, tex_h);
        }
    }
}

}  // namespace

struct TextSystem::Impl {
    FontDefinitions defs;
    FT_Library ft = nullptr;
    // A face's position is its identity in the chains and in GlyphKey, so the list must not be
    // reordered once chains are built.
    std::vector<Face> faces;
    std::array<std::vector<std::uint16_t>, kChainCount> chains;

    // A set entry means the character is in the atlas or will be after the next build;
    // pending_chars tells that a build is still due.
    std::vector<bool> atlas_chars = std::vector<bool>(0x10000, false);
    // Remembers characters that no face holds, so that the faces are not searched again each time
    // one appears.
    std::vector<bool> unavailable = std::vector<bool>(0x10000, false);
    bool pending_chars = false;

    std::vector<GlyphKey> glyphs;
    // The reverse of `glyphs`. The stored index plus 0xE000 is the code point that appears in
    // display strings, so indices are never reused or moved.
    std::unordered_map<GlyphKey, std::uint16_t, GlyphKeyHash> glyph_index;
    // Entries are set when a text needs the glyph and are not cleared again, so a glyph that was
    // once asked for is included in later builds too.
    std::vector<std::vector<bool>> wanted;  // [style][glyph]
    std::vector<std::vector<bool>> built;   // [style][glyph]
    bool pending_glyphs = false;
    bool glyphs_exhausted = false;

    // Filled only for characters above U+FFFF, not for shaped glyphs. It is what lets
    // from_field_text recover the character that was typed or loaded.
    std::unordered_map<std::uint16_t, char32_t> icon_code_points;  // glyph -> what it stands for
    std::array<std::unordered_map<std::string, Mapping>, kChainCount> mappings;
    std::unordered_map<WrapKey, std::vector<std::string>, WrapKeyHash> wraps;

    // Indexed like baked_styles(). The atlas owns the objects, and clearing it makes these
    // pointers invalid.
    std::vector<ImFont*> fonts;
    // The atlas keeps a pointer to these ranges and reads them when it is built, so they live here
    // and not in a local variable of build.
    std::vector<ImWchar> ranges;
    hb_language_t language = HB_LANGUAGE_INVALID;
    AtlasStats stats;

    // The bidi object and the shaping buffer are reused for each line and run. That makes mapping
    // unsuitable for calls from two threads at once.
    UBiDi* bidi = nullptr;
    hb_buffer_t* buffer = nullptr;

    ~Impl() {
        if (buffer) hb_buffer_destroy(buffer);
        if (bidi) ubidi_close(bidi);
        // The faces have to go before the FreeType library they were opened from.
        for (Face& f : faces) {
            if (f.hb) hb_font_destroy(f.hb);
            if (f.ft) FT_Done_Face(f.ft);
        }
        if (ft) FT_Done_FreeType(ft);
    }

    void open_faces() {
        if (FT_Init_FreeType(&ft) != 0) throw vrn::Fault("FreeType could not be initialised");
        // The map iterates in name order, so face numbers follow the sorted names and not the
        // order of the fallback chains.
        for (const auto& [name, data] : defs.font_data) {
            Face face;
            face.name = name;
            face.data = data;
            const auto* bytes = reinterpret_cast<const FT_Byte*>(data.bytes.data());
            if (FT_New_Memory_Face(ft, bytes, static_cast<FT_Long>(data.bytes.size()),
                                   data.face_index, &face.ft) != 0) {
                // The face keeps its slot, so the numbering does not shift; face_has answers false
                // for it and the chains pass over it.
                face.ft = nullptr;
            }
            // The blob refers to the font's bytes without copying them and has no release
            // callback, so the bytes must outlive the HarfBuzz font.
            hb_blob_t* blob =
                hb_blob_create(data.bytes.data(), static_cast<unsigned>(data.bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
            hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(data.face_index));
            face.hb = hb_font_create(hb_face);
            // This drops only the local references: the font holds the face and the face holds the
            // blob, so both survive until hb_font_destroy. The font's scale is left at its default
            // of one unit per font unit, which is why shaping results are in font units.
            hb_face_destroy(hb_face);
            hb_blob_destroy(blob);
            faces.push_back(std::move(face));
        }
    }

    std::optional<std::uint16_t> face_named(std::string_view name) const {
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (faces[i].name == name) return static_cast<std::uint16_t>(i);
        }
        return std::nullopt;
    }

    // Turns the families' font names into face numbers. A name that is not registered is left out
    // of its chain, so open_faces must have run before this.
    void build_chains() {
        const auto family = [&](Family f) {
            std::vector<std::uint16_t> out;
            const auto it = defs.families.find(f);
            if (it == defs.families.end()) return out;
            for (const std::string& name : it->second) {
                if (auto idx = face_named(name)) out.push_back(*idx);
            }
            return out;
        };
        const std::vector<std::uint16_t> proportional = family(Family::Proportional);
        // Puts the named face first and keeps the rest in order without listing it twice: R, I, B,
        // Z led by B becomes B, R, I, Z. If the name is not registered, the result is the
        // proportional chain unchanged.
        const auto led_by = [&](std::string_view name) {
            std::vector<std::uint16_t> out;
            const auto first = face_named(name);
            if (first) out.push_back(*first);
            for (std::uint16_t f : proportional) {
                if (!first || f != *first) out.push_back(f);
            }
            return out;
        };
        chains[static_cast<std::size_t>(Chain::Regular)] = proportional;
        chains[static_cast<std::size_t>(Chain::Bold)] = led_by("Noto-Sans-B");
        chains[static_cast<std::size_t>(Chain::Italic)] = led_by("Noto-Sans-I");
        chains[static_cast<std::size_t>(Chain::Monospace)] = family(Family::Monospace);
    }

    // The face's ascent-to-descent height (from its horizontal header, as stb_truetype reads
    // it) per unit of em.
    float height_per_em(std::uint16_t face) const {
        // An ascender of 1000 and a descender of -250 at 1000 units per em give 1.25. Without a
        // usable face or a positive height the factor is 1, which leaves the size as it is and
        // avoids dividing by zero.
        FT_Face f = faces[face].ft;
        if (f == nullptr || f->units_per_EM == 0) return 1.0f;
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        const float units = hhea ? static_cast<float>(hhea->Ascender - hhea->Descender)
                                 : static_cast<float>(f->ascender - f->descender);
        return units > 0 ? units / static_cast<float>(f->units_per_EM) : 1.0f;
    }

    bool face_has(std::uint16_t face, char32_t cp) const {
        // Glyph index 0 is the font's missing-glyph entry, so it counts as not having the
        // character.
        return faces[face].ft && FT_Get_Char_Index(faces[face].ft, cp) != 0;
    }

    std::optional<std::uint16_t> first_face_with(Chain chain, char32_t cp) const {
        for (std::uint16_t f : chains[static_cast<std::size_t>(chain)]) {
            if (face_has(f, cp)) return f;
        }
        return std::nullopt;
    }

    // Searches the registered faces regardless of chain, so a font that no chain lists counts here
    // as well.
    bool any_face_has(char32_t cp) const {
        for (std::uint16_t f = 0; f < faces.size(); ++f) {
            if (face_has(f, cp)) return true;
        }
        return false;
    }

    // Notes a character below U+10000 that the atlas lacks, when some font can draw it.
    void note_char(char32_t cp) {
        // The bound is tested first because the two tables have only 0x10000 entries. The other
        // tests make repeated calls for a known character cheap.
        if (cp >= 0x10000 || atlas_chars[cp] || unavailable[cp] || is_zero_width(cp)) return;
        if (!any_face_has(cp)) {
            unavailable[cp] = true;
            return;
        }
        // Set before the atlas is really built, so that the same character does not raise
        // pending_chars again after each build.
        atlas_chars[cp] = true;
        pending_chars = true;
    }

    std::optional<std::uint16_t> glyph_for(const GlyphKey& key) {
        if (auto it = glyph_index.find(key); it != glyph_index.end()) return it->second;
        // The difference is 6399, so indices 0 to 6399 are handed out and the next new key is
        // refused. Keys that already have an index are still found above.
        if (glyphs.size() > kLastPrivateUse - kFirstPrivateUse) {
            glyphs_exhausted = true;
            return std::nullopt;
        }
        const auto idx = static_cast<std::uint16_t>(glyphs.size());
        glyphs.push_back(key);
        glyph_index.emplace(key, idx);
        // Each style's rows must grow together with `glyphs`, since require_glyphs indexes them by
        // glyph number without a bounds check.
        for (auto& w : wanted) w.push_back(false);
        for (auto& b : built) b.push_back(false);
        return idx;
    }

    // A glyph of its own for a code point above U+FFFF.
    void append_icon(Mapping& m, Chain chain, char32_t cp) {
        const auto face = first_face_with(chain, cp);
        if (!face) {
            append_utf8(m.display, 0xFFFD);
            return;
        }
        const FT_UInt gid = FT_Get_Char_Index(faces[*face].ft, cp);
        // The key carries the font's own advance and no offsets, as no shaping takes place for
        // such a character.
        const hb_position_t adv = hb_font_get_glyph_h_advance(faces[*face].hb, gid);
        // append_glyph may write U+FFFD without adding an index. Comparing the count keeps the
        // character from being recorded against an earlier glyph of the same mapping.
        const std::size_t before = m.glyphs.size();
        append_glyph(m, GlyphKey{*face, gid, 0, 0, adv});
        if (m.glyphs.size() > before) icon_code_points.emplace(m.glyphs.back(), cp);
    }

    void append_glyph(Mapping& m, const GlyphKey& key) {
        const auto idx = glyph_for(key);
        if (!idx) {
            append_utf8(m.display, 0xFFFD);
            return;
        }
        append_utf8(m.display, kFirstPrivateUse + *idx);
        m.glyphs.push_back(*idx);
    }

    // Copies characters in the order given, without reordering. It also registers them for the
    // atlas, so mapping a text has the side effect of possibly requiring a build.
    void append_simple(Mapping& m, Chain chain, std::u32string_view cps) {
        for (char32_t cp : cps) {
            if (cp >= 0x10000) {
                append_icon(m, chain, cp);
            } else {
                note_char(cp);
                append_utf8(m.display, cp);
            }
        }
    }

    // Positions count from the start of the whole line, not from the bidi run, because shape_run
    // passes the full line to HarfBuzz.
    struct FontRun {
        std::size_t start = 0;  // UTF-16 units
        std::size_t length = 0;
        std::uint16_t face = 0;
    };

    // Splits [start, start + length) of `s` into runs of one face each: a character takes the
    // first face of the chain that holds it; marks, joiners and characters of no particular
    // script stay with a neighbouring face that holds them, so they do not break a run.
    std::vector<FontRun> itemize(Chain chain, std::u16string_view s, std::size_t start,
                                 std::size_t length) const {
        struct Unit {
            std::size_t pos, len;
            char32_t cp;
            int face;  // -1: decided by neighbours
        };
        std::vector<Unit> units;
        const std::vector<std::uint16_t>& order = chains[static_cast<std::size_t>(chain)];
        // An empty chain falls back to face 0, so that each unit ends with a face number.
        const std::uint16_t fallback_face = order.empty() ? 0 : order.front();
        for (std::size_t i = start; i < start + length;) {
            std::size_t len = 1;
            const char32_t cp = code_point_at(s, i, &len);
            int face = -1;
            // Only characters with a script of their own choose a face here; the others stay at -1
            // for the two passes below.
            if (!is_common_script(cp) && !is_zero_width(cp)) {
                const auto f = first_face_with(chain, cp);
                face = f ? *f : fallback_face;
            }
            units.push_back({i, len, cp, face});
            i += len;
        }
        // Neutral characters join the face before them (else after them) when it holds them.
        int previous = -1;
        // For an Arabic letter, a space and a Latin letter, the space joins the Arabic face if
        // that face has a space. Otherwise it stays undecided and the backward pass offers it to
        // the Latin face.
        for (auto& u : units) {
            if (u.face >= 0) {
                previous = u.face;
            } else if (previous >= 0 && (is_zero_width(u.cp) ||
                                         face_has(static_cast<std::uint16_t>(previous), u.cp))) {
                u.face = previous;
            }
        }
        int next = -1;
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            if (it->face >= 0) {
                next = it->face;
                continue;
            }
            if (next >= 0 &&
                (is_zero_width(it->cp) || face_has(static_cast<std::uint16_t>(next), it->cp))) {
                it->face = next;
            } else {
                // Neither neighbour can draw the character, so it looks through the chain itself.
                // After this pass no unit is left at -1, which the cast below relies on.
                const auto f = first_face_with(chain, it->cp);
                it->face = f ? *f : fallback_face;
            }
        }
        std::vector<FontRun> runs;
        for (const auto& u : units) {
            // Units are contiguous, so adding lengths is enough to merge neighbours of the same
            // face. Fewer runs matter because letters can only form ligatures or attach marks
            // within one run.
            if (!runs.empty() && runs.back().face == u.face) {
                runs.back().length += u.len;
            } else {
                runs.push_back({u.pos, u.len, static_cast<std::uint16_t>(u.face)});
            }
        }
        return runs;
    }

    void shape_run(Mapping& m, std::u16string_view s, const FontRun& run, bool rtl) {
        hb_buffer_clear_contents(buffer);
        // The whole line is given as context while only the run is shaped. Letters at the run's
        // edge can then take the joined form that their neighbours in another face call for.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(s.data()),
                            static_cast<int>(s.size()), static_cast<unsigned>(run.start),
                            static_cast<int>(run.length));
        // Direction and language are set before the guess, which fills in only what is still
        // unset, here above all the script.
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buffer, language);
        hb_buffer_guess_segment_properties(buffer);
        // Joiners and isolation marks influence the shaping but then leave no glyph, so they use
        // up no private-use code points.
        unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
        // Only a run touching an end of the line may claim the beginning or end of text; a run in
        // the middle has neighbours.
        if (run.start == 0) flags |= HB_BUFFER_FLAG_BOT;
        if (run.start + run.length == s.size()) flags |= HB_BUFFER_FLAG_EOT;
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
        hb_shape(faces[run.face].hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, `codepoint` holds a glyph index of the run's face. HarfBuzz returns
            // right-to-left runs already in visual order, so appending from first to last is right
            // for both directions.
            append_glyph(m, GlyphKey{run.face, info[i].codepoint, pos[i].x_offset, pos[i].y_offset,
                                     pos[i].x_advance});
        }
    }

    // One line of text in visual order: the bidi runs left to right, each run's face runs in
    // its direction, shaped where the script or the direction needs it.
    void map_bidi_line(Mapping& m, Chain chain, std::u16string_view s, UBiDiLevel level) {
        UErrorCode err = U_ZERO_ERROR;
        // ICU keeps a pointer to the text and does not copy it, so `s` has to stay alive until the
        // last run has been read.
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(s.data()),
                      static_cast<int32_t>(s.size()), level, nullptr, &err);
        if (U_FAILURE(err)) {
            // If the bidi analysis fails, the line is still shown, unshaped and in its logical
            // order.
            append_simple(m, chain, decode_utf16(s));
            return;
        }
        const int32_t run_count = ubidi_countRuns(bidi, &err);
        for (int32_t r = 0; r < run_count; ++r) {
            int32_t start = 0;
            int32_t length = 0;
            const bool rtl = ubidi_getVisualRun(bidi, r, &start, &length) == UBIDI_RTL;
            std::vector<FontRun> runs = itemize(chain, s, static_cast<std::size_t>(start),
                                                static_cast<std::size_t>(length));
            // itemize returns face runs in logical order. In a right-to-left run the last one
            // stands leftmost, so runs A, B have to be emitted as B, A.
            if (rtl) std::reverse(runs.begin(), runs.end());
            for (const FontRun& run : runs) {
                const std::u32string cps = decode_utf16(s.substr(run.start, run.length));
                // Right-to-left runs are shaped even when they hold only punctuation, because the
                // reversal happens in HarfBuzz. A left-to-right run of simple letters stays
                // ordinary characters and spends no private-use glyphs, even inside a mixed text.
                const bool complex = rtl || std::any_of(cps.begin(), cps.end(), [](char32_t c) {
                                         return needs_shaping(c);
                                     });
                if (complex) {
                    shape_run(m, s, run, rtl);
                } else {
                    append_simple(m, chain, cps);
                }
            }
        }
    }

    static std::u32string decode_utf16(std::u16string_view s) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t len = 1;
            out.push_back(code_point_at(s, i, &len));
            i += len;
        }
        return out;
    }

    // The mapping of a text with `level` as its paragraph level (UBIDI_DEFAULT_LTR: from its
    // first strong character), line by line.
    Mapping map_text(Chain chain, std::string_view text, UBiDiLevel level) {
        Mapping m;
        const std::u32string cps = decode_utf8(text);
        const bool complex =
            std::any_of(cps.begin(), cps.end(), [](char32_t c) { return needs_shaping(c); });
        if (!complex) {
            // With nothing to shape, the text needs neither UTF-16 nor bidi, and line feeds pass
            // through as ordinary characters.
            append_simple(m, chain, cps);
        } else {
            std::size_t line_start = 0;
            // The loop runs one step past the end so that the last line, which no line feed
            // closes, is mapped too. For "a\nb" the lines are cut at i = 1 and i = 3.
            for (std::size_t i = 0; i <= cps.size(); ++i) {
                if (i < cps.size() && cps[i] != U'\n') continue;
                const std::u16string s =
                    to_utf16(std::u32string_view(cps).substr(line_start, i - line_start));
                map_bidi_line(m, chain, s, level);
                if (i < cps.size()) m.display.push_back('\n');
                line_start = i + 1;
            }
        }
        // Invalid UTF-8 decodes to U+FFFD and so makes the display differ from the text, even when
        // no glyph was replaced.
        m.identity = m.display == text;
        return m;
    }

    // Bold 20 lies 6 from 14 and 4 from 24, so it uses Bold 24. The strict comparison gives ties
    // to the earlier entry: Regular 28 takes 24, not 32. Any monospace size lands on the single
    // monospace entry.
    std::size_t style_index(TextStyle style) const {
        const auto baked = baked_styles();
        std::size_t best = 0;
        float best_distance = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < baked.size(); ++i) {
            if (baked[i].family != style.family) continue;
            if (style.family == Family::Proportional && baked[i].weight != style.weight) continue;
            const float d = std::fabs(baked[i].size - style.size);
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        return best;
    }

    // Makes sure the atlas will hold every private-use glyph of the mapping in the style.
    void require_glyphs(Mapping& m, std::size_t style) {
        // One bit stands for each baked style, so `style` must be below 32.
        const std::uint32_t bit = 1u << style;
        if (m.verified_styles & bit) return;
        bool all = true;
        for (std::uint16_t g : m.glyphs) {
            // Only a newly wanted glyph requests a build. Texts drawn again in each frame before
            // the build do not raise the flag a second time.
            if (!wanted[style][g]) {
                wanted[style][g] = true;
                pending_glyphs = true;
            }
            if (!built[style][g]) all = false;
        }
        // The bit is set only once the glyphs have been built, and wanted glyphs stay in later
        // atlases, so it never needs to be taken back.
        if (all) m.verified_styles |= bit;
    }

    // The reference stays good while other texts are added, since the map does not move its
    // elements, but not beyond a clearing of the cache. The direction is taken from the text
    // itself here; wrapped text uses map_text directly because it must impose the paragraph's
    // direction.
    Mapping& mapping(Chain chain, std::string_view text) {
        auto& cache = mappings[static_cast<std::size_t>(chain)];
        if (auto it = cache.find(std::string(text)); it != cache.end()) return it->second;
        if (cache.size() >= kMaxCachedMappings) cache.clear();
        return cache.emplace(std::string(text), map_text(chain, text, UBIDI_DEFAULT_LTR))
            .first->second;
    }

    float width_of(std::string_view display, std::size_t style) const {
        // Before the first build there is nothing to measure with, and a width of 0 makes text
        // count as fitting. build clears the wraps, so such unwrapped results do not stay.
        if (style >= fonts.size() || fonts[style] == nullptr) return 0.0f;
        // Measuring at the font's own size keeps the scale at 1, so the result is in the units the
        // style is drawn in.
        ImFont* f = fonts[style];
        return f
            ->CalcTextSizeA(f->FontSize, std::numeric_limits<float>::max(), 0.0f, display.data(),
                            display.data() + display.size())
            .x;
    }

    std::vector<std::string> wrap_paragraph(std::string_view para, TextStyle style, std::size_t si,
                                            float width);
};

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t need = 0;
        char32_t cp = 0;
        // `min` is the smallest value that needs this sequence length, and the check below uses it
        // to reject longer encodings of smaller values.
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            need = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            need = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            need = 3, cp = c & 0x07, min = 0x10000;
        }
        // `need` is still 0 for a stray continuation byte or a lead byte above 0xF7. The second
        // condition keeps a sequence cut off at the end of the text from being read past it.
        bool ok = need > 0 && i + need < n;
        for (std::size_t k = 1; ok && k <= need; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The bytes C0 80 give the value 0, below the minimum of 0x80, and are rejected. Surrogate
        // values and those above U+10FFFF are refused in the same way.
        if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(cp);
            i += need + 1;
        } else {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding picks up again at the next valid lead byte. C0
            // 80 therefore becomes two U+FFFD.
            ++i;
        }
    }
    return out;
}

// Writes the shortest form and does not validate: a surrogate value would be encoded like any
// other. U+20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::vector<char32_t> initial_code_points() {
    std::vector<char32_t> out;
    for (const auto& [lo, hi] : kInitialRanges) {
        for (char32_t c = lo; c <= hi; ++c) out.push_back(c);
    }
    for (unsigned long i = 0; i < vrn_gui_catalogue_char_count; ++i) {
        out.push_back(vrn_gui_catalogue_chars[i]);
    }
    // The catalogue's characters overlap the ranges, and unique removes only adjacent equals, so
    // the list is sorted first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TextSystem::TextSystem(FontDefinitions definitions) : impl_(std::make_unique<Impl>()) {
    impl_->defs = std::move(definitions);
    // The order matters: the chains look names up among the opened faces, and note_char further
    // down asks those faces for glyphs.
    impl_->open_faces();
    impl_->build_chains();
    // One empty row per style, made before any glyph can be numbered; glyph_for then lengthens the
    // rows.
    impl_->wanted.assign(baked_styles().size(), {});
    impl_->built.assign(baked_styles().size(), {});
    impl_->bidi = ubidi_open();
    impl_->buffer = hb_buffer_create();
    for (char32_t cp : initial_code_points()) {
        if (cp >= 0x10000) continue;
        impl_->note_char(cp);
    }
}

// Defined here and not in the header, because unique_ptr needs the complete Impl to destroy it.
TextSystem::~TextSystem() = default;

void TextSystem::add_characters(std::string_view text) {
    // Zero-width characters and those above U+FFFF are ignored by note_char; the latter receive
    // glyphs when a text containing them is mapped.
    for (char32_t cp : decode_utf8(text)) impl_->note_char(cp);
}

void TextSystem::set_language(std::string_view code) {
    const hb_language_t lang =
        code.empty() ? HB_LANGUAGE_INVALID
                     : hb_language_from_string(code.data(), static_cast<int>(code.size()));
    // HarfBuzz returns the same pointer for the same language, so comparing pointers is enough,
    // and setting the current language again keeps the caches.
    if (lang == impl_->language) return;
    impl_->language = lang;
    // Shaping may choose other glyphs in another language. Numbered glyphs remain, since their
    // keys describe the result and not the language.
    for (auto& cache : impl_->mappings) cache.clear();
    impl_->wraps.clear();
}

std::string TextSystem::field_text(std::string_view text) {
    Mapping m;
    impl_->append_simple(m, Chain::Regular, decode_utf8(text));
    // Glyphs are requested for the default style, the proportional regular face at 14, and the
    // result is not cached.
    impl_->require_glyphs(m, impl_->style_index(TextStyle{}));
    return m.display;
}

std::string TextSystem::from_field_text(std::string_view display) const {
    std::string out;
    for (char32_t cp : decode_utf8(display)) {
        if (cp >= kFirstPrivateUse && cp <= kLastPrivateUse) {
            const auto it =
                impl_->icon_code_points.find(static_cast<std::uint16_t>(cp - kFirstPrivateUse));
            // A private-use character without an entry passes through unchanged. If index 5 was
            // made for U+1F600, U+E005 becomes U+1F600 again.
            if (it != impl_->icon_code_points.end()) cp = it->second;
        }
        append_utf8(out, cp);
    }
    return out;
}

bool TextSystem::has_glyph(char32_t cp) const { return impl_->any_face_has(cp); }

// The result is either the caller's own text or a string in the cache. It must not be kept beyond
// the life of `text`, nor past a later call that may clear the mappings, such as set_language.
std::string_view TextSystem::line(std::string_view text, TextStyle style) {
    // Plain ASCII needs no mapping and is always in the atlas.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    // The mapping is shared by the sizes of a chain, so the glyphs have to be requested for this
    // particular style on each call.
    Mapping& m = impl_->mapping(chain_of(style), text);
    impl_->require_glyphs(m, impl_->style_index(style));
    if (m.identity) return text;
    return m.display;
}

std::vector<std::string> TextSystem::Impl::wrap_paragraph(std::string_view para, TextStyle style,
                                                          std::size_t si, float width) {
    const Chain chain = chain_of(style);
    const std::u32string cps = decode_utf8(para);
    const std::u16string s16 = to_utf16(cps);
    const UBiDiDirection base = ubidi_getBaseDirection(reinterpret_cast<const UChar*>(s16.data()),
                                                       static_cast<int32_t>(s16.size()));
    // The paragraph's direction is fixed once for its lines. Otherwise a line of an Arabic
    // paragraph that happens to begin with a Latin word would be laid out left to right. Text
    // without a strong character counts as left to right.
    const UBiDiLevel level = base == UBIDI_RTL ? 1 : 0;
    const auto map_piece = [&](std::string_view piece) {
        Mapping m = map_text(chain, piece, level);
        require_glyphs(m, si);
        return m.display;
    };

    std::vector<std::string> lines;
    std::string whole = map_piece(para);
    // The text is mapped before it is measured, because shaped glyphs differ in width from the
    // characters they stand for.
    if (width <= 0.0f || width_of(whole, si) <= width) {
        lines.push_back(std::move(whole));
        return lines;
    }

    // Byte offsets of the UTF-16 break positions.
    std::vector<std::size_t> byte_at(s16.size() + 1, para.size());
    {
        std::size_t b = 0;
        std::size_t u = 0;
        for (char32_t cp : cps) {
            byte_at[u] = b;
            std::string tmp;
            append_utf8(tmp, cp);
            b += tmp.size();
            // ICU counts UTF-16 units while the text is cut by bytes. In an "a", U+1F600, "b"
            // sequence, units 0, 1, 3 and 4 map to bytes 0, 1, 5 and 6. Unit 2 lies inside the
            // pair and is no break position.
            u += cp >= 0x10000 ? 2 : 1;
        }
        byte_at[u] = b;
    }
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(s16.data()),
                                   static_cast<int32_t>(s16.size()), &err);
    if (U_FAILURE(err)) {
        // Without a break iterator the paragraph is shown as one line, even if it is too wide.
        lines.push_back(std::move(whole));
        return lines;
    }
    std::vector<std::size_t> breaks;
    // Starting after position 0 avoids an empty first piece. The last boundary reported is the end
    // of the text, so the remainder needs no separate handling.
    for (int32_t p = ubrk_following(it, 0); p != UBRK_DONE; p = ubrk_next(it)) {
        breaks.push_back(byte_at[static_cast<std::size_t>(p)]);
    }
    ubrk_close(it);

    // Spaces at a break neither count towards the width nor appear at the line's end. The next
    // line starts at the untrimmed break, so they do not move there either.
    const auto trimmed = [&](std::size_t from, std::size_t to) {
        std::string_view piece = para.substr(from, to - from);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        return piece;
    };
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < breaks.size()) {
        std::size_t fit = i;  // a single piece wider than the line stays whole
        // Each attempt maps the line from its start again, as joining and reordering can change
        // the width of what came before. With breaks at 4, 8 and 12 and room up to 8, `fit` ends
        // at 1 and the next line begins at byte 8.
        for (std::size_t j = i; j < breaks.size(); ++j) {
            if (width_of(map_piece(trimmed(line_start, breaks[j])), si) > width) break;
            fit = j;
        }
        const std::size_t end = breaks[fit];
        lines.push_back(map_piece(trimmed(line_start, end)));
        line_start = end;
        // `fit` is at least `i`, so each round uses up a break and the loop ends even when nothing
        // fits.
        i = fit + 1;
    }
    if (lines.empty()) lines.push_back(std::move(whole));
    return lines;
}

const std::vector<std::string>& TextSystem::wrapped(std::string_view text, TextStyle style,
                                                    float width) {
    const std::size_t si = impl_->style_index(style);
    // Widths are compared in steps of an eighth: 100.3 gives floor(802.4) = 802, so tiny layout
    // differences find the same entry.
    WrapKey key{std::string(text), si, static_cast<std::int32_t>(std::floor(width * 8.0f))};
    if (auto it = impl_->wraps.find(key); it != impl_->wraps.end()) return it->second;
    // Clearing invalidates references returned earlier, as do build and set_language, so callers
    // should use the lines before asking for much more.
    if (impl_->wraps.size() >= kMaxCachedWraps) impl_->wraps.clear();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty text gives one empty line, and a line feed at the end adds one: "a\n" becomes "a"
    // and "".
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        for (std::string& l : impl_->wrap_paragraph(para, style, si, width))
            lines.push_back(std::move(l));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return impl_->wraps.emplace(std::move(key), std::move(lines)).first->second;
}

ImFont* TextSystem::font(TextStyle style) const {
    const std::size_t si = impl_->style_index(style);
    return si < impl_->fonts.size() ? impl_->fonts[si] : nullptr;
}

// An empty font list means no atlas was built yet, which asks for a build even if no text has been
// mapped.
bool TextSystem::needs_rebuild() const {
    return impl_->fonts.empty() || impl_->pending_chars || impl_->pending_glyphs;
}

AtlasStats TextSystem::stats() const { return impl_->stats; }

void release_font_data(ImFontAtlas& atlas, const FontDefinitions& definitions) {
    for (ImFontConfig& cfg : atlas.ConfigData) {
        for (const auto& [name, data] : definitions.font_data) {
            // Ownership is recognised by address. One font's bytes appear in the entries of many
            // styles, so the whole list is checked. The atlas skips null pointers when it frees
            // its data.
            if (cfg.FontData == data.bytes.data()) cfg.FontData = nullptr;
        }
    }
}

void TextSystem::build(ImFontAtlas& atlas) {
    Impl& im = *impl_;
    // This must come before Clear, which would otherwise free memory that belongs to the embedded
    // files. Clear also destroys the fonts the previous build handed out.
    release_font_data(atlas, im.defs);
    atlas.Clear();
    // The toolkit's own stb_truetype builder: quicker and leaner than its FreeType builder
    // for this many glyphs; both scale a font by its ascent minus descent, as FreeType's
    // real-dimension size request below does for the glyphs of our own.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;

    // Ranges of every character the atlas holds (zero-width ones get glyphs of their own).
    im.ranges.clear();
    std::size_t chars = 0;
    // Starts at 1 because 0 terminates the range list. The private-use block is left out so that a
    // font's own icons cannot take the code points given to shaped glyphs.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (!im.atlas_chars[c] || is_zero_width(c) ||
            (c >= kFirstPrivateUse && c <= kLastPrivateUse))
            continue;
        ++chars;
        // The last element is the end of the open range. Characters 0x41, 0x42 and 0x43 first give
        // the pair 41, 41, which then grows to 41, 43; a gap starts a new pair.
        if (!im.ranges.empty() && im.ranges.back() == static_cast<ImWchar>(c - 1)) {
            im.ranges.back() = static_cast<ImWchar>(c);
        } else {
            im.ranges.push_back(static_cast<ImWchar>(c));
            im.ranges.push_back(static_cast<ImWchar>(c));
        }
    }
    im.ranges.push_back(0);

    const auto baked = baked_styles();
    im.fonts.assign(baked.size(), nullptr);
    std::vector<RenderedGlyph> rendered;
    for (std::size_t si = 0; si < baked.size(); ++si) {
        const TextStyle style = baked[si];
        const auto& chain = im.chains[static_cast<std::size_t>(chain_of(style))];
        // The first face creates the style's font and the others are merged into it. A character
        // that an earlier face supplied is not replaced by a later one, so the chain's order
        // decides.
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const Face& face = im.faces[chain[k]];
            ImFontConfig cfg;
            cfg.FontData = const_cast<char*>(face.data.bytes.data());
            cfg.FontDataSize = static_cast<int>(face.data.bytes.size());
            // The toolkit copies font data it does not own; these bytes live as long as the
            // program, so the atlas is told it owns them and release_font_data takes them
            // back before the atlas is cleared.
            cfg.FontDataOwnedByAtlas = true;
            cfg.FontNo = face.data.face_index;
            // Sizes here are em sizes (as other renderers take them); the toolkit's size is the
            // ascent-to-descent height of each face.
            cfg.SizePixels = style.size * im.height_per_em(chain[k]);
            cfg.PixelSnapH = true;
            cfg.GlyphRanges = im.ranges.data();
            cfg.MergeMode = k > 0;
            cfg.OversampleH = 1;
            cfg.OversampleV = 1;
            std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.0f", face.name.c_str(), style.size);
            ImFont* f = atlas.AddFont(&cfg);
            if (k == 0) im.fonts[si] = f;
        }
        // Only an empty chain leads here; such a style keeps a null font.
        if (im.fonts[si] == nullptr) continue;
        for (const auto& [lo, hi] : kZeroWidth) {
            for (char32_t c = lo; c <= hi; ++c) {
                // The single pixel is never written and stays blank. The entry exists so that the
                // toolkit finds a glyph and does not draw its fallback for an invisible character.
                atlas.AddCustomRectFontGlyph(im.fonts[si], static_cast<ImWchar>(c), 1, 1, 0.0f);
            }
        }
        // The private-use glyphs that texts of this style have asked for.
        std::uint16_t sized_face = std::numeric_limits<std::uint16_t>::max();
        for (std::size_t g = 0; g < im.glyphs.size(); ++g) {
            if (!im.wanted[si][g]) continue;
            const GlyphKey& key = im.glyphs[g];
            FT_Face ftf = im.faces[key.face].ft;
            if (ftf == nullptr) continue;
            // Setting a size costs time and neighbouring glyphs often share a face. The size is
            // forgotten for each new style, because it differs there.
            if (sized_face != key.face) {
                // The size is given in 64ths of a point, and at 72 dpi a point is a pixel: 14
                // becomes 896. HarfBuzz uses its own font objects, so shaping is not affected.
                FT_Set_Char_Size(ftf, 0, static_cast<FT_F26Dot6>(std::lround(style.size * 64.0f)),
                                 72, 72);
                sized_face = key.face;
            }
            const FT_Size_Metrics& metrics = ftf->size->metrics;
            const auto to_px = [](FT_Long units, FT_Fixed scale) {
                // The scale turns font units into 64ths of a pixel. At 14 pixels and 1000 units
                // per em, 500 units give 448, or 7 pixels.
                return static_cast<float>(FT_MulFix(units, scale)) / 64.0f;
            };
            RenderedGlyph r;
            r.style = si;
            r.glyph = static_cast<std::uint16_t>(g);
            float left = 0.0f;
            float top = 0.0f;
            // Outlines are used without hinting, so the shapes agree with the unhinted offsets and
            // advances from shaping. A glyph that fails to load or render leaves the size at 0 and
            // is handled below.
            if (FT_Load_Glyph(ftf, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                FT_Render_Glyph(ftf->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = ftf->glyph->bitmap;
                r.width = static_cast<int>(bm.width);
                r.height = static_cast<int>(bm.rows);
                r.pixels.resize(static_cast<std::size_t>(r.width) *
                                static_cast<std::size_t>(r.height));
                for (int y = 0; y < r.height; ++y) {
                    // FreeType's rows may be padded to `pitch` bytes, while the copy is packed to
                    // the bitmap's width.
                    std::memcpy(
                        &r.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width)],
                        bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                        static_cast<std::size_t>(r.width));
                }
                left = static_cast<float>(ftf->glyph->bitmap_left);
                top = static_cast<float>(ftf->glyph->bitmap_top);
            }
            // A glyph without ink still needs its advance, and the atlas requires a rectangle of
            // at least one pixel each way, so it gets a blank one.
            if (r.width == 0 || r.height == 0) {
                r.width = r.height = 1;
                r.pixels.assign(1, 0);
            }
            const float x_off = to_px(key.x_offset, metrics.x_scale);
            const float y_off = to_px(key.y_offset, metrics.y_scale);
            // FreeType measures upwards and the toolkit downwards, hence the signs: a top of 10
            // raised by 2 starts at -12, twelve pixels above the baseline.
            r.baseline_y0 = -top - y_off;
            // Whole pixels, as the toolkit places its own glyphs.
            r.baseline_y0 = std::round(r.baseline_y0);
            // The vertical offset is left at 0, since the font's ascent is known only after the
            // build; the glyph is moved onto the baseline then.
            r.rect = atlas.AddCustomRectFontGlyph(
                im.fonts[si], static_cast<ImWchar>(kFirstPrivateUse + g), r.width, r.height,
                std::round(to_px(key.advance, metrics.x_scale)),
                ImVec2(std::round(left + x_off), 0.0f));
            rendered.push_back(std::move(r));
        }
    }

    atlas.Build();
    unsigned char* pixels = nullptr;
    int tex_w = 0;
    int tex_h = 0;
    // The atlas owns this buffer. Bitmaps have to be written into it before a colour copy is made,
    // because that copy is converted from it.
    atlas.GetTexDataAsAlpha8(&pixels, &tex_w, &tex_h);
    for (const RenderedGlyph& r : rendered) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(r.rect);
        if (!rect->IsPacked()) continue;
        for (int y = 0; y < r.height; ++y) {
            // The texture has one byte per pixel, so a row starts at (Y + y) × tex_w, and X is
            // added to it.
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(rect->Y + y) * tex_w + rect->X,
                        &r.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width)],
                        static_cast<std::size_t>(r.width));
        }
        // Placed on the style's baseline, whatever ascent the builder gave the font.
        ImFont* f = im.fonts[r.style];
        // The lookup without fallback matters: the ordinary one could return the shared fallback
        // glyph, which would then be moved for the whole font.
        if (auto* glyph = const_cast<ImFontGlyph*>(
                f->FindGlyphNoFallback(static_cast<ImWchar>(kFirstPrivateUse + r.glyph)))) {
            // With an ascent of 14.6 and a bitmap starting at -12, the glyph begins at 15 - 12 =
            // 3; a height of 9 ends it at 12.
            glyph->Y0 = std::round(f->Ascent) + r.baseline_y0;
            glyph->Y1 = glyph->Y0 + static_cast<float>(r.height);
        }
        im.built[r.style][r.glyph] = true;
    }
    // Done once per build, after packing, because it needs the final texture size. Running it
    // again would round the half texel up and shift the edges.
    centre_texture_coordinates(atlas, tex_w, tex_h);
    for (std::size_t si = 0; si < baked.size(); ++si) {
        for (std::size_t g = 0; g < im.glyphs.size(); ++g) {
            if (im.wanted[si][g]) im.built[si][g] = true;
        }
    }
    // Requests collected so far are met by this atlas. Later texts raise the flags again.
    im.pending_chars = false;
    im.pending_glyphs = false;
    // Line breaks were measured with the old fonts. The mappings can stay, as glyph numbers do not
    // change from one build to the next.
    im.wraps.clear();
    im.stats = AtlasStats{tex_w, tex_h, chars, rendered.size()};
}

}  // namespace vrn_installer::gui::text
