// Prints how our lookup formats every message of every compiled-in catalogue, for the
// comparison with the reference implementation (check.mjs): per message without arguments,
// with all of them, and with each one left out. One line each:
//   <code> TAB <key> TAB <case> TAB <output as lower-case hex of its UTF-8 bytes>
// where <case> is "none", "all" or "without:<name>", and the value given for a variable
// <name> is "<" + name + ">é".
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"

namespace {

namespace i18n = vrn_installer::i18n;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void print(std::string_view code, std::string_view key, const std::string& which,
           const std::string& output) {
    std::printf("%.*s\t%.*s\t%s\t%s\n", static_cast<int>(code.size()), code.data(),
                static_cast<int>(key.size()), key.data(), which.c_str(), hex(output).c_str());
}

}  // namespace

int main() {
    for (const i18n::Locale locale : i18n::Locale::ALL) {
        std::optional<std::string> text = i18n::catalogue_text(locale);
        if (!text) continue;
        if (i18n::get_bundle(locale).language() != locale.code()) {
            std::fprintf(stderr, "%s: the catalogue did not load\n",
                         std::string(locale.code()).c_str());
            return 1;
        }
        // The message order and variables as our reader sees them.
        auto resource = i18n::ftl::parse_resource(*text);
        if (!resource) return 1;
        i18n::set_locale(locale);
        for (const i18n::ftl::Message& m : resource->messages()) {
            std::vector<std::string> names;
            for (const auto& e : m.value) {
                if (e.kind == i18n::ftl::Element::Kind::Variable &&
                    std::find(names.begin(), names.end(), std::string(e.text)) == names.end()) {
                    names.emplace_back(e.text);
                }
            }
            std::vector<std::string> values;
            for (const std::string& n : names) values.push_back("<" + n + ">\u00e9");
            std::vector<i18n::Arg> all;
            for (std::size_t i = 0; i < names.size(); ++i) all.push_back({names[i], values[i]});

            print(locale.code(), m.key, "none", i18n::t(m.key));
            print(locale.code(), m.key, "all", i18n::t_args(m.key, all));
            for (std::size_t left_out = 0; left_out < names.size(); ++left_out) {
                std::vector<i18n::Arg> some;
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (i != left_out) some.push_back(all[i]);
                }
                print(locale.code(), m.key, "without:" + names[left_out],
                      i18n::t_args(m.key, some));
            }
        }
    }
    return 0;
}
