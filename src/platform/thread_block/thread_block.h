// The stack records of the current thread's information block, standing in for the StackBase
// and StackLimit fields that Windows keeps for every thread: the address just above the
// thread's stack and the lowest address the stack may reach. On Linux both come from the
// thread's attributes (pthread_getattr_np), so the limit is the bottom of the whole stack
// reservation rather than the lowest page committed so far.
#pragma once

namespace vrn::platform {

struct ThreadStackRecord {
    void* stack_base;
    void* stack_limit;
};

// Both null when the thread's attributes cannot be read.
ThreadStackRecord current_thread_stack_record();

}  // namespace vrn::platform
