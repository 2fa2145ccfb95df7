#include "error/error.h"

#include <cerrno>
#include <system_error>

namespace vrn {

Error::Error(std::string message, ErrorKind kind) : messages_{std::move(message)}, kind_(kind) {}

Error Error::context(std::string message) && {
    messages_.push_back(std::move(message));
    return std::move(*this);
}

Error Error::context(std::string message) const& {
    Error copy = *this;
    return std::move(copy).context(std::move(message));
}

std::vector<std::string> Error::chain() const { return {messages_.rbegin(), messages_.rend()}; }

std::vector<std::string> Error::causes() const {
    return {messages_.rbegin() + 1, messages_.rend()};
}

std::string Error::full_text() const {
    std::string out;
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        if (!out.empty()) out += ": ";
        out += *it;
    }
    return out;
}

ErrorKind kind_from_errno(int errnum) {
    switch (errnum) {
        case ENOENT:
        case ENOTDIR:
            return ErrorKind::NotFound;
        case EACCES:
        case EPERM:
            return ErrorKind::PermissionDenied;
        case EEXIST:
            return ErrorKind::AlreadyExists;
        case EINVAL:
            return ErrorKind::InvalidInput;
        case EINTR:
            return ErrorKind::Interrupted;
        case ETIMEDOUT:
            return ErrorKind::TimedOut;
        default:
            return ErrorKind::Other;
    }
}

Error os_error(int errnum) {
    // The C library's text for the number, as strerror gives it, read thread-safely.
    const std::string text = std::generic_category().message(errnum);
    return Error(fmt::format("{} (os error {})", text, errnum), kind_from_errno(errnum));
}

namespace {

void append_cause(std::string& out, const std::string& cause, std::string_view first_prefix,
                  std::string_view indent) {
    out += first_prefix;
    for (char c : cause) {
        out += c;
        if (c == '\n') out += indent;
    }
    out += '\n';
}

}  // namespace

std::string format_error_report(const Error& e) {
    std::string out = "Error: " + e.own_message() + "\n";
    const auto causes = e.causes();
    if (causes.empty()) return out;
    out += "\nCaused by:\n";
    if (causes.size() == 1) {
        append_cause(out, causes[0], "    ", "    ");
        return out;
    }
    for (std::size_t i = 0; i < causes.size(); ++i) {
        append_cause(out, causes[i], fmt::format("{:>5}: ", i), "       ");
    }
    return out;
}

void fault(std::string message) { throw Fault(std::move(message)); }

std::string describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace vrn
