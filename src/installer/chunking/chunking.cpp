#include "installer/chunking/chunking.h"

#include <brotli/decode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace vrn_installer::chunking {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHashBufferSize = 65536;
constexpr std::size_t kChunkReadBufferSize = 65536;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct BrotliFree {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

class Sha256 {
  public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
            vrn::fault("OpenSSL could not start a SHA-256 digest");
        }
    }
    void update(const void* data, std::size_t size) {
        if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) vrn::fault("SHA-256 update failed");
    }
    std::string finish_hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &len) != 1)
            vrn::fault("SHA-256 final failed");
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out(static_cast<std::size_t>(len) * 2, '0');
        for (unsigned int i = 0; i < len; ++i) {
            out[2 * i] = kHex[digest[i] >> 4];
            out[2 * i + 1] = kHex[digest[i] & 15];
        }
        return out;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
};

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The sharded name needs whole characters in hash[0..2] and hash[2..4].
bool has_shard_prefix(std::string_view hash) {
    if (hash.size() < 4) return false;
    if (is_continuation_byte(hash[0]) || is_continuation_byte(hash[2])) return false;
    return hash.size() == 4 || !is_continuation_byte(hash[4]);
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// One Brotli stream fed piece by piece, its output never allowed past `max_length` + 1 bytes
// (reaching that one byte more is enough to refuse the chunk).
class BoundedBrotliDecoder {
  public:
    explicit BoundedBrotliDecoder(std::uint64_t max_length)
        : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)),
          max_length_(max_length),
          hard_cap_(max_length == UINT64_MAX ? UINT64_MAX : max_length + 1) {
        if (!state_) vrn::fault("Brotli decoder could not be created");
    }

    // Feeds the next input bytes; true once the stream has ended (what follows is ignored).
    vrn::Result<bool> feed(std::span<const std::uint8_t> input) {
        std::size_t avail_in = input.size();
        const std::uint8_t* next_in = input.data();
        while (true) {
            if (used_ == out_.size()) {
                const std::uint64_t grown = std::min(
                    std::max<std::uint64_t>(std::uint64_t{out_.size()} * 2, 65536), hard_cap_);
                if (grown <= used_) return too_long();
                out_.resize(static_cast<std::size_t>(grown));
            }
            std::size_t avail_out = out_.size() - used_;
            std::uint8_t* next_out = out_.data() + used_;
            const BrotliDecoderResult r = BrotliDecoderDecompressStream(
                state_.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
            used_ = static_cast<std::size_t>(next_out - out_.data());
            if (used_ > max_length_) return too_long();
            switch (r) {
                case BROTLI_DECODER_RESULT_SUCCESS:
                    return true;
                case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                    continue;
                case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                    return false;
                case BROTLI_DECODER_RESULT_ERROR:
                    break;
            }
            return vrn::fail("Invalid Data", vrn::ErrorKind::InvalidData);
        }
    }

    // The decoded bytes; call once the stream has ended.
    std::vector<std::uint8_t> take() {
        out_.resize(used_);
        return std::move(out_);
    }

  private:
    vrn::Error too_long() const {
        return vrn::Error(
            fmt::format("Chunk decodes to more than its expected {} bytes", max_length_));
    }

    std::unique_ptr<BrotliDecoderState, BrotliFree> state_;
    std::uint64_t max_length_;
    std::uint64_t hard_cap_;
    std::vector<std::uint8_t> out_;
    std::size_t used_ = 0;
};

vrn::Error unexpected_end() {
    return vrn::Error("Unexpected end of Brotli stream", vrn::ErrorKind::UnexpectedEof);
}

}  // namespace

std::string compute_sha256_hex(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.finish_hex();
}

std::string compute_sha256_hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.finish_hex();
}

vrn::Result<std::string> compute_file_sha256_hex(const fs::path& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return vrn::fail(
            vrn::os_error(errno).context("Failed to open file for hashing: {}", path.string()));
    // Our own buffer is the only one: stdio buffering would copy every byte once more.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(kHashBufferSize);
    Sha256 sha;
    while (true) {
        const std::size_t n = std::fread(buf.get(), 1, kHashBufferSize, f.get());
        if (n > 0) sha.update(buf.get(), n);
        if (n < kHashBufferSize) {
            if (std::ferror(f.get())) {
                return vrn::fail(vrn::os_error(errno).context("Failed to read file for hashing: {}",
                                                              path.string()));
            }
            if (std::feof(f.get())) break;
        }
    }
    return sha.finish_hex();
}

bool verify_file(const fs::path& path, std::string_view expected) {
    auto digest = compute_file_sha256_hex(path);
    return digest && *digest == expected;
}

fs::path chunk_store_path(std::string_view hash, const fs::path& store) {
    const std::string name = std::string(hash) + ".br";
    const fs::path flat = store / name;
    if (!has_shard_prefix(hash)) return flat;
    const fs::path sharded =
        store / std::string(hash.substr(0, 2)) / std::string(hash.substr(2, 2)) / name;
    if (entry_exists(sharded)) return sharded;
    if (entry_exists(flat)) return flat;
    return sharded;
}

vrn::Result<std::vector<std::uint8_t>> decode_brotli_bounded(std::span<const std::uint8_t> input,
                                                             std::uint64_t max_length) {
    BoundedBrotliDecoder decoder(max_length);
    VRN_TRY(const bool ended, decoder.feed(input));
    if (!ended) return vrn::fail(unexpected_end());
    return decoder.take();
}

vrn::Result<Chunk> read_chunk_from_directory_compressed(std::string_view hash,
                                                        const fs::path& store, std::uint64_t offset,
                                                        std::uint64_t max_length) {
    const fs::path path = chunk_store_path(hash, store);
    const auto read_error = [&](int err) {
        return vrn::fail(vrn::os_error(err).context("Failed to read compressed chunk from: {}",
                                                    path.string()));
    };
    const auto decode_error = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context("Failed to decompress chunk: {}", path.string()));
    };
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return read_error(errno);
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    BoundedBrotliDecoder decoder(max_length);
    std::array<std::uint8_t, kChunkReadBufferSize> buf;
    std::uint64_t consumed = 0;
    bool ended = false;
    while (!ended) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n == 0 && std::ferror(f.get())) return read_error(errno);
        consumed += n;
        auto fed = decoder.feed(std::span(buf.data(), n));
        if (!fed) return decode_error(std::move(fed.error()));
        ended = *fed;
        if (!ended && n == 0) return decode_error(unexpected_end());
    }
    // The stream may be followed by bytes it does not use; the size counts the whole file.
    std::error_code ec;
    const std::uintmax_t file_size = fs::file_size(path, ec);
    std::vector<std::uint8_t> data = decoder.take();
    std::string computed = compute_sha256_hex(data);
    if (computed != hash) {
        return vrn::failf("Chunk hash mismatch after decompression: expected {}, data hash is {}",
                          hash, computed);
    }
    Chunk chunk;
    chunk.hash = std::string(hash);
    chunk.offset = offset;
    chunk.length = data.size();
    chunk.compressed_size = ec ? consumed : std::uint64_t{file_size};
    chunk.data = std::move(data);
    return chunk;
}

}  // namespace vrn_installer::chunking
