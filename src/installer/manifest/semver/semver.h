// Semantic versions as Semantic Versioning 2.0.0 writes them: MAJOR.MINOR.PATCH with optional
// "-" pre-release and "+" build parts. Parsing is strict (no "v", no spaces, no leading zeros
// in numbers); printing gives the canonical text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn_installer::manifest::semver {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // dot-separated identifiers, empty when none
    std::string build;  // dot-separated identifiers, empty when none

    // "1.2.3", "1.2.3-rc.1+build.5".
    std::string to_string() const;
    bool operator==(const Version&) const = default;
};

// Errors describe the fault, such as "unexpected character 'v' while parsing major version
// number" or "empty identifier segment in pre-release identifier".
vrn::Result<Version> parse(std::string_view text);

}  // namespace vrn_installer::manifest::semver
