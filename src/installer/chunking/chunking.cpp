#include "installer/chunking/chunking.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/file/file.h"
#include "utilities/digest/digest.h"

namespace vrn_installer::chunking {

namespace fs = std::filesystem;
namespace digest = vrn_utilities::digest;
namespace platform = vrn::platform;

namespace {

constexpr std::size_t kChunkReadBufferSize = 65536;
// What a decoder reserves before the stream shows that it needs more: the chunk's whole length,
// unless that is beyond kMaxUpfrontOutput or beyond kMaxUpfrontExpansion times the compressed
// size (but at least kMinUpfrontOutput). Release chunks are about 1 MiB and compress a few
// times, so they decode into one buffer of their length; a wrong length in a manifest, or a
// tiny stream with a loose bound, does not make the decoder reserve and touch memory that
// the stream may never fill. Past the reservation the buffer doubles, up to the bound.
constexpr std::uint64_t kMaxUpfrontOutput = std::uint64_t{64} << 20;
constexpr std::uint64_t kMinUpfrontOutput = std::uint64_t{64} << 10;
constexpr std::uint64_t kMaxUpfrontExpansion = 64;

std::uint64_t upfront_output(std::uint64_t max_length, std::uint64_t compressed_size) {
    const std::uint64_t expanded = compressed_size > kMaxUpfrontOutput / kMaxUpfrontExpansion
                                       ? kMaxUpfrontOutput
                                       : compressed_size * kMaxUpfrontExpansion;
    return std::min({max_length, kMaxUpfrontOutput, std::max(expanded, kMinUpfrontOutput)});
}

struct BrotliFree {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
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

// One Brotli stream fed piece by piece into one buffer of the chunk's length, which the
// decoder fills in place (see upfront_output for when it grows). Its output never goes past
// `max_length`: once the buffer of that length is full, one byte of scratch space shows
// whether the stream has more.
class BoundedBrotliDecoder {
  public:
    BoundedBrotliDecoder(std::uint64_t max_length, std::uint64_t compressed_size)
        : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)), max_length_(max_length) {
        if (!state_) vrn::fault("Brotli decoder could not be created");
        out_.resize(static_cast<std::size_t>(upfront_output(max_length, compressed_size)));
    }

    // Feeds the next input bytes; true once the stream has ended (what follows is ignored).
    vrn::Result<bool> feed(std::span<const std::uint8_t> input) {
        std::size_t avail_in = input.size();
        const std::uint8_t* next_in = input.data();
        for (;;) {
            if (used_ == out_.size() && out_.size() < max_length_) {
                out_.resize(static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::uint64_t{out_.size()} * 2, max_length_)));
            }
            BrotliDecoderResult r;
            if (used_ < out_.size()) {
                std::size_t avail_out = out_.size() - used_;
                std::uint8_t* next_out = out_.data() + used_;
                r = BrotliDecoderDecompressStream(state_.get(), &avail_in, &next_in, &avail_out,
                                                  &next_out, nullptr);
                used_ = static_cast<std::size_t>(next_out - out_.data());
            } else {
                // The buffer holds `max_length` bytes: the stream may only end now.
                std::uint8_t scratch = 0;
                std::size_t avail_out = 1;
                std::uint8_t* next_out = &scratch;
                r = BrotliDecoderDecompressStream(state_.get(), &avail_in, &next_in, &avail_out,
                                                  &next_out, nullptr);
                if (avail_out == 0) return too_long();
            }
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
    std::vector<std::uint8_t> out_;
    std::size_t used_ = 0;
};

vrn::Error unexpected_end() {
    return vrn::Error("Unexpected end of Brotli stream", vrn::ErrorKind::UnexpectedEof);
}

}  // namespace

std::string compute_sha256_hex(std::span<const std::uint8_t> bytes) {
    return digest::sha256_hex(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string compute_sha256_hex(std::string_view bytes) { return digest::sha256_hex(bytes); }

vrn::Result<std::string> compute_file_sha256_hex(const fs::path& path) {
    auto file = platform::open_for_read(path);
    if (!file) {
        return vrn::fail(
            std::move(file.error()).context("Failed to open file for hashing: {}", path.string()));
    }
    auto hex = digest::sha256_hex_of_reader([&file](char* buffer, std::size_t size) {
        return platform::read_some(*file, buffer, size);
    });
    if (!hex) {
        return vrn::fail(
            std::move(hex.error()).context("Failed to read file for hashing: {}", path.string()));
    }
    return hex;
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
    BoundedBrotliDecoder decoder(max_length, input.size());
    VRN_TRY(const bool ended, decoder.feed(input));
    if (!ended) return vrn::fail(unexpected_end());
    return decoder.take();
}

vrn::Result<Chunk> read_chunk_from_directory_compressed(std::string_view hash,
                                                        const fs::path& store, std::uint64_t offset,
                                                        std::uint64_t max_length) {
    const fs::path path = chunk_store_path(hash, store);
    const auto read_error = [&](vrn::Error e) {
        return vrn::fail(
            std::move(e).context("Failed to read compressed chunk from: {}", path.string()));
    };
    const auto decode_error = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context("Failed to decompress chunk: {}", path.string()));
    };
    auto file = platform::open_for_read(path);
    if (!file) return read_error(std::move(file.error()));
    // The stream may be followed by bytes it does not use; the size counts the whole file.
    const auto file_size = platform::file_length(*file);
    BoundedBrotliDecoder decoder(max_length, file_size ? *file_size : 0);
    std::array<std::uint8_t, kChunkReadBufferSize> buf;
    std::uint64_t consumed = 0;
    bool ended = false;
    while (!ended) {
        auto n = platform::read_some(*file, buf.data(), buf.size());
        if (!n) return read_error(std::move(n.error()));
        consumed += *n;
        auto fed = decoder.feed(std::span(buf.data(), *n));
        if (!fed) return decode_error(std::move(fed.error()));
        ended = *fed;
        if (!ended && *n == 0) return decode_error(unexpected_end());
    }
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
    chunk.compressed_size = file_size ? *file_size : consumed;
    chunk.data = std::move(data);
    return chunk;
}

}  // namespace vrn_installer::chunking
