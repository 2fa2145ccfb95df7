// The message catalogues in resources/locales/, each checked against English (US) when its
// file is there: it reads, it is compiled in and loads, its lines have the reference's form,
// its keys, order and variables are English (US)'s, nothing is left in English that is not
// listed below with a reason, and its letters are its language's.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"

namespace vrn_installer::i18n {
// Test names and failure lines show the locale by its code.
void PrintTo(Locale locale, std::ostream* out) { *out << locale.code(); }
}  // namespace vrn_installer::i18n

namespace {

namespace fs = std::filesystem;
using namespace vrn_installer::i18n;

// The path comes from the build as a macro, so the tests read the catalogues straight from that
// folder whatever directory they are started in.
const fs::path kDir = VRN_LOCALES_DIR;

// An empty result means that the file could not be opened, which the tests take as "not written
// yet". Binary mode keeps the bytes as they are, line endings included, because the compiled-in
// text is compared with them exactly. An empty file gives an empty string, not an empty result.
std::optional<std::string> read_catalogue(Locale locale) {
    std::ifstream in(kDir / (std::string(locale.code()) + ".ftl"), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline adds no empty last line: "a\n" and "a" both give one line. A carriage return
// stays on its line, so a blank line ending in CRLF is not equal to "".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Lets the checks count and compare characters where std::string would give bytes: "─" is three
// bytes but one element here.
std::u32string code_points(std::string_view s) {
    std::u32string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        // Moves i past one whole sequence, and past at least one byte when the bytes are
        // ill-formed, so the loop ends. Ill-formed input gives a negative c, which the cast turns
        // into 0xFFFFFFFF, a value no real character has.
        U8_NEXT(p, i, n, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Four bytes is the longest UTF-8 sequence, and the string is cut to the bytes written. The macro
// checks nothing, so c must be a real code point.
std::string utf8(char32_t c) {
    std::string out(4, '\0');
    std::int32_t i = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(out.data()), i, static_cast<UChar32>(c));
    out.resize(static_cast<std::size_t>(i));
    return out;
}

// The order counts: the headers found in the English (US) file are compared with this list as a
// sequence. A section added, renamed or moved there must change here too.
const std::vector<std::string> kSections = {
    "Application",       "Intro Screen",    "Options Screen",  "File Picker",
    "Components Screen", "Progress Screen", "Complete Screen", "Repair Screen",
    "Uninstall Screen",  "Navigation",      "TUI-specific",    "Window Titles",
};

// Fills the header up to 80 characters. For "Intro Screen" the start takes 6 + 12 + 1 = 19, so 61
// dashes follow.
std::string section_header(const std::string& name) {
    std::string h = "# ─── " + name + " ";
    // The width is taken in code points, since h.size() would count three for each dash already in
    // the prefix.
    const std::size_t width = code_points(h).size();
    for (std::size_t i = width; i < 80; ++i) h += "─";
    return h;
}

// The text of a message without its variables, and its variables.
std::string literal_text(const ftl::Message& m) {
    std::string out;
    for (const ftl::Element& e : m.value) {
        if (e.kind == ftl::Element::Kind::Text) out += e.text;
    }
    return out;
}

// A multiset, because a translation may reorder its variables but must use them equally often: "{
// $a } of { $b }" matches a text with b before a, but not one that has a twice.
std::multiset<std::string> variables(const ftl::Message& m) {
    std::multiset<std::string> out;
    for (const ftl::Element& e : m.value) {
        if (e.kind == ftl::Element::Kind::Variable) out.insert(std::string(e.text));
    }
    return out;
}

// Variables are written back in one fixed spelling, so two messages compare by their words and
// variable names. Failure lines show this form as well.
std::string whole_text(const ftl::Message& m) {
    std::string out;
    for (const ftl::Element& e : m.value) {
        out += e.kind == ftl::Element::Kind::Text ? std::string(e.text)
                                                  : "{ $" + std::string(e.text) + " }";
    }
    return out;
}

// Texts that may stay as they are in English (US), and so need not be in the language's
// script either. Each names why.
struct Allowed {
    Locale locale;
    std::string_view key;
    std::string_view reason;
};
// An entry lifts two checks for its locale and key: that the text differs from English (US), and
// that it has a letter of the language's script. Its letters still count towards the catalogue's
// total share.
const std::vector<Allowed> kAllowed = {
    {Locale::De, "file-picker-ok", "\"OK\" is the button's word in German interfaces"},
    {Locale::Fr, "file-picker-ok", "\"OK\" is the button's word in French interfaces"},
    {Locale::It, "file-picker-ok", "\"OK\" is the button's word in Italian interfaces"},
    {Locale::Nl, "file-picker-ok", "\"OK\" is the button's word in Dutch interfaces"},
    {Locale::Pl, "file-picker-ok", "\"OK\" is the button's word in Polish interfaces"},
    {Locale::PtBr, "file-picker-ok",
     "\"OK\" is the button's word in Brazilian Portuguese interfaces"},
    {Locale::Id, "file-picker-ok", "\"OK\" is the button's word in Indonesian interfaces"},
    {Locale::Fil, "file-picker-ok", "\"OK\" is the button's word in Filipino interfaces"},
    {Locale::Vi, "file-picker-ok", "\"OK\" is the button's word in Vietnamese interfaces"},
    {Locale::Ja, "file-picker-ok", "\"OK\" is the button's word in Japanese interfaces"},
    {Locale::De, "file-picker-desktop", "German interfaces call that folder \"Desktop\""},
    {Locale::Fil, "file-picker-desktop", "Filipino interfaces call that folder \"Desktop\""},
    {Locale::Id, "file-picker-desktop", "Indonesian interfaces call that folder \"Desktop\""},
    {Locale::It, "file-picker-desktop", "Italian interfaces call that folder \"Desktop\""},
    {Locale::De, "file-picker-downloads", "German interfaces call that folder \"Downloads\""},
    {Locale::Nl, "file-picker-downloads", "Dutch interfaces call that folder \"Downloads\""},
    {Locale::PtBr, "file-picker-downloads",
     "Brazilian Portuguese interfaces call that folder \"Downloads\""},
    {Locale::Fr, "file-picker-documents", "French interfaces call that folder \"Documents\""},
    {Locale::De, "minimal", "\"Minimal\" is also the German word"},
    {Locale::Id, "minimal", "\"Minimal\" is also the Indonesian word"},
    {Locale::Es, "error", "\"Error\" is also the Spanish word"},
    {Locale::Fil, "error", "Filipino interfaces keep the loanword \"Error\""},
    {Locale::Fil, "file-picker-path",
     "Filipino interfaces keep \"path\", as they keep \"file\" and \"folder\""},
    {Locale::Fil, "file-picker-home", "Filipino interfaces call that place \"Home\""},
    {Locale::Es, "no", "\"No\" is also the Spanish word"},
    {Locale::It, "no", "\"No\" is also the Italian word"},
};

// Both parts must match, so an entry for German does nothing for the same key in Dutch.
bool is_allowed(Locale locale, std::string_view key) {
    return std::any_of(kAllowed.begin(), kAllowed.end(),
                       [&](const Allowed& a) { return a.locale == locale && a.key == key; });
}

enum class Script { Latin, Arabic, Bengali, Devanagari, Hangul, KanaHan, Han, Cyrillic };

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new locale that has no script here. The return after it covers a value outside the list.
Script script_of(Locale locale) {
    switch (locale.value()) {
        case Locale::Ar:
        case Locale::Fa:
        case Locale::Ur:
            return Script::Arabic;
        case Locale::Bn:
            return Script::Bengali;
        case Locale::Hi:
            return Script::Devanagari;
        case Locale::Ko:
            return Script::Hangul;
        case Locale::Ja:
            return Script::KanaHan;
        case Locale::ZhCn:
            return Script::Han;
        case Locale::Ru:
            return Script::Cyrillic;
        case Locale::EnUs:
        case Locale::EnGb:
        case Locale::De:
        case Locale::Es:
        case Locale::Fil:
        case Locale::Fr:
        case Locale::Id:
        case Locale::It:
        case Locale::Nl:
        case Locale::Pl:
        case Locale::PtBr:
        case Locale::Tr:
        case Locale::Vi:
            return Script::Latin;
    }
    return Script::Latin;
}

bool in_script(char32_t c, Script script) {
    // uscript_hasScript also looks at a character's script extensions, so one shared between
    // scripts counts for each of them. The Japanese long vowel mark "ー" belongs to no single
    // script by its main property, yet is accepted as kana.
    const auto has = [c](UScriptCode s) { return uscript_hasScript(static_cast<UChar32>(c), s); };
    switch (script) {
        case Script::Latin:
            return has(USCRIPT_LATIN);
        case Script::Arabic:
            return has(USCRIPT_ARABIC);
        case Script::Bengali:
            return has(USCRIPT_BENGALI);
        case Script::Devanagari:
            return has(USCRIPT_DEVANAGARI);
        case Script::Hangul:
            return has(USCRIPT_HANGUL);
        case Script::KanaHan:
            // Japanese text mixes the three, so a letter from any of them counts.
            return has(USCRIPT_HIRAGANA) || has(USCRIPT_KATAKANA) || has(USCRIPT_HAN);
        case Script::Han:
            return has(USCRIPT_HAN);
        case Script::Cyrillic:
            return has(USCRIPT_CYRILLIC);
    }
    return false;
}

// Latin words that stay in every language: the PATH variable, the access-key names, and
// abbreviations that interfaces in other scripts keep.
const std::set<std::u32string> kNeutralWords = {U"PATH", U"Alt", U"OK", U"GB", U"PC"};

// Both numbers leave out the neutral words, and in_script is never above all.
struct LetterCount {
    std::size_t in_script = 0;
    std::size_t all = 0;
};

// Splits the text into runs of alphabetic code points and counts the letters of each run unless
// the whole run is a neutral word. Digits, spaces, punctuation and emoji are passed over. For
// Cyrillic, "PATH и Alt" gives 1 of 1, as both Latin words drop out.
LetterCount count_letters(std::string_view text, Script script) {
    LetterCount count;
    const std::u32string cps = code_points(text);
    for (std::size_t i = 0; i < cps.size();) {
        if (!u_isUAlphabetic(static_cast<UChar32>(cps[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < cps.size() && u_isUAlphabetic(static_cast<UChar32>(cps[j]))) ++j;
        const std::u32string word = cps.substr(i, j - i);
        // The match is on the complete run and its case: "Path" is counted. A neutral word written
        // directly against other letters, as can happen beside Han characters, is part of a longer
        // run, and its letters count as outside the script.
        if (!kNeutralWords.contains(word)) {
            for (const char32_t c : word) {
                ++count.all;
                if (in_script(c, script)) ++count.in_script;
            }
        }
        // j is beyond i here, because the character at i was alphabetic, so the loop moves on.
        i = j;
    }
    return count;
}

// The characters of the text that the traditional-to-simplified mapping changes.
std::string traditional_characters(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // The null rules with length 0 ask for ICU's built-in transform of that name, and -1 marks the
    // name as zero-terminated. The object belongs to this call and is closed before the normal
    // return.
    UTransliterator* trans =
        utrans_openU(u"Hant-Hans", -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status);
    // The caller expects an empty string, so returning the reason makes its check fail with that
    // reason shown instead of passing unchecked.
    if (U_FAILURE(status))
        return "(no Hant-Hans transliterator: " + std::string(u_errorName(status)) + ")";
    std::string found;
    for (const char32_t c : code_points(text)) {
        // Each Han character is converted alone, so the answer does not depend on its neighbours.
        if (!uscript_hasScript(static_cast<UChar32>(c), USCRIPT_HAN)) continue;
        // The mapping turns 著 into 着, though simplified text keeps 著 for "notable" (显著).
        if (c == U'著') continue;
        // UTF-16 needs one or two units for the character, and the rest of the buffer is room for
        // a longer result.
        UChar buffer[8];
        int32_t length = 0;
        U16_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        // The call converts the units from 0 to limit and updates both length and limit, so both
        // are set again for each character.
        int32_t limit = length;
        // ICU functions do nothing when the status already holds an error, so one failed character
        // must not carry over to the next.
        status = U_ZERO_ERROR;
        utrans_transUChars(trans, buffer, &length, 8, 0, &limit, &status);
        UChar32 out;
        int32_t k = 0;
        U16_NEXT(buffer, k, length, out);
        // After U16_NEXT, k is the number of units in the first code point of the result, so
        // length != k means that the result is not exactly one code point. 國 becomes 国 and is
        // reported; 文 stays the same and is not.
        if (U_SUCCESS(status) && (length != k || static_cast<char32_t>(out) != c)) found += utf8(c);
    }
    utrans_close(trans);
    return found;
}

// Keeps the raw text beside the parsed messages, because comments, blank lines and headers are
// checked on the text and the wording on the messages.
struct Parsed {
    std::string text;
    ftl::Resource resource;
};

// An absent file gives an empty result silently, and a file that does not parse also records a
// failure. Callers that want to skip an absent catalogue must look for it first.
std::optional<Parsed> load(Locale locale) {
    std::optional<std::string> text = read_catalogue(locale);
    if (!text) return std::nullopt;
    auto resource = ftl::parse_resource(*text);
    if (!resource) {
        // ADD_FAILURE does not return from the function, which lets a helper with a return value
        // use it.
        ADD_FAILURE() << locale.code() << ".ftl does not read: " << resource.error().full_text();
        return std::nullopt;
    }
    return Parsed{std::move(*text), std::move(*resource)};
}

// Each line's part in the form: a message by its key, any other line as it stands.
std::vector<std::string> shape(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : split_lines(text)) {
        const std::size_t eq = line.find(" = ");
        // The first " = " ends the key, so another one inside the text does no harm: "yes = Ja"
        // becomes "message yes". Lines starting with "#" stay whole, so section headers must match
        // exactly and "# app-name = Selvane" is not taken for a message.
        out.push_back(!line.empty() && line[0] != '#' && eq != std::string::npos
                          ? "message " + line.substr(0, eq)
                          : line);
    }
    return out;
}

// Looks for stray names only; a locale without a file passes here.
TEST(Catalogues, TheFolderHoldsOnlyCataloguesNamedByLocaleCodes) {
    std::set<std::string> codes;
    for (const Locale l : Locale::ALL) codes.insert(std::string(l.code()) + ".ftl");
    for (const auto& entry : fs::directory_iterator(kDir)) {
        EXPECT_TRUE(codes.contains(entry.path().filename().string()))
            << entry.path().filename()
            << " is not named by a locale code (\"de.ftl\", \"pt-BR.ftl\")";
    }
}

TEST(Catalogues, TheCompiledInCataloguesAreTheFiles) {
    for (const Locale l : Locale::ALL) {
        // The comparison is of whole texts, so a file changed since its text was compiled in
        // fails. When the file is absent, the compiled-in side must be absent as well.
        EXPECT_EQ(catalogue_text(l), read_catalogue(l)) << l.code() << " (configure again?)";
    }
}

// Names the missing locales in the skip message, and checks the bundles only when no file is
// missing.
TEST(Catalogues, AllTwentyTwoLoadOnceAllArePresent) {
    std::string missing;
    for (const Locale l : Locale::ALL) {
        if (!read_catalogue(l)) missing += " " + std::string(l.code());
    }
    if (!missing.empty()) GTEST_SKIP() << "not all catalogues are written yet; missing:" << missing;
    // A bundle whose language is not the locale's own code shows that another one was given in its
    // place.
    for (const Locale l : Locale::ALL) EXPECT_EQ(get_bundle(l).language(), l.code());
}

TEST(Catalogues, EnglishUsIsTheReference) {
    const std::optional<Parsed> en = load(Locale::EnUs);
    ASSERT_TRUE(en.has_value());
    const std::vector<std::string> lines = split_lines(en->text);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_TRUE(lines[0].starts_with("# English (US)")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("# ") && lines[1].find("reference") != std::string::npos);
    EXPECT_EQ(lines[2], "");
    std::vector<std::string> headers;
    // Starting at 2 keeps lines[i - 1] within the list and leaves the two opening comments out.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (!lines[i].starts_with("# ─── ")) continue;
        headers.push_back(lines[i]);
        EXPECT_EQ(code_points(lines[i]).size(), 80u) << lines[i];
        EXPECT_EQ(lines[i - 1], "") << "no empty line before " << lines[i];
    }
    std::vector<std::string> expected_headers;
    for (const std::string& s : kSections) expected_headers.push_back(section_header(s));
    EXPECT_EQ(headers, expected_headers);
    // The display name stands in the file as a comment, not as a message, so it is not among the
    // messages counted below.
    EXPECT_EQ(lines[4], "# app-name = Selvane");
    EXPECT_EQ(lines[5], "");

    const auto& messages = en->resource.messages();
    // This total, the number of messages with variables and the set of variable names are fixed
    // values: adding or removing a message in English (US) means updating those it touches.
    EXPECT_EQ(messages.size(), 136u);
    std::size_t with_arguments = 0;
    std::set<std::string> names;
    std::u32string non_ascii;
    for (const ftl::Message& m : messages) {
        const auto vars = variables(m);
        // Counts messages, not variables: one with two variables adds 1.
        if (!vars.empty()) ++with_arguments;
        names.insert(vars.begin(), vars.end());
        for (const char32_t c : code_points(literal_text(m))) {
            if (c > 0x7F) non_ascii.push_back(c);
        }
    }
    EXPECT_EQ(with_arguments, 37u);
    EXPECT_EQ(names,
              (std::set<std::string>{"app", "path", "name", "error", "choice", "default", "max",
                                     "selected", "total", "completed", "current", "chunks", "size",
                                     "attempt", "message", "count", "value"}));
    // The characters are listed in file order with repeats, hence the two right arrows at the end.
    // A curly quote or a one-character ellipsis added to an English text would fail here.
    EXPECT_EQ(non_ascii, U"\U0001F504\u2600\U0001F319\U0001F30F\uFE0E\u2190\u2192\u2192");
}

// Holds no state; it only carries the locale that each instance runs with.
class Catalogue : public ::testing::TestWithParam<Locale> {};

// Takes one locale through form, keys and wording in turn. Most checks do not stop the test, so
// one run can show many faults of a catalogue.
TEST_P(Catalogue, MatchesEnglishUs) {
    const Locale locale = GetParam();
    const std::string code(locale.code());
    // Comes before load, so that an absent file skips the test and does not fail the assertion
    // below.
    if (!read_catalogue(locale)) GTEST_SKIP() << code << ".ftl is not written yet";
    const std::optional<Parsed> en = load(Locale::EnUs);
    const std::optional<Parsed> cat = load(locale);
    ASSERT_TRUE(en.has_value() && cat.has_value());
    // English (UK) holds only the four messages that differ from English (US), so its expected
    // form and keys are written out below.
    const bool full = locale != Locale::EnGb;

    // It is compiled in and loads; with it current, every key finds a text.
    EXPECT_EQ(get_bundle(locale).language(), code) << "the catalogue is left out";
    set_locale(locale);
    // A lookup that gives back the key counts as not found, so no text may equal its key. The key
    // "no" with the text "No" passes, because the case differs.
    for (const ftl::Message& m : en->resource.messages()) EXPECT_NE(t(m.key), m.key) << m.key;
    // The current locale outlives this test, so it is put back. The checks in between do not
    // return early, so this line is reached after them.
    set_locale(Locale::EnUs);

    // The form: English (US)'s lines after its two opening comments, or English (UK)'s own.
    std::vector<std::string> expected_shape = shape(en->text);
    expected_shape.erase(expected_shape.begin(), expected_shape.begin() + 2);
    if (!full) {
        expected_shape = {"",
                          "message customize",
                          "message license-header",
                          "message storage-dir-note",
                          "",
                          section_header("TUI-specific"),
                          "message tui-intro-guidance"};
    }
    // English (US) still has its two opening comments, so it would not match the shortened form.
    if (locale != Locale::EnUs) {
        const std::vector<std::string> got = shape(cat->text);
        // Runs to the longer of the two, so missing lines and extra lines at the end are both
        // found.
        for (std::size_t i = 0; i < std::max(got.size(), expected_shape.size()); ++i) {
            const std::string g = i < got.size() ? got[i] : "(end of file)";
            const std::string e = i < expected_shape.size() ? expected_shape[i] : "(end of file)";
            if (g != e) {
                ADD_FAILURE() << code << ".ftl line " << i + 1 << ": \"" << g << "\", expected \""
                              << e << "\"";
                // One line too many shifts those after it, so the first difference alone is
                // reported.
                break;
            }
        }
    }

    std::map<std::string_view, const ftl::Message*> english;
    std::vector<std::string_view> english_keys;
    for (const ftl::Message& m : en->resource.messages()) {
        // The map points into en, which lives until the end of the test.
        english[m.key] = &m;
        english_keys.push_back(m.key);
    }
    std::vector<std::string_view> keys;
    for (const ftl::Message& m : cat->resource.messages()) keys.push_back(m.key);
    const std::vector<std::string_view> british_keys = {"customize", "license-header",
                                                        "storage-dir-note", "tui-intro-guidance"};
    // Compares sequences, so a missing, repeated or misplaced key fails.
    EXPECT_EQ(keys, full ? english_keys : british_keys);

    const Script script = script_of(locale);
    LetterCount total;
    for (const ftl::Message& m : cat->resource.messages()) {
        const auto found = english.find(m.key);
        // An unknown key has already failed the comparison above and has no English text to be
        // checked against.
        if (found == english.end()) continue;
        const ftl::Message& en_m = *found->second;
        const std::string text = whole_text(m);
        const std::string en_text = whole_text(en_m);
        // Builds the failure text on demand: gtest evaluates what follows the check only when it
        // fails.
        const auto where = [&] { return code + " " + std::string(m.key) + " = " + text; };

        EXPECT_EQ(variables(m), variables(en_m)) << where();
        if (!variables(m).empty()) {
            // A message that is a single variable has one element: "{ $error }" fails, while
            // "Error: { $error }" has two and passes.
            EXPECT_GT(m.value.size(), 1u) << where() << ": a variable needs text beside it";
        }
        // English (US) would be compared with itself. English (UK) is not exempt, so each of its
        // messages must really differ.
        if (locale != Locale::EnUs && !is_allowed(locale, m.key)) {
            EXPECT_NE(text, en_text) << where() << ": still the English (US) text";
        }

        // What stays unchanged: the emoji, arrows and U+FE0E, "PATH", the "(Alt+X)" suffixes.
        const std::u32string cps = code_points(text);
        for (const char32_t c : code_points(en_text)) {
            if (c <= 0x7F) continue;
            const auto n = [&](const std::u32string& s) {
                return std::count(s.begin(), s.end(), c);
            };
            // Compares how often the character occurs, not where, so an arrow may move to the
            // other end of a translated text but may not be dropped or doubled.
            EXPECT_EQ(n(cps), n(code_points(en_text))) << where() << ": keeps " << utf8(c);
        }
        if (en_text.find("\U0001F30F\uFE0E") != std::string::npos) {
            // The count above does not see position, and U+FE0E acts on the character directly
            // before it, so the pair must stay together.
            EXPECT_NE(text.find("\U0001F30F\uFE0E"), std::string::npos) << where();
        }
        if (en_text.find("PATH") != std::string::npos) {
            EXPECT_NE(text.find("PATH"), std::string::npos) << where() << ": keeps \"PATH\"";
        }
        // Takes the English text from its last "(Alt+" to the end, for example "(Alt+N)", so the
        // access letter has to be the same in the translation.
        if (const std::size_t alt = en_text.rfind("(Alt+"); alt != std::string::npos) {
            EXPECT_TRUE(text.ends_with(en_text.substr(alt)))
                << where() << ": ends with " << en_text.substr(alt);
        }

        // The language's script.
        const std::string literal = literal_text(m);
        // Variables are left out, since their Latin names would count against the other scripts.
        const LetterCount letters = count_letters(literal, script);
        total.in_script += letters.in_script;
        total.all += letters.all;
        // A text with no counted letters, such as one holding only neutral words, has nothing to
        // show and passes.
        if (letters.all > 0 && letters.in_script == 0 && !is_allowed(locale, m.key)) {
            ADD_FAILURE() << where() << ": no letter of the language's script";
        }

        // The letters of the language and its variety.
        const std::u32string lit = code_points(literal);
        const Locale::Value v = locale.value();
        if (v == Locale::PtBr) {
            // The search is for exact bytes, hence both cases of each word. It also finds longer
            // forms such as "ficheiros".
            for (const char* european :
                 {"ficheiro", "Ficheiro", "ecrã", "Ecrã", "utilizador", "Utilizador"}) {
                EXPECT_EQ(literal.find(european), std::string::npos)
                    << where() << ": European \"" << european << "\"";
            }
        } else if (v == Locale::ZhCn) {
            EXPECT_EQ(traditional_characters(literal), "") << where() << ": traditional characters";
        } else if (v == Locale::Ko) {
            for (const char32_t c : lit) {
                UErrorCode status = U_ZERO_ERROR;
                // Reads the main script property, unlike in_script, so punctuation that Korean
                // shares with Chinese is not taken for Hanja.
                EXPECT_NE(uscript_getScript(static_cast<UChar32>(c), &status), USCRIPT_HAN)
                    << where() << ": Hanja " << utf8(c);
            }
        } else if (v == Locale::Fa || v == Locale::Ur) {
            // Persian and Urdu have their own code points for these two letters. Both kinds are
            // Arabic script and can look alike, so neither the script count nor the eye reliably
            // tells them apart.
            EXPECT_EQ(lit.find(U'\u064A'), std::u32string::npos)
                << where() << ": Arabic yeh, not U+06CC";
            EXPECT_EQ(lit.find(U'\u0643'), std::u32string::npos)
                << where() << ": Arabic kaf, not U+06A9";
        } else if (v == Locale::Ar) {
            // The same check the other way round: here the Persian code points are the wrong ones.
            EXPECT_EQ(lit.find(U'\u06CC'), std::u32string::npos)
                << where() << ": Farsi yeh, not U+064A";
            EXPECT_EQ(lit.find(U'\u06A9'), std::u32string::npos)
                << where() << ": keheh, not U+0643";
        }
    }
    // Guards the division when no letters were counted. The share is taken over the whole
    // catalogue, which leaves room for some foreign names: 950 of 1000 passes, 890 of 1000 does
    // not.
    if (total.all > 0) {
        EXPECT_GE(static_cast<double>(total.in_script) / static_cast<double>(total.all), 0.9)
            << code << ": " << total.in_script << " of " << total.all << " letters in its script";
    }
    if (locale == Locale::PtBr) {
        // Searches the raw file for at least one use, so the word need not stand in a particular
        // message.
        EXPECT_NE(cat->text.find("arquivo"), std::string::npos)
            << "Brazilian \"arquivo\" for a file";
    }
}

// Makes one test per locale, English (US) included, so a skipped or failing catalogue shows under
// its own name.
INSTANTIATE_TEST_SUITE_P(EveryLocale, Catalogue, ::testing::ValuesIn(Locale::ALL),
                         [](const ::testing::TestParamInfo<Locale>& info) {
                             std::string name(info.param.code());
                             // gtest allows only letters, digits and underscores in these names,
                             // so "pt-BR" becomes "pt_BR".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
