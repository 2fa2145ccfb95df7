// The program's own log calls. Each call names its target (the module path, such as
// "vrn_installer::workflow"); the message is formatted only when some layer wants the
// event. Until logging is set up, events are discarded.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace vrn::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Appended to every own message, followed by the call site's column; the line formatter
// moves the column behind the line number and drops the marker.
inline constexpr std::string_view kColumnMarker = "d13420ff-b2d7-4e52-a390-7a0d6159e8d6";

// True when any installed layer would write an event of this level and target.
bool enabled(Level level, std::string_view target) noexcept;

// Sends one record of the program's own log facade to the installed layers. `file` is the
// source path relative to the project root ("src/installer/workflow.cpp").
void write_own(Level level, std::string_view target, std::string_view file, std::uint32_t line,
               std::uint32_t column, std::string message) noexcept;

}  // namespace vrn::log

#define VRN_LOG(level, target, ...)                                         \
    do {                                                                    \
        if (::vrn::log::enabled((level), (target))) {                       \
            ::vrn::log::write_own((level), (target), __FILE__, __LINE__,    \
                                  std::source_location::current().column(), \
                                  ::fmt::format(__VA_ARGS__));              \
        }                                                                   \
    } while (0)

#define VRN_ERROR(target, ...) VRN_LOG(::vrn::log::Level::Error, target, __VA_ARGS__)
#define VRN_WARN(target, ...) VRN_LOG(::vrn::log::Level::Warn, target, __VA_ARGS__)
#define VRN_INFO(target, ...) VRN_LOG(::vrn::log::Level::Info, target, __VA_ARGS__)
#define VRN_DEBUG(target, ...) VRN_LOG(::vrn::log::Level::Debug, target, __VA_ARGS__)
#define VRN_TRACE(target, ...) VRN_LOG(::vrn::log::Level::Trace, target, __VA_ARGS__)
