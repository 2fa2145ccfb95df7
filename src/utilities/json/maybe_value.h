// Field wrappers for records whose keys may be left out of the JSON text: MaybeValue (absent
// or a value; null is refused when read) and MaybeOption (absent, null or a value). An absent
// field is not written at all.
#pragma once

#include <optional>
#include <utility>

namespace vrn_utilities::json::maybe_value {

// The text a reader reports for a null given to a MaybeValue field.
inline constexpr const char* NULL_NOT_ALLOWED = "null is not allowed for this field";

template <typename T>
class MaybeValue {
  public:
    MaybeValue() = default;
    static MaybeValue of(T v) {
        MaybeValue m;
        m.value_ = std::move(v);
        return m;
    }

    bool is_absent() const { return !value_.has_value(); }
    bool has_value() const { return value_.has_value(); }
    // Only when has_value().
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    // A copy of the value, or none when absent.
    std::optional<T> get() const { return value_; }

    void set(T v) { value_ = std::move(v); }
    void clear() { value_.reset(); }

    bool operator==(const MaybeValue&) const = default;

  private:
    std::optional<T> value_;
};

template <typename T>
class MaybeOption {
  public:
    enum class State : unsigned char { Absent, Null, Value };

    MaybeOption() = default;
    static MaybeOption of(T v) {
        MaybeOption m;
        m.state_ = State::Value;
        m.value_ = std::move(v);
        return m;
    }
    static MaybeOption null() {
        MaybeOption m;
        m.state_ = State::Null;
        return m;
    }

    State state() const { return state_; }
    bool is_absent() const { return state_ == State::Absent; }
    bool is_null() const { return state_ == State::Null; }
    bool has_value() const { return state_ == State::Value; }
    // Only when has_value().
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    // A copy of the value; none when absent or null.
    std::optional<T> get() const { return value_; }

    void set(T v) {
        state_ = State::Value;
        value_ = std::move(v);
    }
    void set_null() {
        state_ = State::Null;
        value_.reset();
    }
    void clear() {
        state_ = State::Absent;
        value_.reset();
    }

    bool operator==(const MaybeOption&) const = default;

  private:
    State state_ = State::Absent;
    std::optional<T> value_;
};

}  // namespace vrn_utilities::json::maybe_value
