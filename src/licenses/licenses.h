// The licence texts compiled into the program: the project preamble followed by the GNU
// Affero General Public License version 3, and the licence's three notice paragraphs.
#pragma once

#include <string>

namespace vrn_licenses {

// The preamble, a blank line and the licence, as UTF-8 (invalid sequences replaced).
std::string get_license_text();
// The notice paragraphs, in order: free software under the licence; no warranty; where the
// licence is found.
std::string get_license_boilerplate_line1();
std::string get_license_boilerplate_line2();
std::string get_license_boilerplate_line3();

}  // namespace vrn_licenses
