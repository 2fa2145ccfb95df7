// SHA-256, the one digest the installer uses: over bytes in memory, fed piece by piece, or
// streamed from a file or any reader, with the lower-case hexadecimal form manifests use.
// It does not compare digests or know which file should have which.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn_utilities::digest {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256. A failure inside the crypto library is a fault.
class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything fed so far; the object starts over afterwards.
    Sha256Digest finish();
    std::string finish_hex();

  private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};

// Lower-case hexadecimal, two digits a byte.
std::string to_hex(const std::uint8_t* bytes, std::size_t size);
inline std::string to_hex(const Sha256Digest& d) { return to_hex(d.data(), d.size()); }

Sha256Digest sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);

// Reads into the buffer and returns how many bytes it put there; 0 at the end.
using Reader = std::function<vrn::Result<std::size_t>(char* buffer, std::size_t size)>;

// The digest of everything `read` yields until it returns 0; its error passes through.
vrn::Result<std::string> sha256_hex_of_reader(const Reader& read);
// The digest of a whole file, read in 64 KiB pieces; errors are the open or read error.
vrn::Result<std::string> sha256_hex_of_file(const std::filesystem::path& path);

}  // namespace vrn_utilities::digest
