// SHA-256 digest texts for naming and checking content, and the reader of an offline
// package's chunk store (Brotli-compressed chunk files named "{hash}.br", sharded as
// ab/cd/{hash}.br or flat). Nothing here keeps state or changes anything on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_installer::chunking {

// One chunk as loaded from the store (or fetched by a chunk task).
struct Chunk {
    std::string hash;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // decoded bytes
    std::optional<std::uint64_t> compressed_size;
    std::vector<std::uint8_t> data;
};

// SHA-256 as 64 lower-case hexadecimal digits.
std::string compute_sha256_hex(std::span<const std::uint8_t> bytes);
std::string compute_sha256_hex(std::string_view bytes);

// Streams the file through one 64 KiB buffer. Errors: "Failed to open file for hashing: {path}",
// "Failed to read file for hashing: {path}", each over the operating-system error.
vrn::Result<std::string> compute_file_sha256_hex(const std::filesystem::path& path);

// True when the file's digest text equals `expected` exactly; a file that cannot be read is
// false.
bool verify_file(const std::filesystem::path& path, std::string_view expected);

// The store file for `hash`: the sharded one when it exists, else the flat one when it exists,
// else the sharded one (whose read then fails). A hash without a two-plus-two character prefix
// has only the flat name.
std::filesystem::path chunk_store_path(std::string_view hash, const std::filesystem::path& store);

// Reads, decodes and checks one chunk. `max_length` is the chunk's length from the manifest: a
// stream that decodes to more is refused without decoding further. The file is streamed
// through the decoder and nothing after the end of the stream is read, so memory stays within
// the chunk's length whatever the file holds; `compressed_size` is the file's size. Errors:
// "Failed to read compressed chunk from: {path}" (cause: the OS error),
// "Failed to decompress chunk: {path}" (cause: "Invalid Data", an early end of the stream, or
// the length bound), "Chunk hash mismatch after decompression: expected {hash}, data hash is
// {computed}".
vrn::Result<Chunk> read_chunk_from_directory_compressed(std::string_view hash,
                                                        const std::filesystem::path& store,
                                                        std::uint64_t offset,
                                                        std::uint64_t max_length);

// Decodes one Brotli stream whose output may be at most `max_length` bytes; bytes after the end
// of the stream are ignored. The error is the decoder's own: "Invalid Data", "Unexpected end
// of Brotli stream", or "Chunk decodes to more than its expected {n} bytes".
vrn::Result<std::vector<std::uint8_t>> decode_brotli_bounded(std::span<const std::uint8_t> input,
                                                             std::uint64_t max_length);

}  // namespace vrn_installer::chunking
