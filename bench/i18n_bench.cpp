// Two costs of the message lookup, each against a baseline measured in the same run:
// - t_args("selected-size", ...) against fmt::format of the same pattern with the isolation
//   marks (goal: at most 3x);
// - building the bundles of every compiled-in catalogue (init_bundles) against splitting the
//   same bytes into lines (goal: at most 20x).
#include <fmt/format.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"
#include "timing.h"

namespace {

namespace i18n = vrn_installer::i18n;
using vrn_bench::best_of;

// The baseline: the lines of a text as views into it, in a new list.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

}  // namespace

int main() {
    int status = 0;
    // Each repetition frees a few hundred kilobytes of bundles at once, which glibc would hand
    // back to the kernel and fault in again on the next build; a program builds them once. Keep
    // the pages, so both sides measure the work itself.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    // Lookup and formatting of one short message with two arguments.
    constexpr int kCalls = 1'000'000;
    const std::string selected = "1.2 GB (1.1 GiB)";
    const std::string total = "3.4 GB (3.2 GiB)";
    std::size_t sink = 0;
    const std::string ours_text =
        i18n::t_args("selected-size", {{"selected", selected}, {"total", total}});
    const std::string fmt_text =
        fmt::format("Selected: \u2068{}\u2069 (of \u2068{}\u2069 total)", selected, total);
    if (ours_text != fmt_text) {
        std::fprintf(stderr, "the two texts differ: %s / %s\n", ours_text.c_str(),
                     fmt_text.c_str());
        return 1;
    }
    const double ours = best_of(5, [&] {
        for (int i = 0; i < kCalls; ++i) {
            sink +=
                i18n::t_args("selected-size", {{"selected", selected}, {"total", total}}).size();
        }
    });
    const double base = best_of(5, [&] {
        for (int i = 0; i < kCalls; ++i) {
            sink +=
                fmt::format("Selected: \u2068{}\u2069 (of \u2068{}\u2069 total)", selected, total)
                    .size();
        }
    });
    const double lookup_ratio = ours / base;
    std::printf(
        "t_args(\"selected-size\"): %.0f ns a call, fmt::format %.0f ns, ratio %.2fx (goal <= "
        "3.00x)%s\n",
        ours / kCalls * 1e9, base / kCalls * 1e9, lookup_ratio,
        lookup_ratio <= 3.0 ? "" : "  ABOVE GOAL");
    if (lookup_ratio > 3.0) status = 1;

    // Building every bundle from the compiled-in catalogues.
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    for (const i18n::Locale l : i18n::Locale::ALL) {
        if (auto text = i18n::catalogue_text(l)) {
            bytes += text->size();
            texts.push_back(std::move(*text));
        }
    }
    constexpr int kBuilds = 200;
    const double build = best_of(5, [&] {
        for (int i = 0; i < kBuilds; ++i) {
            const i18n::BundleMap map = i18n::init_bundles();
            for (const auto& b : map) sink += b ? b->size() : 0;
        }
    });
    const double split = best_of(5, [&] {
        for (int i = 0; i < kBuilds; ++i) {
            for (const std::string& text : texts) sink += split_lines(text).size();
        }
    });
    const double build_ratio = build / split;
    std::printf(
        "building %zu bundles (%zu bytes): %.1f us, splitting into lines %.1f us, ratio %.2fx "
        "(goal <= 20.00x)%s\n",
        texts.size(), bytes, build / kBuilds * 1e6, split / kBuilds * 1e6, build_ratio,
        build_ratio <= 20.0 ? "" : "  ABOVE GOAL");
    if (build_ratio > 20.0) status = 1;
    return sink > 0 ? status : 1;
}
