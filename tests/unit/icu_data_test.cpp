// ICU's data is linked into the program: the window's line breaking and lower-casing find
// their rules (a build linked against ICU's empty data stub fails every such lookup).
#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>

#include <string>
#include <vector>

namespace {

TEST(IcuData, LineBreakRulesLoad) {
    const struct {
        std::u16string text;
        std::vector<int> breaks;
    } cases[] = {
        {u"one two", {4, 7}},
        {u"\u3053\u308c\u3089\u306e", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_LINE, "", c.text.data(),
                                       static_cast<int32_t>(c.text.size()), &status);
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        std::vector<int> breaks;
        for (int32_t p = ubrk_following(it, 0); p != UBRK_DONE; p = ubrk_next(it)) {
            breaks.push_back(p);
        }
        ubrk_close(it);
        EXPECT_EQ(breaks, c.breaks);
    }
}

TEST(IcuData, LowerCasingOfTheRootLocale) {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    const std::string text = "\xc4\xb0X";  // İX
    char out[16];
    const int32_t n = ucasemap_utf8ToLower(map, out, sizeof out, text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    ucasemap_close(map);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "i\xcc\x87x");
}

}  // namespace
