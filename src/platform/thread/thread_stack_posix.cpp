#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/thread/thread_stack.h"

namespace vrn::platform {

namespace {

void* run_body(void* arg) {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

vrn::Status run_on_thread_with_stack(std::size_t bytes, std::function<void()> body) {
    const long page_size = ::sysconf(_SC_PAGESIZE);
    const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
    std::size_t size = std::max<std::size_t>(bytes, PTHREAD_STACK_MIN);
    size = (size + page - 1) / page * page;
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return vrn::fail(vrn::os_error(rc));
    rc = pthread_attr_setstacksize(&attr, size);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, run_body, &body);
    pthread_attr_destroy(&attr);
    if (rc != 0) return vrn::fail(vrn::os_error(rc));
    rc = pthread_join(thread, nullptr);
    if (rc != 0) return vrn::fail(vrn::os_error(rc));
    return vrn::ok();
}

}  // namespace vrn::platform
