#include "utilities/ipc/registry.h"

#include <atomic>

namespace vrn_utilities::ipc::registry {
namespace {

// Constant-initialised, so start-up routines of any library may push before or after this
// translation unit's own initialisation.
constinit std::atomic<IpcRegistrationNode*> g_head{nullptr};

}  // namespace

const IpcResult& IpcDeferredResult::poll() {
    if (!result_) {
        result_.emplace(work_());
        work_ = nullptr;  // what the work captured is released with it
    }
    return *result_;
}

void push_ipc_registration(IpcRegistrationNode& node) {
    IpcRegistrationNode* head = g_head.load(std::memory_order_relaxed);
    do {
        node.next = head;
    } while (!g_head.compare_exchange_weak(head, &node, std::memory_order_release,
                                           std::memory_order_relaxed));
}

const IpcRegistrationNode* first_ipc_registration() {
    return g_head.load(std::memory_order_acquire);
}

std::vector<const IpcMethodRegistration*> ipc_registrations() {
    std::vector<const IpcMethodRegistration*> out;
    for (const IpcRegistrationNode* n = first_ipc_registration(); n != nullptr; n = n->next) {
        out.push_back(n->registration);
    }
    return out;
}

}  // namespace vrn_utilities::ipc::registry
