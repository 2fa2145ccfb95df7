// The compact serialisation of IPC payloads: no framing and no type tags, so reader and writer
// must agree on the shape. An unsigned integer is a LEB128 varint (seven bits a byte, least
// significant group first, the top bit set on every byte but the last; at most 19 bytes for 128
// bits and 10 for 64); a byte sequence is its length as a varint, then the bytes; an optional
// value is the byte 0 when absent or 1 followed by the value; a pair is its members in order.
//
// Overlong varints (trailing zero groups) within the byte limit are read like the short form;
// a varint that is cut off, longer than the limit, or carries bits beyond the width is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::ipc::payload {

__extension__ typedef unsigned __int128 u128;

// Reads values from the start of a payload; whatever follows the last value read is ignored.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Errors: "Payload ended inside a varint", "Varint is longer than {n} bytes", "Varint does
    // not fit in {bits} bits".
    vrn::Result<u128> read_u128();
    vrn::Result<std::uint64_t> read_u64();
    // Also "Payload ended inside a byte sequence of {n} bytes".
    vrn::Result<std::vector<std::uint8_t>> read_bytes();
    // The tag of an optional value: true when a value follows. Errors: "Payload ended before an
    // option tag", "Invalid option tag {byte}".
    vrn::Result<bool> read_option_tag();

    std::size_t position() const { return position_; }

  private:
    template <typename T, int kBits>
    vrn::Result<T> read_varint();

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class Writer {
  public:
    void write_u128(u128 value);
    void write_u64(std::uint64_t value);
    void write_bytes(std::span<const std::uint8_t> bytes);
    void write_option_tag(bool present) { out_.push_back(present ? 1 : 0); }

    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    std::vector<std::uint8_t> out_;
};

}  // namespace vrn_utilities::ipc::payload
