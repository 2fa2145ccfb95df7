/*
 * Parses comma-separated filter text into directives and decides whether an event's level and
 * target pass. Both parsers split the text with for_each_item and hand the items to
 * parse_directive; the strict one stops at the first error, the lenient one drops bad items. The
 * constructor orders the targeted directives once, so enabled can take the first that covers the
 * target and otherwise fall back to the bare level.
 */
#include "utilities/logging/filter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vrn_utilities::logging {
namespace {

constexpr std::array<std::pair<std::string_view, Level>, 5> kLevelNames{{
    {"trace", Level::Trace},
    {"debug", Level::Debug},
    {"info", Level::Info},
    {"warn", Level::Warn},
    {"error", Level::Error},
}};

// Only `a` is folded, so `b` must already be lower case, as the names in kLevelNames are.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

std::optional<Level> parse_level(std::string_view text) {
    for (const auto& [name, level] : kLevelNames) {
        if (equals_ignoring_ascii_case(text, name)) return level;
    }
    return std::nullopt;
}

bool is_module_path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-';
}

bool is_module_path(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_module_path_char);
}

}  // namespace

vrn::Result<Directive> parse_directive(std::string_view item) {
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
        // Levels are tried first, so "INFO" is a bare level and never a module path, while
        // "vrn_utilities" alone admits that module up to Trace.
        if (auto level = parse_level(item)) return Directive{std::nullopt, *level};
        if (is_module_path(item)) return Directive{std::string(item), Level::Trace};
        return vrn::failf("invalid filter directive \"{}\": expected a level or a module path",
                          item);
    }
    // Splitting at the first '=' leaves a second one in the level text, so "a=b=info" fails on
    // level "b=info"; "=info" fails on its empty target.
    const std::string_view target = item.substr(0, eq);
    const std::string_view level_text = item.substr(eq + 1);
    if (!is_module_path(target)) {
        return vrn::failf("invalid filter directive \"{}\": \"{}\" is not a module path", item,
                          target);
    }
    auto level = parse_level(level_text);
    if (!level) {
        return vrn::failf(
            "invalid filter directive \"{}\": level \"{}\" is not one of \"trace\", \"debug\", "
            "\"info\", \"warn\", \"error\"",
            item, level_text);
    }
    return Directive{std::string(target), *level};
}

namespace {

template <typename OnItem>
void for_each_item(std::string_view text, OnItem&& on_item) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(start, end - start);
        // Empty items never reach the callback, so "a,,b," yields just "a" and "b".
        if (!item.empty() && !on_item(item)) return;
        start = end + 1;
    }
}

// A directive's module path covers the module itself and the modules inside it: "vrn_utilities"
// covers "vrn_utilities::https" but not "vrn_utilities2".
bool covers(std::string_view directive_path, std::string_view target) {
    if (!target.starts_with(directive_path)) return false;
    const std::string_view rest = target.substr(directive_path.size());
    return rest.empty() || rest.starts_with("::");
}

}  // namespace

vrn::Result<Filter> Filter::parse_strict(std::string_view text) {
    std::vector<Directive> directives;
    std::optional<vrn::Error> error;
    for_each_item(text, [&](std::string_view item) {
        auto d = parse_directive(item);
        if (!d) {
            error = std::move(d.error());
            return false;
        }
        directives.push_back(std::move(*d));
        return true;
    });
    if (error) return vrn::fail(std::move(*error));
    return Filter(std::move(directives));
}

Filter Filter::parse_lenient(std::string_view text) {
    std::vector<Directive> directives;
    for_each_item(text, [&](std::string_view item) {
        if (auto d = parse_directive(item)) directives.push_back(std::move(*d));
        return true;
    });
    return Filter(std::move(directives));
}

Filter::Filter(std::vector<Directive> directives) : directives_(std::move(directives)) {
    // by_target_ holds indexes into directives_, so that vector must keep its order from here on.
    for (size_t i = 0; i < directives_.size(); ++i) {
        const Directive& d = directives_[i];
        if (d.target) {
            by_target_.push_back(i);
        } else {
            global_ = d.level;  // a later bare level replaces an earlier one
        }
        if (!max_level_ || d.level > *max_level_) max_level_ = d.level;
    }
    // Longest target first; among equal targets the later directive first, so it wins.
    std::sort(by_target_.begin(), by_target_.end(), [this](size_t a, size_t b) {
        // For "a=info,a::b=debug,a=warn" the index order becomes 1, 2, 0. std::sort is not stable,
        // so the indexes themselves must break ties.
        const size_t la = directives_[a].target->size();
        const size_t lb = directives_[b].target->size();
        return la != lb ? la > lb : a > b;
    });
}

bool Filter::enabled(Level level, std::string_view target) const noexcept {
    // max_level_ is the highest level among the directives, so this turns away what none could
    // admit before targets are scanned; while it is unset, nothing passes.
    if (!max_level_ || level > *max_level_) return false;
    for (size_t i : by_target_) {
        const Directive& d = directives_[i];
        // The first covering directive is final, even when it refuses: with "info,vrn=error" a
        // Warn event from vrn::x is turned away though the bare level would admit it.
        if (covers(*d.target, target)) return level <= d.level;
    }
    return global_ && level <= *global_;
}

}  // namespace vrn_utilities::logging
