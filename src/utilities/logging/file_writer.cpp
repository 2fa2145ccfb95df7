#include "utilities/logging/file_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace vrn_utilities::logging {

namespace fs = std::filesystem;

std::string log_file_name(std::string_view prefix, std::string_view suffix,
                          std::chrono::sys_time<std::chrono::nanoseconds> t) {
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
    return fmt::format("{}.{:04}-{:02}-{:02}.{}", prefix, static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       suffix);
}

RollingFileWriter::RollingFileWriter(fs::path dir, std::string prefix, std::string suffix,
                                     std::size_t max_files, LogClock clock)
    : dir_(std::move(dir)),
      prefix_(std::move(prefix)),
      suffix_(std::move(suffix)),
      max_files_(max_files),
      clock_(std::move(clock)) {}

RollingFileWriter::RollingFileWriter(RollingFileWriter&& other) noexcept
    : dir_(std::move(other.dir_)),
      prefix_(std::move(other.prefix_)),
      suffix_(std::move(other.suffix_)),
      max_files_(other.max_files_),
      clock_(std::move(other.clock_)),
      day_(other.day_),
      current_path_(std::move(other.current_path_)),
      file_(std::move(other.file_)) {}

RollingFileWriter::~RollingFileWriter() = default;

vrn::Result<RollingFileWriter> RollingFileWriter::create(fs::path dir, std::string prefix,
                                                         std::string suffix, std::size_t max_files,
                                                         LogClock clock) {
    RollingFileWriter writer(std::move(dir), std::move(prefix), std::move(suffix), max_files,
                             std::move(clock));
    VRN_TRY_VOID(writer.open_for(std::chrono::floor<std::chrono::days>(writer.clock_())));
    return writer;
}

vrn::Status RollingFileWriter::open_for(std::chrono::sys_days day) {
    const fs::path path = dir_ / log_file_name(prefix_, suffix_, day);
    prune_except(path);
    // Appending, and close-on-exec like every descriptor of the platform layer, so a program
    // the installer launches does not inherit the log. A link at the path is refused, not
    // followed: our lines would go to (or create) whatever it names.
    auto file =
        vrn::platform::open_file(path, {.access = vrn::platform::Access::Write,
                                        .disposition = vrn::platform::Disposition::OpenOrCreate,
                                        .follow_links = false,
                                        .append = true,
                                        .permissions = 0666});
    if (!file) {
        return vrn::fail(std::move(file.error())
                             .context(fmt::format("Failed to create log file {}", path.string())));
    }
    file_ = std::move(*file);
    day_ = day;
    current_path_ = path;
    return vrn::ok();
}

// Deletes the oldest files of this writer's prefix and suffix so that, with the file about to
// be opened, no more than max_files_ remain. Age is the file's modification time, which for
// files that only ever grow during their own day follows their creation order.
void RollingFileWriter::prune_except(const fs::path& keep) const {
    struct Entry {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    const std::string head = prefix_ + ".";
    const std::string tail = "." + suffix_;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < head.size() + tail.size() || !name.starts_with(head) ||
            !name.ends_with(tail)) {
            continue;
        }
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec) || it->path() == keep) continue;
        const auto time = it->last_write_time(entry_ec);
        if (entry_ec) continue;
        entries.push_back({time, it->path()});
    }
    const std::size_t keep_others = max_files_ > 0 ? max_files_ - 1 : 0;
    if (entries.size() <= keep_others) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    for (std::size_t i = 0; i < entries.size() - keep_others; ++i) {
        std::error_code remove_ec;
        fs::remove(entries[i].path, remove_ec);  // a file that cannot go stays; logging goes on
    }
}

vrn::Status RollingFileWriter::write(std::string_view bytes) {
    const auto today = std::chrono::floor<std::chrono::days>(clock_());
    if (today != day_ || !file_.is_open()) VRN_TRY_VOID(open_for(today));
    // One write call a line, as the stream's flush after every line did before: a line is on
    // disk (in the page cache) once write returns, whatever happens to the process next.
    auto written = vrn::platform::write_all(file_, bytes);
    if (!written) {
        return vrn::fail(
            std::move(written.error())
                .context(fmt::format("Failed to write log file {}", current_path_.string())));
    }
    return vrn::ok();
}

NonBlockingWriter::NonBlockingWriter(LineSink sink, std::size_t capacity)
    : sink_(std::move(sink)), capacity_(capacity) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        vrn::faultf("Failed to start the log writer thread: {}", e.what());
    }
}

NonBlockingWriter::~NonBlockingWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

bool NonBlockingWriter::try_send(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= capacity_) {
            ++dropped_;
            return false;
        }
        queue_.push_back(std::move(line));
        ++accepted_;
    }
    wake_.notify_one();
    return true;
}

bool NonBlockingWriter::flush_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = accepted_;
    return written_cv_.wait_for(lock, timeout, [&] { return written_ >= target; });
}

std::uint64_t NonBlockingWriter::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Takes one line at a time, so that the queue never holds more than its capacity besides the
// line being written.
void NonBlockingWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        const std::string line = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        sink_(line);
        lock.lock();
        ++written_;
        written_cv_.notify_all();
    }
}

}  // namespace vrn_utilities::logging
