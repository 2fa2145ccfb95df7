#include "licenses/licenses.h"

#include <string_view>

#include "utilities/strings/strings.h"

// Generated at build time from resources/licenses/AGPL-3.0-only.txt.
extern const unsigned char vrn_agpl3_license_text[];
extern const unsigned long vrn_agpl3_license_text_size;

namespace vrn_licenses {
namespace {

constexpr std::string_view kPreamble =
    "Selvane\n"
    "\n"
    "The Selvane software suite, this installer included, is free software: it is licensed "
    "under the GNU Affero General Public License, version 3, whose full text follows below. "
    "You may use, study, share and change it under the terms of that licence. It comes with "
    "no warranty, to the extent permitted by law.\n"
    "\n";

}  // namespace

std::string get_license_text() {
    const std::string_view licence(reinterpret_cast<const char*>(vrn_agpl3_license_text),
                                   vrn_agpl3_license_text_size);
    return vrn_utilities::strings::utf8_lossy(std::string(kPreamble) + std::string(licence));
}

// The notices that the licence's "How to Apply These Terms" section asks a program to carry,
// as they stand there without the indent, with one space after each full stop and the
// licences' address in its https form.
std::string get_license_boilerplate_line1() {
    return "This program is free software: you can redistribute it and/or modify it under the "
           "terms of the GNU Affero General Public License as published by the Free Software "
           "Foundation, either version 3 of the License, or (at your option) any later version.";
}

std::string get_license_boilerplate_line2() {
    return "This program is distributed in the hope that it will be useful, but WITHOUT ANY "
           "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
           "PARTICULAR PURPOSE. See the GNU Affero General Public License for more details.";
}

std::string get_license_boilerplate_line3() {
    return "You should have received a copy of the GNU Affero General Public License along with "
           "this program. If not, see <https://www.gnu.org/licenses/>.";
}

}  // namespace vrn_licenses
