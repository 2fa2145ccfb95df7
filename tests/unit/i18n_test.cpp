/*
 * Checks language codes, detection of the system language and message lookup. The tests share one
 * process-wide current language, which set_locale and the detecting functions write and the
 * lookups read, so a test picks its language before it asks for texts. Lookups run against the
 * compiled-in catalogues through t and t_args, and against small catalogues that bundles_of
 * builds, through lookup_in and get_bundle_in. The order they expect is the current language, then
 * English (US), then the key itself.
 */
#include "installer/i18n/i18n.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "installer/i18n/i18n_internal.h"

namespace {

using namespace vrn_installer::i18n;

// Each test starts and ends in English (US).
class I18n : public ::testing::Test {
  protected:
    // The current language outlives a test object, so without the resets a test ending in French
    // would hand French to the next test in the same process.
    void SetUp() override { set_locale(Locale::EnUs); }
    void TearDown() override { set_locale(Locale::EnUs); }
};

// Pins the order as well as the names: a row's index has to equal both its slot in Locale::ALL and
// its position(). bundles_of relies on this, since it fills its array by position().
TEST_F(I18n, LocalesInPositionOrderWithCodesAndNativeNames) {
    struct Row {
        Locale locale;
        const char* code;
        const char* native_name;
    };
    const std::vector<Row> rows = {
        {Locale::EnUs, "en-US", "English (US)"},
        {Locale::EnGb, "en-GB", "English (UK)"},
        {Locale::Ar, "ar", "العربية"},
        {Locale::Bn, "bn", "বাংলা"},
        {Locale::De, "de", "Deutsch"},
        {Locale::Es, "es", "Español"},
        {Locale::Fa, "fa", "فارسی"},
        {Locale::Fil, "fil", "Filipino"},
        {Locale::Fr, "fr", "Français"},
        {Locale::Hi, "hi", "हिन्दी"},
        {Locale::Id, "id", "Bahasa Indonesia"},
        {Locale::It, "it", "Italiano"},
        {Locale::Ja, "ja", "日本語"},
        {Locale::Ko, "ko", "한국어"},
        {Locale::Nl, "nl", "Nederlands"},
        {Locale::Pl, "pl", "Polski"},
        {Locale::PtBr, "pt-BR", "Português (Brasil)"},
        {Locale::Ru, "ru", "Русский"},
        {Locale::Tr, "tr", "Türkçe"},
        {Locale::Ur, "ur", "اردو"},
        {Locale::Vi, "vi", "Tiếng Việt"},
        {Locale::ZhCn, "zh-CN", "简体中文"},
    };
    // Has to stop the test on a mismatch, because the loop indexes Locale::ALL with the row
    // numbers and a longer table would read past its end.
    ASSERT_EQ(rows.size(), Locale::ALL.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Locale::ALL[i], rows[i].locale) << i;
        EXPECT_EQ(rows[i].locale.position(), i);
        EXPECT_EQ(rows[i].locale.code(), rows[i].code);
        EXPECT_EQ(rows[i].locale.native_name(), rows[i].native_name);
    }
}

// Case and underscores are evened out first, so "ZH_CN" is compared as "zh-cn"; then the whole
// code has to match. A region is not cut off to find the language: "de-CH" is known and gives De,
// while "en-AU" gives nothing although "en" is known.
TEST_F(I18n, FromCodeNormalisesAndMatchesExactly) {
    struct Row {
        const char* code;
        std::optional<Locale> expected;
    };
    // From "pt-PT" on, the rows are refusals. Nothing is trimmed or repaired: a leading space, a
    // trailing hyphen, an encoding suffix or a byte that is not UTF-8 makes the code unknown.
    // Removing an encoding is left to detect_system_locale, which does accept "de_DE.UTF-8".
    const std::vector<Row> rows = {
        {"EN_us", Locale::EnUs},
        {"en", Locale::EnUs},
        {"en-us", Locale::EnUs},
        {"EN-GB", Locale::EnGb},
        {"pt", Locale::PtBr},
        {"pt_BR", Locale::PtBr},
        {"zh-Hans", Locale::ZhCn},
        {"ZH_CN", Locale::ZhCn},
        {"fil_PH", Locale::Fil},
        {"de-CH", Locale::De},
        {"es_AR", Locale::Es},
        {"fr-CA", Locale::Fr},
        {"ar-EG", Locale::Ar},
        {"bn_IN", Locale::Bn},
        {"ur-PK", Locale::Ur},
        // Full lower-casing: the Kelvin sign becomes "k".
        {"\u212Ao", Locale::Ko},
        {"pt-PT", std::nullopt},
        {"zh-TW", std::nullopt},
        {"en-AU", std::nullopt},
        {"", std::nullopt},
        {"c", std::nullopt},
        {"de-", std::nullopt},
        {" de", std::nullopt},
        {"de.UTF-8", std::nullopt},
        {"zh-hant", std::nullopt},
        {"xx", std::nullopt},
        {"d\xFF", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(Locale::from_code(r.code), r.expected) << r.code;
}

// The Turkish process locale maps "I" to dotless "ı"; the codes must not depend on it.
TEST_F(I18n, FromCodeIgnoresATurkishProcessLocale) {
    // ICU's default locale and the C library's are separate settings, both process-wide, so both
    // are saved here and put back at the end for the tests that follow.
    const std::string icu_before = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const char* c_before = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string that the earlier one returned, so the name
    // is copied before the locale changes.
    const std::string c_saved = c_before != nullptr ? c_before : "C";
    // The C library's locale too, where the machine has it.
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    // These codes all contain a capital I. Lower-cased by Turkish rules, "IT" would become "ıt"
    // and match no language.
    EXPECT_EQ(Locale::from_code("IT"), Locale::It);
    EXPECT_EQ(Locale::from_code("FIL_PH"), Locale::Fil);
    EXPECT_EQ(Locale::from_code("ID-ID"), Locale::Id);
    EXPECT_EQ(Locale::from_code("HI"), Locale::Hi);
    std::setlocale(LC_ALL, c_saved.c_str());
    uloc_setDefault(icu_before.c_str(), &status);
}

TEST_F(I18n, EveryAcceptedCodeMatchesItsLocale) {
    const std::vector<std::pair<const char*, Locale>> rows = {
        {"ar-sa", Locale::Ar}, {"bn-bd", Locale::Bn},   {"de-de", Locale::De},
        {"de-at", Locale::De}, {"es-es", Locale::Es},   {"es-mx", Locale::Es},
        {"fa", Locale::Fa},    {"fa-ir", Locale::Fa},   {"fil", Locale::Fil},
        {"fr-fr", Locale::Fr}, {"hi-in", Locale::Hi},   {"id", Locale::Id},
        {"it-it", Locale::It}, {"ja", Locale::Ja},      {"ja-jp", Locale::Ja},
        {"ko-kr", Locale::Ko}, {"nl", Locale::Nl},      {"nl-nl", Locale::Nl},
        {"pl-pl", Locale::Pl}, {"ru-ru", Locale::Ru},   {"tr", Locale::Tr},
        {"tr-tr", Locale::Tr}, {"ur", Locale::Ur},      {"vi-vn", Locale::Vi},
        {"zh", Locale::ZhCn},  {"zh-cn", Locale::ZhCn},
    };
    for (const auto& [code, locale] : rows) EXPECT_EQ(Locale::from_code(code), locale) << code;
    // Round trip: code() returns mixed case such as "pt-BR", so this also passes through the
    // normalising step.
    for (const Locale l : Locale::ALL) EXPECT_EQ(Locale::from_code(l.code()), l) << l.code();
}

// A refused code returns false and leaves the language alone. The refusals are tried from German
// rather than the fixture's English, so a silent reset to English would show.
TEST_F(I18n, SetLocaleFromCode) {
    EXPECT_TRUE(set_locale_from_code("de_AT"));
    EXPECT_EQ(current_locale(), Locale::De);
    EXPECT_FALSE(set_locale_from_code("xx"));
    EXPECT_EQ(current_locale(), Locale::De);
    EXPECT_FALSE(set_locale_from_code(""));
    EXPECT_EQ(current_locale(), Locale::De);
}

// Adds the three environment variables to the state that is put back. They belong to the whole
// process, just like the current language.
class DetectSystemLocale : public I18n {
  protected:
    void SetUp() override {
        I18n::SetUp();
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied because a later setenv may invalidate getenv's pointer. An unset
            // variable is stored as nullopt, which keeps it distinct from one set to an empty
            // string.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        // saved_ was filled in the order of kNames, so the same index pairs a name with its old
        // value.
        for (std::size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i]);
        I18n::TearDown();
    }
    // nullopt removes the variable, while an empty string sets it to empty. The detection tells
    // these apart: an empty LANG ends the search, an unset one passes it on.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            // The last argument 1 makes setenv replace an existing value; with 0 the value from
            // the previous row would stay.
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    static constexpr const char* kNames[3] = {"LANG", "LC_ALL", "LC_MESSAGES"};
    std::vector<std::optional<std::string>> saved_;
};

// The first variable that is set decides, even if its value names no known language; the later
// ones are then not consulted and the current language stays.
TEST_F(DetectSystemLocale, FirstSetVariableOfLangLcAllLcMessagesWins) {
    using V = std::optional<std::string>;
    struct Row {
        const char* what;
        V lang, lc_all, lc_messages;
        Locale expected;  // starting from Locale::Ko
    };
    const V unset;
    // Example: "C.UTF-8" loses its encoding and leaves "C", which is no known code, so Korean
    // stays and the "fr_FR" in LC_ALL has no effect. With "de_DE.\xFF" the value is not UTF-8,
    // LANG counts as unset, and "fr_FR" gives French.
    const std::vector<Row> rows = {
        {"LANG with encoding", "de_DE.UTF-8", unset, unset, Locale::De},
        {"LANG wins over LC_ALL", "nl_NL.UTF-8", "fr_FR.UTF-8", unset, Locale::Nl},
        {"unknown LANG still wins", "C.UTF-8", "fr_FR", unset, Locale::Ko},
        {"LC_ALL when LANG is unset", unset, "ja_JP.eucJP", unset, Locale::Ja},
        {"LC_MESSAGES last", unset, unset, "pt_BR.UTF-8", Locale::PtBr},
        {"LC_ALL before LC_MESSAGES", unset, "ru_RU", "pl_PL", Locale::Ru},
        {"empty LANG is taken", "", "fr_FR", unset, Locale::Ko},
        {"non-UTF-8 LANG counts as unset", "de_DE.\xFF", "fr_FR", unset, Locale::Fr},
        {"nothing set", unset, unset, unset, Locale::Ko},
        {"region without a match", "en_AU.UTF-8", unset, unset, Locale::Ko},
        {"language alone", "vi", unset, unset, Locale::Vi},
        {"script code", "zh_Hans.UTF-8", unset, unset, Locale::ZhCn},
        {"only an encoding", ".UTF-8", "de_DE", unset, Locale::Ko},
        {"POSIX", "POSIX", unset, unset, Locale::Ko},
    };
    for (const Row& r : rows) {
        set("LANG", r.lang);
        set("LC_ALL", r.lc_all);
        set("LC_MESSAGES", r.lc_messages);
        // No row names Korean in a variable, so a result of Ko means that detection left the
        // language untouched.
        set_locale(Locale::Ko);
        detect_system_locale();
        EXPECT_EQ(current_locale(), r.expected) << r.what;
    }
}

// The Unicode marks FSI and PDI, which the lookups put around an inserted argument. They isolate
// its writing direction, so that a left-to-right name does not disturb the order of an Arabic
// sentence, and the reverse.
const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";

TEST_F(I18n, AppNameIsTheDisplayNameOnlyWithoutArguments) {
    for (const Locale l : Locale::ALL) {
        set_locale(l);
        EXPECT_EQ(t("app-name"), "Selvane") << l.code();
        // Even an empty argument list counts as a lookup with arguments: t_args gives back the key
        // where t gives the display name.
        EXPECT_EQ(t_args("app-name", {}), "app-name") << l.code();
        EXPECT_EQ(t_args("app-name", {{"app", "x"}}), "app-name") << l.code();
    }
}

TEST_F(I18n, LookupsOfTheCompiledInCatalogues) {
    struct Row {
        Locale locale;
        const char* key;
        std::vector<Arg> args;
        // Chooses between t and t_args. It is a field of its own because an empty args does not
        // say which one is meant, and the two can differ, as they do for "app-name".
        bool with_args;
        std::string expected;
    };
    // An argument that is not supplied stays visible as its placeholder, still between the
    // isolating marks: "selected-size" with only "selected" given reads "Selected: 1 GB (of
    // {$total} total)". An unknown key comes back unchanged, with or without arguments.
    const std::vector<Row> rows = {
        {Locale::EnGb, "customize", {}, false, "Customise..."},
        {Locale::EnGb, "license-header", {}, false, "Licence"},
        {Locale::EnGb, "welcome-message", {}, false, "Welcome to the installation wizard"},
        {Locale::EnUs, "customize", {}, false, "Customize..."},
        {Locale::De, "no-such-key", {}, false, "no-such-key"},
        {Locale::De, "no-such-key", {{"a", "b"}}, true, "no-such-key"},
        {Locale::EnUs,
         "install-success",
         {},
         false,
         kFsi + "{$app}" + kPdi + " has been successfully installed."},
        {Locale::EnUs,
         "install-success",
         {{"app", "Selvane"}},
         true,
         kFsi + "Selvane" + kPdi + " has been successfully installed."},
        {Locale::EnGb,
         "install-success",
         {{"app", "Selvane"}},
         true,
         kFsi + "Selvane" + kPdi + " has been successfully installed."},
        {Locale::EnUs,
         "selected-size",
         {{"selected", "1 GB"}},
         true,
         "Selected: " + kFsi + "1 GB" + kPdi + " (of " + kFsi + "{$total}" + kPdi + " total)"},
        {Locale::EnUs,
         "start-menu-shortcut",
         {},
         false,
         "Start Menu shortcut: " + kFsi + "{$value}" + kPdi},
        {Locale::EnUs, "language", {}, false, "Language \U0001F30F\uFE0E:"},
        {Locale::EnUs, "back", {}, false, "\u2190 Back"},
        {Locale::EnUs,
         "retry-error",
         {{"attempt", "2"}, {"max", "5"}, {"message", "503"}},
         true,
         "Retry " + kFsi + "2" + kPdi + "/" + kFsi + "5" + kPdi + ": " + kFsi + "503" + kPdi},
        {Locale::EnUs, "yes-no-help", {}, false, "Type y or n; Enter takes the default."},
        {Locale::EnUs,
         "create-dir-prompt",
         {{"path", "/p"}},
         true,
         "Create '" + kFsi + "/p" + kPdi + "' during installation?"},
    };
    for (const Row& r : rows) {
        set_locale(r.locale);
        const std::string got = r.with_args ? t_args(r.key, r.args) : t(r.key);
        EXPECT_EQ(got, r.expected) << r.locale.code() << " " << r.key;
    }
}

TEST_F(I18n, WindowTitlesInEnglish) {
    EXPECT_EQ(t_args("window-installer", {{"app", "Selvane"}}),
              kFsi + "Selvane" + kPdi + " Installer");
    EXPECT_EQ(t_args("window-repair", {{"app", "Selvane"}}), kFsi + "Selvane" + kPdi + " - Repair");
    EXPECT_EQ(t_args("window-uninstall", {{"app", "Selvane"}}),
              kFsi + "Selvane" + kPdi + " - Uninstall");
}

// Bundle maps built from texts of the test's own, to see the fallback order.
BundleMap bundles_of(std::initializer_list<std::pair<Locale, std::string>> given) {
    // One slot per language, found by position(). Languages that are not given stay nullopt, which
    // stands for a missing catalogue; a language given twice keeps the later text.
    std::array<std::optional<std::string>, Locale::COUNT> texts;
    for (const auto& [locale, text] : given) texts[locale.position()] = text;
    return init_bundles_from(texts);
}

// "only-english" is absent from the German and French texts below, so looking it up there shows
// whether the fallback is reached.
const std::string kEnglish =
    "greeting = Hello\n"
    "only-english = English only\n"
    "with-name = Hi { $name }\n";

// A catalogue is taken whole or not at all: one bad line also discards the good lines before it,
// and the language is then served in English.
TEST_F(I18n, BrokenCataloguesAreLeftOutAndEnglishServesTheirLanguage) {
    struct Row {
        const char* what;
        std::string german;
        bool loads;
    };
    // The grammar is strict. The row with the syntax error differs from the good one just in the
    // missing spaces inside the braces, and the last row just lacks its closing line feed.
    const std::vector<Row> rows = {
        {"good", "greeting = Hallo\nwith-name = Hallo { $name }\n", true},
        {"repeated key", "greeting = Hallo\nwith-name = Hallo { $name }\ngreeting = Tag\n", false},
        {"syntax error after good lines", "greeting = Hallo\nwith-name = Hallo {$name}\n", false},
        {"no final line feed", "greeting = Hallo", false},
    };
    for (const Row& r : rows) {
        const BundleMap map = bundles_of({{Locale::EnUs, kEnglish}, {Locale::De, r.german}});
        EXPECT_EQ(map[Locale(Locale::De).position()].has_value(), r.loads) << r.what;
        set_locale(Locale::De);
        // Asking for German when its slot is empty yields the English bundle itself, which is why
        // language() reports "en-US" here and not "de".
        EXPECT_EQ(get_bundle_in(map, Locale::De).language(), r.loads ? "de" : "en-US") << r.what;
        EXPECT_EQ(lookup_in(map, "greeting", {}), r.loads ? "Hallo" : "Hello") << r.what;
        EXPECT_EQ(lookup_in(map, "only-english", {}), "English only") << r.what;
        const Arg name[] = {{"name", "Eva"}};
        // With the good catalogue this is "Hallo Eva", otherwise the English "Hi Eva", with the
        // marks around the name in both cases.
        EXPECT_EQ(lookup_in(map, "with-name", name),
                  (r.loads ? "Hallo " : "Hi ") + kFsi + "Eva" + kPdi)
            << r.what;
        EXPECT_EQ(lookup_in(map, "missing", name), "missing") << r.what;
    }
}

// With no English catalogue there is still a bundle to return: an empty one labelled "en-US".
// Callers of get_bundle_in therefore get a valid reference, and lookups end at the key.
TEST_F(I18n, WithoutEnglishTheFallbackBundleIsEmpty) {
    const BundleMap none = bundles_of({});
    const ftl::Bundle& fallback = get_bundle_in(none, Locale::Fr);
    EXPECT_EQ(fallback.language(), "en-US");
    EXPECT_EQ(fallback.size(), 0u);
    EXPECT_EQ(&get_bundle_in(none, Locale::EnUs), &fallback);
    set_locale(Locale::Fr);
    EXPECT_EQ(lookup_in(none, "greeting", {}), "greeting");

    // Only a French catalogue: its own keys, and the key itself for the rest.
    const BundleMap french = bundles_of({{Locale::Fr, "greeting = Bonjour\n"}});
    EXPECT_EQ(lookup_in(french, "greeting", {}), "Bonjour");
    EXPECT_EQ(lookup_in(french, "only-english", {}), "only-english");
    // The addresses are compared across two different maps, so the empty bundle is one shared
    // object and not part of either map.
    EXPECT_EQ(&get_bundle_in(french, Locale::De), &fallback);
    // French is in the map but is not the current language, so its "greeting" is not used and the
    // key comes back.
    set_locale(Locale::EnUs);
    EXPECT_EQ(lookup_in(french, "greeting", {}), "greeting");
}

// Covers the case where the current language and the fallback are the same: a key missing from
// English goes straight to the key itself.
TEST_F(I18n, EnglishIsNotTriedTwice) {
    const BundleMap map = bundles_of({{Locale::EnUs, kEnglish}});
    set_locale(Locale::EnUs);
    EXPECT_EQ(lookup_in(map, "greeting", {}), "Hello");
    EXPECT_EQ(lookup_in(map, "nope", {}), "nope");
    set_locale(Locale::Ja);  // no Japanese catalogue: English (US) serves it
    EXPECT_EQ(lookup_in(map, "greeting", {}), "Hello");
}

TEST_F(I18n, TheCompiledInBundlesAreBuiltOnce) {
    const ftl::Bundle& a = get_bundle(Locale::EnUs);
    set_locale(Locale::EnGb);
    const ftl::Bundle& b = current_bundle();
    EXPECT_EQ(a.language(), "en-US");
    EXPECT_EQ(b.language(), "en-GB");
    // The same address after a change of language shows that the bundles are kept and not rebuilt
    // by set_locale.
    EXPECT_EQ(&get_bundle(Locale::EnUs), &a);
    // The count covers the whole process, so it stays 1 however many tests have looked up texts
    // before this one.
    EXPECT_EQ(init_bundles_call_count(), 1);
}

}  // namespace
