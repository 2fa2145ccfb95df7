// Private helpers shared by the CRLite module's source files: whole-file reads and
// SHA-256 text. Not part of the module's surface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::https::crlite {

// Errors are the operating-system error, without context.
vrn::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

// 64 lower-case hexadecimal digits.
std::string sha256_hex_of(std::span<const std::uint8_t> bytes);

}  // namespace vrn_utilities::https::crlite
