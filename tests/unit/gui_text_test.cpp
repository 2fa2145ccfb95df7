// The window's fonts and the mapping of texts to the toolkit's glyphs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "installer/gui/text/text.h"

namespace {

namespace text = vrn_installer::gui::text;
using text::Family;
using text::TextStyle;
using text::Weight;

constexpr TextStyle kBody{};

// The range is the Private Use Area of the Basic Multilingual Plane, both ends included. The cases
// take a code point in it as the sign that a character was replaced by a glyph of its own.
bool is_private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// One atlas for every case: building it takes a while.
class TextTest : public ::testing::Test {
  protected:
    // The context is given the atlas instead of making its own, so the atlas has to exist first
    // and stays the suite's to delete.
    static void SetUpTestSuite() {
        atlas_ = new ImFontAtlas();
        ImGui::CreateContext(atlas_);
        system_ = new text::TextSystem(text::installer_font_definitions());
        system_->build(*atlas_);
    }
    static void TearDownTestSuite() {
        // The context goes first because it points at the atlas; it does not own a shared atlas,
        // so destroying it leaves the atlas alive for the two steps that need it.
        ImGui::DestroyContext();
        delete system_;
        text::release_font_data(*atlas_, text::installer_font_definitions());
        delete atlas_;
    }
    static text::TextSystem& ts() { return *system_; }
    // A text with new characters leaves a rebuild pending. Cases that measure or look up glyphs
    // call this first, or they would meet an atlas without them.
    static void rebuild_if_needed() {
        if (system_->needs_rebuild()) system_->build(*atlas_);
    }
    // Expects text as line() or wrapped() returns it. Measuring at the font's own size keeps the
    // scale at 1, and FLT_MAX with 0 turns off the width limit and the wrapping. The font is
    // looked up at each call, so no pointer is kept across a rebuild.
    static float width(std::string_view display, TextStyle style = kBody) {
        ImFont* f = system_->font(style);
        return f
            ->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, display.data(),
                            display.data() + display.size())
            .x;
    }

    // Shared by the cases of one process: a character added by one case is still known in the
    // next.
    static ImFontAtlas* atlas_;
    static text::TextSystem* system_;
};
ImFontAtlas* TextTest::atlas_ = nullptr;
text::TextSystem* TextTest::system_ = nullptr;

TEST(Fonts, FifteenNamesAndTheirChains) {
    const text::FontDefinitions defs = text::installer_font_definitions();
    EXPECT_EQ(defs.font_data.size(), 15u);
    // Copied into vectors so that the comparison covers the order of the names as well as the
    // names.
    const std::vector<std::string> proportional(text::proportional_chain().begin(),
                                                text::proportional_chain().end());
    const std::vector<std::string> monospace(text::monospace_chain().begin(),
                                             text::monospace_chain().end());
    EXPECT_EQ(defs.families.at(Family::Proportional), proportional);
    EXPECT_EQ(defs.families.at(Family::Monospace), monospace);
    EXPECT_EQ(proportional.front(), "Noto-Sans-R");
    EXPECT_EQ(monospace.front(), "FiraCode-Regular");
    // The collection is embedded once: its three faces share its bytes.
    EXPECT_EQ(defs.font_data.at("Noto-Sans-SC").bytes.data(),
              defs.font_data.at("Noto-Sans-JP").bytes.data());
    // With shared bytes, the face index is what tells the three fonts apart; a wrong one would
    // load another region's letter forms.
    EXPECT_EQ(defs.font_data.at("Noto-Sans-SC").face_index, 2);
    EXPECT_EQ(defs.font_data.at("Noto-Sans-KR").face_index, 1);
    EXPECT_EQ(defs.font_data.at("Noto-Sans-JP").face_index, 0);
    EXPECT_EQ(defs.font_data.at("Emoji-Icon").bytes.data(),
              defs.font_data.at("Noto-Emoji").bytes.data());
    // The lower bound catches an empty or badly truncated embedded font, and the name says which.
    for (const auto& [name, data] : defs.font_data) EXPECT_GT(data.bytes.size(), 100000u) << name;
}

using FontsDeathTest = ::testing::Test;

TEST(FontsDeathTest, AMissingFontEndsTheProcess) {
    // The threadsafe style runs the test binary anew for each expected exit instead of continuing
    // in a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A copy of the embedded list, from which one file is dropped; the real list stays complete
    // for the other cases.
    std::vector<vrn_utilities::embedded::EmbeddedFile> files(text::embedded_fonts().begin(),
                                                             text::embedded_fonts().end());
    std::erase_if(files, [](const auto& f) { return f.path.ends_with("NotoSans-Bold.ttf"); });
    // The message uses the name from the definitions, Noto-Sans-B, and not the file name that was
    // removed. The pattern is anchored at both ends, so extra output on the error stream fails the
    // case too.
    EXPECT_EXIT(text::installer_font_definitions(files), ::testing::ExitedWithCode(1),
                "^Fatal error: failed to load embedded installer font 'Noto-Sans-B'\\. The "
                "installer may be "
                "corrupted\\.\n$");
    // The map holds just the other family, with an empty chain, so looking up the requested one
    // fails. The second block below does the same with the roles swapped.
    text::FontDefinitions no_proportional;
    no_proportional.families[Family::Monospace] = {};
    EXPECT_EXIT(text::append_family_or_exit(no_proportional, Family::Proportional,
                                            text::proportional_chain()),
                ::testing::ExitedWithCode(1),
                "^Fatal error: Could not load Proportional font family\\. There is a problem in "
                "the installer\\.\n$");
    text::FontDefinitions no_monospace;
    no_monospace.families[Family::Proportional] = {};
    EXPECT_EXIT(
        text::append_family_or_exit(no_monospace, Family::Monospace, text::monospace_chain()),
        ::testing::ExitedWithCode(1),
        "^Fatal error: Could not load Monospace font family\\. There is a problem in the "
        "installer\\.\n$");
}

TEST_F(TextTest, EveryBakedStyleHoldsTheInitialCharacters) {
    // The list must be sorted, since the binary search below relies on it.
    const std::vector<char32_t> initial = text::initial_code_points();
    // A catalogue character of each script, and the ranges' edges.
    for (char32_t must : {U'é', U'ß', U'Ж', U'Ω', U'→', U'■', U'ー', U'설', U'安', U'ế'}) {
        EXPECT_TRUE(std::binary_search(initial.begin(), initial.end(), must))
            << static_cast<std::uint32_t>(must);
    }
    for (const TextStyle& style : text::baked_styles()) {
        ImFont* f = ts().font(style);
        ASSERT_NE(f, nullptr);
        std::size_t missing = 0;
        for (char32_t c : initial) {
            // Characters from U+10000 up do not fit the 16-bit ImWchar and get glyphs of their own
            // instead. Characters that no font holds cannot be baked, so they are not counted as
            // missing.
            if (c >= 0x10000 || !ts().has_glyph(c)) continue;
            // Zero-width and direction marks, isolates and variation selectors are left out: they
            // take no width and need no glyph.
            if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2069) ||
                (c >= 0xFE00 && c <= 0xFE0F))
                continue;
            // The ordinary lookup would answer with the fallback glyph and hide the gap; this one
            // returns null.
            if (f->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) ++missing;
        }
        EXPECT_EQ(missing, 0u) << style.size;
    }
}

TEST_F(TextTest, PlainTextIsHandedOverUnchanged) {
    for (std::string_view s :
         {"Quick Install", "Schnellinstallation", "Установка", "インストール", ""}) {
        EXPECT_EQ(ts().line(s, kBody), s);
    }
}

TEST_F(TextTest, CharactersAboveTheBmpBecomeGlyphsOfTheirOwn) {
    const std::string original = "🌙 Dark";
    const std::u32string shown = text::decode_utf8(ts().line(original, kBody));
    // The moon, a space and four letters are six code points, and six come back, so the moon takes
    // exactly one glyph.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(is_private_use(shown[0]));
    EXPECT_EQ(shown.substr(1), U" Dark");
    EXPECT_EQ(original, "🌙 Dark") << "the program's text stays as it was";
    // The same character maps to the same glyph in every text and style.
    const std::u32string again =
        text::decode_utf8(ts().line("x🌙", TextStyle{Family::Proportional, Weight::Bold, 24.0f}));
    // The moon is at index 1 here because the x comes before it.
    EXPECT_EQ(again[1], shown[0]);
    const std::u32string other = text::decode_utf8(ts().line("🔄🌏", kBody));
    EXPECT_NE(other[0], shown[0]);
    EXPECT_NE(other[0], other[1]);
    // The icons are in the texture only after a rebuild, so the width is measured afterwards.
    rebuild_if_needed();
    const std::string display(ts().line(original, kBody));
    // The margin of 4 pixels makes an icon with no or almost no width fail.
    EXPECT_GT(width(display), width(" Dark") + 4.0f) << "the icon is drawn";
}

TEST_F(TextTest, FormatCharactersTakeNoWidth) {
    rebuild_if_needed();
    const float plain = width("Selvane");
    // The samples cover isolates, a joiner inside the word and both variation selectors. The
    // widths are compared exactly: the same letters are added up, and the marks may add nothing.
    for (std::string_view s : {"\u2068Selvane\u2069", "\u2066Selvane\u2069", "Sel\u200Dvane",
                               "Selvane\uFE0E", "Selvane\uFE0F", "\u2067Selvane\u2069"}) {
        EXPECT_EQ(width(ts().line(s, kBody)), plain) << s;
    }
}

TEST_F(TextTest, ACharacterFirstMetInAPathJoinsTheAtlas) {
    const std::string path = "/home/龍/録";
    // If a rebuild were still pending from an earlier case, the flag would prove nothing further
    // down.
    EXPECT_FALSE(ts().needs_rebuild());
    // The text comes back at once and unchanged, although its glyphs arrive with the next rebuild.
    EXPECT_EQ(ts().line(path, kBody), path);
    EXPECT_TRUE(ts().needs_rebuild());
    rebuild_if_needed();
    for (const TextStyle& style : text::baked_styles()) {
        EXPECT_NE(ts().font(style)->FindGlyphNoFallback(static_cast<ImWchar>(U'龍')), nullptr)
            << style.size;
    }
    // Nothing holds this one: it is not asked for again and again.
    ASSERT_FALSE(ts().has_glyph(U'\uA500'));
    ts().line("\uA500\uA501", kBody);
    ts().line("x\uA500", kBody);
    EXPECT_FALSE(ts().needs_rebuild());
}

TEST_F(TextTest, RightToLeftTextIsReorderedAndShaped) {
    // An Arabic word becomes glyphs of its own; Latin text around it keeps its characters.
    const std::u32string ltr = text::decode_utf8(ts().line("abc مرحبا", kBody));
    // The Latin word and the space keep their four code points, so the Arabic glyphs start at
    // index 4.
    EXPECT_EQ(ltr.substr(0, 4), U"abc ");
    // all_of is true for an empty range, so a lost Arabic word would pass the next check without
    // this one.
    ASSERT_GT(ltr.size(), 4u);
    EXPECT_TRUE(std::all_of(ltr.begin() + 4, ltr.end(), is_private_use));
    // In a right-to-left paragraph the Latin word that ends it is drawn at its left.
    const std::u32string rtl = text::decode_utf8(ts().line("مرحبا abc", kBody));
    EXPECT_EQ(rtl.substr(0, 3), U"abc");
    // In this paragraph the space belongs to the right-to-left run, so it too is expected as a
    // private glyph, unlike the space in the first text.
    EXPECT_TRUE(std::all_of(rtl.begin() + 3, rtl.end(), is_private_use));
    // Joining: the same letter takes different glyphs at the start and at the end of a word.
    const std::u32string beh_start = text::decode_utf8(ts().line("بت", kBody));
    // Glyphs come in visual order, from left to right. In the first word beh is read first and so
    // lies at index 1; in this one it is read last and lies at index 0.
    const std::u32string beh_end = text::decode_utf8(ts().line("تب", kBody));
    ASSERT_EQ(beh_start.size(), 2u);
    ASSERT_EQ(beh_end.size(), 2u);
    EXPECT_NE(beh_start[1], beh_end[0]) << "initial and final beh differ";
}

TEST_F(TextTest, IndicClustersAreShaped) {
    // A conjunct is fewer glyphs than its characters.
    for (std::string_view s : {"ক্ষ", "क्ष", "স্ব"}) {
        const std::u32string cps = text::decode_utf8(s);
        const std::u32string shown = text::decode_utf8(ts().line(s, kBody));
        // Each sample is three code points, consonant, virama and consonant, so the result has to
        // be one or two glyphs.
        EXPECT_LT(shown.size(), cps.size()) << s;
        EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), is_private_use)) << s;
    }
    // The vowel sign i goes before its consonant: its glyph comes first.
    const std::u32string ki = text::decode_utf8(ts().line("कि", kBody));
    const std::u32string ka = text::decode_utf8(ts().line("क", kBody));
    ASSERT_EQ(ki.size(), 2u);
    // The text stores the consonant first and the vowel sign second, but they are drawn the other
    // way round. The consonant is therefore at index 1, with the same glyph as when it stands
    // alone.
    EXPECT_EQ(ki[1], ka[0]);
}

TEST_F(TextTest, WrappingBreaksAtOpportunitiesWithinTheWidth) {
    rebuild_if_needed();
    const std::string english =
        "These file sizes reflect the storage needed by the application itself. Your own documents "
        "will occupy "
        "additional space.";
    // This sentence has no spaces, so its breaks have to fall between characters.
    const std::string japanese =
        "これらのファイルサイズは、アプリケーション自体に必要なストレージを反映しています。";
    for (const std::string& s : {english, japanese}) {
        const std::vector<std::string> lines = ts().wrapped(s, kBody, 200.0f);
        EXPECT_GT(lines.size(), 1u) << s;
        std::string joined;
        for (const std::string& l : lines) {
            EXPECT_LE(width(l), 200.0f) << l;
            joined += l;
        }
        // A space at a break may be dropped from the lines, so spaces are removed on both sides.
        // Everything else must survive, in order and without repeats.
        std::string without_spaces = s;
        std::erase(without_spaces, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, without_spaces);
    }
    // A width of 0 means no wrapping.
    EXPECT_EQ(ts().wrapped(english, kBody, 0.0f).size(), 1u);
    // A word wider than the line stays whole.
    const std::vector<std::string> long_word =
        ts().wrapped("a /very/long/path/without/any/break/in/it b", kBody, 60.0f);
    EXPECT_TRUE(std::any_of(long_word.begin(), long_word.end(), [](const std::string& l) {
        return l.find("without") != std::string::npos;
    }));
}

TEST_F(TextTest, TextFieldsShowEditableTextAndGiveTheOriginalBack) {
    for (std::string_view s :
         {"/home/user/📁 files", "C:\\Programme\\Selvane", "/مجلد/ক", "plain"}) {
        const std::string shown = ts().field_text(s);
        // The path must come back byte for byte, or the field would name a different file.
        EXPECT_EQ(ts().from_field_text(shown), s);
    }
    // line() would turn this word into private glyphs in visual order; a field keeps the
    // characters in the order they are typed.
    const std::u32string shown = text::decode_utf8(ts().field_text("/مجلد"));
    EXPECT_EQ(shown, U"/مجلد") << "fields are not reordered or shaped";
}

TEST(Utf8, DecodesAndEncodes) {
    // C3 A9 gives U+00E9 and F0 9F 8C 99 gives U+1F319, so sequences of one, two and four bytes
    // are covered.
    EXPECT_EQ(text::decode_utf8("a\xC3\xA9\xF0\x9F\x8C\x99"), U"aé🌙");
    // A lead byte with nothing after it becomes one replacement character and is not dropped.
    EXPECT_EQ(text::decode_utf8("\xC3"), U"\uFFFD");
    // These bytes would spell U+D800. The lead byte is refused and each following byte is then
    // replaced by itself, which makes three.
    EXPECT_EQ(text::decode_utf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD") << "no surrogates";
    // C0 AF is a two-byte spelling of the slash, 2F; it must not decode to one.
    EXPECT_EQ(text::decode_utf8("\xC0\xAF"), U"\uFFFD\uFFFD") << "no overlong forms";
    std::string out;
    for (char32_t c : std::u32string_view(U"aé🌙")) text::append_utf8(out, c);
    EXPECT_EQ(out, "a\xC3\xA9\xF0\x9F\x8C\x99");
}

}  // namespace
