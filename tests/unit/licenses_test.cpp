#include "licenses/licenses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string read_resource() {
    std::ifstream in(VRN_SOURCE_DIR "/resources/licenses/AGPL-3.0-only.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Licenses, PreambleThenTheWholeLicence) {
    const std::string text = vrn_licenses::get_license_text();
    const std::string licence = read_resource();
    ASSERT_GT(licence.size(), 30000u);
    ASSERT_GT(text.size(), licence.size());
    EXPECT_TRUE(text.starts_with("Selvane\n\nThe Selvane software suite"));
    EXPECT_EQ(text.substr(text.size() - licence.size()), licence);
    const std::string preamble = text.substr(0, text.size() - licence.size());
    EXPECT_NE(preamble.find("GNU Affero General Public License, version 3"), std::string::npos);
    EXPECT_TRUE(preamble.ends_with(".\n\n"));
}

TEST(Licenses, NoticeParagraphs) {
    const std::string l1 = vrn_licenses::get_license_boilerplate_line1();
    const std::string l2 = vrn_licenses::get_license_boilerplate_line2();
    const std::string l3 = vrn_licenses::get_license_boilerplate_line3();
    EXPECT_EQ(l1.size(), 246u);
    EXPECT_EQ(l2.size(), 239u);
    EXPECT_EQ(l3.size(), 142u);
    EXPECT_TRUE(l1.starts_with("This program is free software: "));
    EXPECT_TRUE(l2.ends_with("See the GNU Affero General Public License for more details."));
    EXPECT_EQ(l3,
              "You should have received a copy of the GNU Affero General Public License along "
              "with this program. If not, see <https://www.gnu.org/licenses/>.");
}

}  // namespace
