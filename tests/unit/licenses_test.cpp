/*
 * Checks the licence texts built into the program against the licence file in the source tree. The
 * full text must be a preamble followed by that file unchanged, and each of the three notice
 * paragraphs must occur in the file once its spacing and link style are normalised.
 */
#include "licenses/licenses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The path is fixed when the test is compiled. A file that cannot be opened gives an empty string.
std::string read_resource() {
    std::ifstream in(VRN_SOURCE_DIR "/resources/licenses/AGPL-3.0-only.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Licenses, PreambleThenTheWholeLicence) {
    const std::string text = vrn_licenses::get_license_text();
    const std::string licence = read_resource();
    // Stops here if the resource was not read, since an empty licence would match the end of any
    // text. The next check keeps the subtraction below from wrapping around.
    ASSERT_GT(licence.size(), 30000u);
    ASSERT_GT(text.size(), licence.size());
    EXPECT_TRUE(text.starts_with("Selvane\n\nThe Selvane software suite"));
    EXPECT_EQ(text.substr(text.size() - licence.size()), licence);
    const std::string preamble = text.substr(0, text.size() - licence.size());
    EXPECT_NE(preamble.find("GNU Affero General Public License, version 3"), std::string::npos);
    EXPECT_TRUE(preamble.ends_with(".\n\n"));
}

// The licence's "How to Apply" section with its paragraph indent removed, the two spaces after
// a full stop made one, and the licences' address in its https form.
std::string normalised(std::string text) {
    // Each pass removes one space and searches again from the start, so longer runs also shrink to
    // one.
    for (std::size_t at; (at = text.find(".  ")) != std::string::npos;) text.erase(at + 1, 1);
    for (std::size_t at; (at = text.find("<http://")) != std::string::npos;)
        text.insert(at + 5, "s");
    return text;
}

TEST(Licenses, NoticeParagraphsAreTheLicencesOwn) {
    const std::string licence = normalised(read_resource());
    const std::string paragraphs[] = {vrn_licenses::get_license_boilerplate_line1(),
                                      vrn_licenses::get_license_boilerplate_line2(),
                                      vrn_licenses::get_license_boilerplate_line3()};
    EXPECT_TRUE(paragraphs[0].starts_with("This program is free software: "));
    EXPECT_TRUE(paragraphs[1].starts_with("This program is distributed in the hope "));
    EXPECT_TRUE(paragraphs[2].starts_with("You should have received a copy "));
    EXPECT_TRUE(paragraphs[2].ends_with(" If not, see <https://www.gnu.org/licenses/>."));
    const std::size_t sizes[] = {246, 239, 142};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paragraphs[i].size(), sizes[i]) << paragraphs[i];
        EXPECT_EQ(paragraphs[i].find("  "), std::string::npos) << paragraphs[i];
        // Each stands in the licence's "How to Apply" section as a paragraph of its own.
        EXPECT_NE(licence.find("\n\n     " + paragraphs[i] + "\n\n"), std::string::npos)
            << paragraphs[i];
    }
}

}  // namespace
