// The error value every fallible function returns, and the fault that marks a broken
// invariant. An Error is a message plus context added on the way up (outermost first when
// shown); a Fault is thrown and only caught at the top of main and of our threads.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrn {

// What the innermost failure was, for callers that must tell failures apart (a missing
// file, a time-out). Context layers keep the kind of the error they wrap.
enum class ErrorKind : std::uint8_t {
    Other,
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    InvalidData,
    UnexpectedEof,
    Interrupted,
    TimedOut,
    Connect,
    Tls,
    Cancelled,
};

class Error {
  public:
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Other);

    template <typename... Args>
    static Error format(fmt::format_string<Args...> f, Args&&... args) {
        return Error(fmt::format(f, std::forward<Args>(args)...));
    }

    // Wraps this error in a new outermost message.
    Error context(std::string message) &&;
    Error context(std::string message) const&;
    template <typename... Args>
    Error context(fmt::format_string<Args...> f, Args&&... args) && {
        return std::move(*this).context(fmt::format(f, std::forward<Args>(args)...));
    }

    // The outermost message.
    const std::string& own_message() const { return messages_.back(); }
    // Every message, outermost first.
    std::vector<std::string> chain() const;
    // The messages below the outermost one, outermost first.
    std::vector<std::string> causes() const;
    // All messages joined with ": ", outermost first.
    std::string full_text() const;
    // The innermost message: the failure itself.
    const std::string& root_message() const { return messages_.front(); }

    ErrorKind kind() const { return kind_; }
    Error&& with_kind(ErrorKind kind) && {
        kind_ = kind;
        return std::move(*this);
    }

    bool operator==(const Error&) const = default;

  private:
    std::vector<std::string> messages_;  // innermost first
    ErrorKind kind_;
};

// An error built from an operating-system error number, shown as the system's text
// followed by " (os error N)".
Error os_error(int errnum);
ErrorKind kind_from_errno(int errnum);

template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
  public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    Result(Base b) : Base(std::move(b)) {}                  // NOLINT(google-explicit-constructor)
    Result(Error e) : Base(std::unexpect, std::move(e)) {}  // NOLINT(google-explicit-constructor)

    // On failure, wraps the error in a new outermost message; a value passes through.
    Result context(std::string message) && {
        if (this->has_value()) return std::move(*this);
        return Result(std::move(this->error()).context(std::move(message)));
    }
    template <typename... Args>
    Result context(fmt::format_string<Args...> f, Args&&... args) && {
        if (this->has_value()) return std::move(*this);
        return Result(
            std::move(this->error()).context(fmt::format(f, std::forward<Args>(args)...)));
    }
};

using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::Other) {
    return std::unexpected<Error>(Error(std::move(message), kind));
}
template <typename... Args>
std::unexpected<Error> failf(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected<Error>(Error(fmt::format(f, std::forward<Args>(args)...)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline Status ok() { return {}; }

// The report the entry prints for an error that ends the run:
// "Error: <outermost>" and, when there are causes, a blank line, "Caused by:" and the
// causes, one a line (numbered in a field of five when there are two or more).
std::string format_error_report(const Error& e);

// A broken invariant. Thrown, never returned; the top of main exits with 101 and the top
// of a worker thread ends that thread.
class Fault : public std::exception {
  public:
    explicit Fault(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

[[noreturn]] void fault(std::string message);
template <typename... Args>
[[noreturn]] void faultf(fmt::format_string<Args...> f, Args&&... args) {
    fault(fmt::format(f, std::forward<Args>(args)...));
}

// The text of whatever a catch(...) caught, for fault reports.
std::string describe_current_exception();

}  // namespace vrn

#define VRN_CONCAT_INNER(a, b) a##b
#define VRN_CONCAT(a, b) VRN_CONCAT_INNER(a, b)

// VRN_TRY(auto x, expr): evaluates a Result; returns its error from the enclosing function,
// or binds the value.
#define VRN_TRY(decl, expr)                                                        \
    auto VRN_CONCAT(vrn_try_, __LINE__) = (expr);                                  \
    if (!VRN_CONCAT(vrn_try_, __LINE__).has_value())                               \
        return std::unexpected(std::move(VRN_CONCAT(vrn_try_, __LINE__)).error()); \
    decl = std::move(*VRN_CONCAT(vrn_try_, __LINE__))

// VRN_TRY_VOID(expr): evaluates a Status (or any Result) and returns its error.
#define VRN_TRY_VOID(expr)                                             \
    do {                                                               \
        auto vrn_try_status = (expr);                                  \
        if (!vrn_try_status.has_value())                               \
            return std::unexpected(std::move(vrn_try_status).error()); \
    } while (0)

#define VRN_ASSERT(cond, ...)                    \
    do {                                         \
        if (!(cond)) ::vrn::faultf(__VA_ARGS__); \
    } while (0)
