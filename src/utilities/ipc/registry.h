// The process-wide list of IPC method registrations: handlers that libraries add from start-up
// routines before main runs, each under a namespace and a method name. The list is lock-free
// (a compare-and-swap push to the front), is never emptied, and can be walked at any time.
// Nothing here dispatches requests or parses payloads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::ipc::registry {

// What a handler may learn about the request beyond its payload. Carries nothing yet.
struct IpcRequestContext {};

using IpcPayload = std::vector<std::uint8_t>;
using IpcResult = vrn::Result<IpcPayload>;

// A handler's answer, computed when it is first polled: the work runs on the first poll only,
// and every poll hands back that one result. Owned and polled by one thread at a time.
class IpcDeferredResult {
  public:
    explicit IpcDeferredResult(std::function<IpcResult()> work) : work_(std::move(work)) {}

    const IpcResult& poll();
    bool is_ready() const { return result_.has_value(); }

  private:
    std::function<IpcResult()> work_;
    std::optional<IpcResult> result_;
};

// A handler takes a shared handle to the request context and the request payload; it may keep
// neither beyond the call (the payload is copied when the work needs it).
using IpcHandler = IpcDeferredResult (*)(std::shared_ptr<IpcRequestContext> context,
                                         std::span<const std::uint8_t> payload);

struct IpcMethodRegistration {
    std::string_view namespace_;
    std::string_view method;
    IpcHandler handler;
};

// One link of the list. Both live for the whole process (static objects); the list only ever
// points at them.
struct IpcRegistrationNode {
    const IpcMethodRegistration* registration;
    IpcRegistrationNode* next;
};

// Puts `node` at the front of the list; safe from any thread and from start-up routines. Each
// node is pushed once.
void push_ipc_registration(IpcRegistrationNode& node);

// The list's current front; walk it by `next` until null. Nodes seen once stay valid and keep
// their place: later pushes only add in front.
const IpcRegistrationNode* first_ipc_registration();

// Every registration in list order (the most recently pushed first).
std::vector<const IpcMethodRegistration*> ipc_registrations();

}  // namespace vrn_utilities::ipc::registry
