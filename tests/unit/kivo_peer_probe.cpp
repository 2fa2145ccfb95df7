// For the python3 peer check: reads one input a line as hex digits and prints, per line, the
// strict utf_8e_128 decode of its start ("value length" in hex and decimal, or "-"), a "|",
// and the values of the lenient decoder walking the whole input, comma-separated, in hex.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "formats/kivo/codec.h"

namespace codec = vrn_formats::kivo::codec;

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string out;
    std::vector<std::uint8_t> bytes;
    char buf[64];
    while (std::getline(std::cin, line)) {
        bytes.clear();
        for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
        if (const auto d = codec::decode_utf_8e_128_buf(bytes)) {
            std::snprintf(buf, sizeof buf, "%llx %zu", static_cast<unsigned long long>(d->value),
                          d->length);
            out += buf;
        } else {
            out += '-';
        }
        out += '|';
        std::span<const std::uint8_t> rest(bytes);
        bool first = true;
        while (const auto d = codec::decode_utf_8e_128(rest)) {
            std::snprintf(buf, sizeof buf, first ? "%llx" : ",%llx",
                          static_cast<unsigned long long>(d->value));
            out += buf;
            first = false;
            rest = rest.subspan(d->length);
        }
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
