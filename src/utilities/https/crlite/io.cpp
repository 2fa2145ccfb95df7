// Whole-file reads and writes with the operating system's error, and SHA-256 text.
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "utilities/https/crlite/crlite_io.h"

namespace vrn_utilities::https::crlite {

namespace fs = std::filesystem;

vrn::Result<std::vector<std::uint8_t>> read_whole_file(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return vrn::fail(vrn::os_error(errno));
    // Read straight into a buffer of the expected size; a file that grows meanwhile is read on
    // to its end.
    std::error_code ec;
    const auto expected = fs::file_size(path, ec);
    std::vector<std::uint8_t> out(ec ? 0 : static_cast<size_t>(expected) + 1);
    size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(std::max<size_t>(out.size() * 2, 1 << 16));
        const size_t got = std::fread(out.data() + used, 1, out.size() - used, f);
        used += got;
        if (got == 0) break;
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) return vrn::fail(vrn::os_error(err));
    out.resize(used);
    return out;
}

vrn::Status write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return vrn::fail(vrn::os_error(errno));
    const size_t put = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    int err = put == bytes.size() ? 0 : errno;
    if (std::fclose(f) != 0 && err == 0) err = errno;
    if (err != 0) return vrn::fail(vrn::os_error(err));
    return vrn::ok();
}

std::string sha256_hex_of(std::span<const std::uint8_t> bytes) {
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        vrn::fault("SHA-256 is unavailable");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace vrn_utilities::https::crlite
