#include <pthread.h>

#include <cstddef>

#include "platform/thread_block/thread_block.h"

namespace vrn::platform {

ThreadStackRecord current_thread_stack_record() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return {nullptr, nullptr};
    void* low = nullptr;
    std::size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || low == nullptr) return {nullptr, nullptr};
    return {static_cast<char*>(low) + size, low};
}

}  // namespace vrn::platform
