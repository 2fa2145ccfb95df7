// Private to the HTTPS module: the pooled client's state and one GET attempt on it.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "utilities/https/https.h"

namespace vrn_utilities::https::detail {

struct AttemptRequest {
    std::string url;
    // The attempt's request time-out (what is left of the GET's budget), if any.
    std::optional<Duration> request_timeout;
    // When the GET's budget ends; a time-out at or after it is the budget's.
    std::optional<MonotonicInstant> budget_deadline;
    const HeaderMap* headers = nullptr;
    const runtime::StopFlag* stop = nullptr;
};

// What one attempt produced. `error` without `response_started`: the attempt failed before a
// final status and headers arrived. `error` with it: the body failed afterwards.
struct AttemptOutcome {
    bool response_started = false;
    std::uint16_t status = 0;
    HeaderMap headers;
    Bytes body;
    std::optional<TransportError> error;
};

// Sends one GET on the client's shared connections and reads the whole response.
AttemptOutcome perform_attempt(const Client& client, const AttemptRequest& request);

// Refuses header names and values that would change the request's framing.
vrn::Status validate_request_headers(const HeaderMap& headers);

}  // namespace vrn_utilities::https::detail
