// The per-run switches read from the raw command line (trust source, revocation check, host-
// error retries, graph recovery), stored once by the entry and read by any thread as copies.
// The scan is independent of the program's command-line parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::invocation_settings {

enum class TlsValidator : std::uint8_t {
    Bundled = 0,  // the root certificates compiled into the program
    System = 1,   // the operating system's certificate store
};

struct InvocationSettings {
    std::uint64_t retry_on_host_error = 3;
    // Absent: the settings key use_os_ca_certificates decides.
    std::optional<TlsValidator> tls_validator;
    bool insecure_skip_crlite_check = false;
    bool recover_graph = false;  // stored only

    // Scans the whole argument list (program path first, never scanned). Stores nothing.
    static vrn::Result<InvocationSettings> from_command_line_args(
        const std::vector<std::string>& args);

    bool operator==(const InvocationSettings&) const = default;
};

// Replaces the process-wide value.
void set_settings(InvocationSettings settings);
// A copy of the process-wide value; the defaults until something was stored.
InvocationSettings get_settings();
// from_command_line_args, then set_settings on success; stores nothing on error.
vrn::Result<InvocationSettings> apply_command_line_args(const std::vector<std::string>& args);

}  // namespace vrn_utilities::invocation_settings
