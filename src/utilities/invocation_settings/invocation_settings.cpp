/*
 * Turns the raw argument list into one settings value and shares it process-wide behind a
 * reader-writer lock. The scan matches exact spellings from left to right, ignores arguments it
 * does not know and gives up at the first error. The result is built in a local value, so other
 * threads see either the previous settings or the complete new ones. Readers receive copies, so a
 * value already fetched does not change when another is stored.
 */
#include "utilities/invocation_settings/invocation_settings.h"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace vrn_utilities::invocation_settings {
namespace {

constexpr std::string_view kRecoverGraph = "--recover-graph";
constexpr std::string_view kRetryOnHostError = "--retry-on-host-error";
constexpr std::string_view kUseSystem = "--use-system-tls-validator";
constexpr std::string_view kUseBundled = "--use-bundled-tls-validator";
constexpr std::string_view kSkipCrlite = "--insecure-skip-crlite-check";

// The lock guards value; set_settings takes it exclusively and get_settings takes it shared.
struct Slot {
    std::shared_mutex lock;
    InvocationSettings value;
};

// Never destroyed: threads that are never stopped (the background executor, the log writer)
// may still read the settings while the process exits.
Slot& slot() {
    static Slot* s = new Slot();
    return *s;
}

// An unsigned decimal number: an optional leading "+", then one or more digits and nothing
// else. Any other character makes the text no number, however many digits came before it;
// only a text of digits alone can be too large.
vrn::Result<std::uint64_t> parse_u64(std::string_view text) {
    if (text.empty())
        return vrn::fail("cannot parse integer from empty string", vrn::ErrorKind::InvalidInput);
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return vrn::fail("invalid digit found in string", vrn::ErrorKind::InvalidInput);
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With value at
        // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and passes; a 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            return vrn::fail("number too large to fit in target type",
                             vrn::ErrorKind::InvalidInput);
        }
        value = value * 10 + d;
    }
    return value;
}

vrn::Status read_retry_value(std::string_view value, InvocationSettings& out) {
    auto n = parse_u64(value);
    if (!n) {
        return vrn::fail(std::move(n.error()).context(
            "Invalid number for " + std::string(kRetryOnHostError) + ": " + std::string(value)));
    }
    // Written only after a successful parse; when the flag is repeated, the last value wins.
    out.retry_on_host_error = *n;
    return vrn::ok();
}

vrn::Error conflict_error() {
    return vrn::Error("Conflicting TLS validator flags: " + std::string(kUseBundled) + " and " +
                          std::string(kUseSystem),
                      vrn::ErrorKind::InvalidInput);
}

}  // namespace

vrn::Result<InvocationSettings> InvocationSettings::from_command_line_args(
    const std::vector<std::string>& args) {
    InvocationSettings out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kRecoverGraph) {
            out.recover_graph = true;
        } else if (arg == kRetryOnHostError) {
            if (i + 1 >= args.size()) {
                return vrn::fail("Missing value for " + std::string(kRetryOnHostError),
                                 vrn::ErrorKind::InvalidInput);
            }
            // The next argument is taken as the value whatever it looks like, so a flag in that
            // place fails as an invalid number instead of being scanned as a flag.
            ++i;
            VRN_TRY_VOID(read_retry_value(args[i], out));
        } else if (arg == kUseSystem) {
            // An unset choice equals neither validator, so only the opposite flag conflicts;
            // repeating the same one is harmless.
            if (out.tls_validator == TlsValidator::Bundled) return vrn::fail(conflict_error());
            out.tls_validator = TlsValidator::System;
        } else if (arg == kUseBundled) {
            if (out.tls_validator == TlsValidator::System) return vrn::fail(conflict_error());
            out.tls_validator = TlsValidator::Bundled;
        } else if (arg == kSkipCrlite) {
            out.insecure_skip_crlite_check = true;
        } else if (arg.starts_with(kRetryOnHostError) && arg.size() > kRetryOnHostError.size() &&
                   arg[kRetryOnHostError.size()] == '=') {
            // Handles the joined form: "--retry-on-host-error=5" passes "5" on, and nothing after
            // the "=" is an error. A longer name such as "--retry-on-host-errors" lacks the "=" at
            // that position and is ignored.
            VRN_TRY_VOID(read_retry_value(arg.substr(kRetryOnHostError.size() + 1), out));
        }
    }
    return out;
}

void set_settings(InvocationSettings settings) {
    Slot& s = slot();
    std::unique_lock lock(s.lock);
    s.value = settings;
}

InvocationSettings get_settings() {
    Slot& s = slot();
    // Held until the return value has been copied, so a concurrent store cannot be seen half done.
    std::shared_lock lock(s.lock);
    return s.value;
}

vrn::Result<InvocationSettings> apply_command_line_args(const std::vector<std::string>& args) {
    VRN_TRY(InvocationSettings settings, InvocationSettings::from_command_line_args(args));
    set_settings(settings);
    return settings;
}

}  // namespace vrn_utilities::invocation_settings
