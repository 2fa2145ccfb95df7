// Per-module level filters written as directive text: comma-separated items, each a bare
// level ("warn"), a module path and a level ("vrn_installer::workflow=debug") or a bare module
// path (that module at trace). Empty items are skipped. An event passes when its level is at
// or above the level of the most specific (longest) directive whose module path is the
// event's target or a parent module of it ("vrn_installer" covers "vrn_installer::workflow",
// not "vrn_installer2"); with no such directive, only the bare level applies, and without one
// nothing passes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "utilities/logging/log.h"

namespace vrn_utilities::logging {

using vrn::log::Level;

struct Directive {
    std::optional<std::string> target;  // none: the bare level for every module
    Level level;
    bool operator==(const Directive&) const = default;
};

// Parses one item; the error says what is wrong with it.
vrn::Result<Directive> parse_directive(std::string_view item);

class Filter {
  public:
    // Fails on the first invalid item.
    static vrn::Result<Filter> parse_strict(std::string_view text);
    // Skips invalid items.
    static Filter parse_lenient(std::string_view text);

    bool enabled(Level level, std::string_view target) const noexcept;
    const std::vector<Directive>& directives() const { return directives_; }

  private:
    explicit Filter(std::vector<Directive> directives);

    std::vector<Directive> directives_;  // as written
    std::vector<size_t> by_target_;  // indices of targeted ones: longest target first, later first
    std::optional<Level> global_;
    std::optional<Level> max_level_;  // the most verbose level any directive lets through
};

}  // namespace vrn_utilities::logging
