/*
 * Looks up paths in a small table of embedded files. One leading slash is ignored but two are not,
 * folder names do not match, and an empty file is told apart from a missing one.
 */
#include "utilities/embedded/embedded.h"

#include <gtest/gtest.h>

namespace e = vrn_utilities::embedded;

namespace {

// The explicit length 3 keeps the bytes after the NUL.
constexpr e::EmbeddedFile kFiles[] = {
    {"fonts/a.ttf", "AAAA"},
    {"fonts/cjk/b.otf", std::string_view("B\0B", 3)},
    {"top.txt", ""},
};

TEST(EmbeddedAsset, Lookup) {
    const struct {
        const char* path;
        std::optional<std::string> bytes;
    } cases[] = {
        {"fonts/a.ttf", "AAAA"},
        {"/fonts/a.ttf", "AAAA"},
        {"fonts/cjk/b.otf", std::string("B\0B", 3)},
        {"top.txt", ""},
        {"fonts", std::nullopt},
        {"fonts/", std::nullopt},
        {"/fonts/cjk", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"//fonts/a.ttf", std::nullopt},
        {"missing.txt", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(e::get_embedded_asset(kFiles, c.path), c.bytes) << c.path;
}

}  // namespace
