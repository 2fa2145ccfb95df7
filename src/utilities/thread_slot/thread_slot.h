// A per-thread optional value whose slot has no destructor, for `thread_local` variables. Under
// MinGW-w64 a thread-local object with a non-trivial destructor crashes or hangs its thread at
// exit, so thread-local state holds its value on the heap behind a plain pointer instead.
// Whoever sets a value clears it again before the thread ends (the guards that set these slots
// restore the previous value); a value still set when the thread ends is not freed.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace vrn_utilities::thread_slot {

template <typename T>
class ThreadSlot {
  public:
    constexpr ThreadSlot() = default;
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    bool has_value() const { return value_ != nullptr; }
    // The value, or null when none is set.
    T* get() const { return value_; }
    // A copy of the value, or nothing.
    std::optional<T> copy() const {
        if (value_ == nullptr) return std::nullopt;
        return *value_;
    }
    // Moves the value out and leaves the slot empty.
    std::optional<T> take() {
        if (value_ == nullptr) return std::nullopt;
        std::optional<T> out(std::move(*value_));
        clear();
        return out;
    }
    void set(std::optional<T> value) {
        clear();
        if (value) value_ = new T(std::move(*value));
    }
    // The value, made empty-constructed first when none is set.
    T& get_or_create() {
        if (value_ == nullptr) value_ = new T();
        return *value_;
    }
    void clear() {
        delete value_;
        value_ = nullptr;
    }

  private:
    T* value_ = nullptr;
};

static_assert(std::is_trivially_destructible_v<ThreadSlot<std::optional<int>>>);

}  // namespace vrn_utilities::thread_slot
