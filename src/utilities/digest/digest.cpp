#include "utilities/digest/digest.h"

#include <openssl/evp.h>

#include <vector>

#include "platform/file/file.h"

namespace vrn_utilities::digest {

namespace {

constexpr std::size_t kReadBufferSize = 65536;

}  // namespace

struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};

    void start() {
        // A failed EVP_MD_CTX_new leaves md null and is caught here too.
        if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1)
            vrn::fault("OpenSSL could not start a SHA-256 digest");
    }
};

Sha256::Sha256() : ctx_(std::make_unique<Context>()) { ctx_->start(); }
// A moved-from object has no context: it may only be destroyed or assigned to.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
// Defaulted here because unique_ptr cannot delete Context while its type is incomplete, as it is
// in the header.
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (EVP_DigestUpdate(ctx_->md.get(), data, size) != 1) vrn::fault("SHA-256 update failed");
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_->md.get(), out.data(), &len) != 1 || len != out.size())
        vrn::fault("SHA-256 final failed");
    // A finalised context takes no more data until it is initialised again.
    ctx_->start();
    return out;
}

std::string Sha256::finish_hex() { return to_hex(finish()); }

std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: 0xa7 becomes "a7".
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return out;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 ||
        len != out.size())
        vrn::fault("SHA-256 digest failed");
    return out;
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

vrn::Result<std::string> sha256_hex_of_reader(const Reader& read) {
    Sha256 h;
    std::vector<char> buf(kReadBufferSize);
    for (;;) {
        VRN_TRY(const std::size_t n, read(buf.data(), buf.size()));
        if (n == 0) return h.finish_hex();
        // A short read is not the end; only the n bytes delivered are hashed, not the whole
        // buffer.
        h.update(buf.data(), n);
    }
}

vrn::Result<std::string> sha256_hex_of_file(const std::filesystem::path& path) {
    VRN_TRY(vrn::platform::File file, vrn::platform::open_for_read(path));
    // Capturing by reference works because the reader is used up before this function returns.
    return sha256_hex_of_reader([&file](char* buffer, std::size_t size) {
        return vrn::platform::read_some(file, buffer, size);
    });
}

}  // namespace vrn_utilities::digest
