// Linked with the codec library whole, as the executable is, and naming none of its symbols:
// the start-up routines must still have registered the four methods before main.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "utilities/ipc/registry.h"

namespace {

namespace ipc = vrn_utilities::ipc::registry;

TEST(KivoRegistrations, AreInTheListOfAProgramLinkedWhole) {
    std::multiset<std::string> methods;
    for (const ipc::IpcRegistrationNode* n = ipc::first_ipc_registration(); n != nullptr;
         n = n->next) {
        ASSERT_NE(n->registration->handler, nullptr);
        if (n->registration->namespace_ == "formats") methods.emplace(n->registration->method);
    }
    EXPECT_EQ(methods, (std::multiset<std::string>{"kivo.decode", "kivo.decode_kivux",
                                                   "kivo.encode", "kivo.encode_kivux"}));
}

TEST(KivoRegistrations, HandlersAnswerThroughTheList) {
    for (const ipc::IpcMethodRegistration* r : ipc::ipc_registrations()) {
        if (r->namespace_ != "formats" || r->method != "kivo.encode") continue;
        const std::uint8_t request[] = {0x7F};
        auto result = r->handler(std::make_shared<ipc::IpcRequestContext>(),
                                 std::span<const std::uint8_t>(request));
        EXPECT_EQ(result.poll().value(), (std::vector<std::uint8_t>{0x01, 0x7F}));
        return;
    }
    FAIL() << "kivo.encode is not registered";
}

}  // namespace
