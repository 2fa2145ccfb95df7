// Whole-file reads with the operating system's error, and SHA-256 text, for the CRLite
// module's files.
#include "platform/file/file.h"
#include "utilities/digest/digest.h"
#include "utilities/https/crlite/crlite_io.h"

namespace vrn_utilities::https::crlite {

vrn::Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
    return vrn::platform::read_whole_file_bytes(path);
}

std::string sha256_hex_of(std::span<const std::uint8_t> bytes) {
    return digest::sha256_hex(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vrn_utilities::https::crlite
