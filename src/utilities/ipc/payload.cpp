/*
 * Encodes values by appending to a growing buffer and decodes them by moving a position through a
 * borrowed span. The position only advances, and a failed read does not restore it, so a caller
 * cannot retry from the same place after an error. The span's bytes must outlive the reader, while
 * byte sequences are returned as copies.
 */
#include "utilities/ipc/payload.h"

namespace vrn_utilities::ipc::payload {
namespace {

// T must be unsigned so that the shift reaches zero. 300 is written as 0xAC 0x02.
template <typename T>
void write_varint(std::vector<std::uint8_t>& out, T value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

template <typename T, int kBits>
vrn::Result<T> Reader::read_varint() {
    constexpr int kMaxBytes = (kBits + 6) / 7;
    T value = 0;
    for (int i = 0; i < kMaxBytes; ++i) {
        if (position_ == bytes_.size()) return vrn::fail("Payload ended inside a varint");
        const std::uint8_t b = bytes_[position_++];
        const int shift = 7 * i;
        if (i == kMaxBytes - 1) {
            // For 64 bits the tenth byte has shift 63 and may hold only 0 or 1; for 128 bits the
            // nineteenth has shift 126 and may hold up to 3.
            if ((b & 0x80) != 0) return vrn::failf("Varint is longer than {} bytes", kMaxBytes);
            // The last byte holds only the bits that are left of the width.
            if ((b >> (kBits - shift)) != 0)
                return vrn::failf("Varint does not fit in {} bits", kBits);
        }
        value |= static_cast<T>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return value;
    }
    return value;  // not reached: the last byte either ends the varint or fails above
}

vrn::Result<u128> Reader::read_u128() { return read_varint<u128, 128>(); }

vrn::Result<std::uint64_t> Reader::read_u64() { return read_varint<std::uint64_t, 64>(); }

vrn::Result<std::vector<std::uint8_t>> Reader::read_bytes() {
    VRN_TRY(const std::uint64_t length, read_u64());
    // Compares with what remains, since adding an untrusted length to the position could wrap.
    if (length > bytes_.size() - position_) {
        return vrn::failf("Payload ended inside a byte sequence of {} bytes", length);
    }
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    position_ += static_cast<std::size_t>(length);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(length));
}

vrn::Result<bool> Reader::read_option_tag() {
    if (position_ == bytes_.size()) return vrn::fail("Payload ended before an option tag");
    const std::uint8_t tag = bytes_[position_++];
    if (tag > 1) return vrn::failf("Invalid option tag {}", tag);
    return tag == 1;
}

void Writer::write_u128(u128 value) { write_varint(out_, value); }

void Writer::write_u64(std::uint64_t value) { write_varint(out_, value); }

void Writer::write_bytes(std::span<const std::uint8_t> bytes) {
    write_u64(bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

}  // namespace vrn_utilities::ipc::payload
