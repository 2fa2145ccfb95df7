// The daily log file and the queue in front of it. RollingFileWriter appends to
// "<prefix>.YYYY-MM-DD.<suffix>" (UTC date), opens the next day's file with the first line
// after midnight and keeps at most `max_files` files of its prefix and suffix.
// NonBlockingWriter hands lines to a writer thread through a bounded queue and drops new
// lines when the queue is full, so a log call never waits for the disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "error/error.h"
#include "platform/file/file.h"
#include "utilities/logging/format.h"

namespace vrn_utilities::logging {

inline constexpr std::size_t kMaxLogFiles = 7;
inline constexpr std::size_t kLogQueueCapacity = 128'000;

// "<prefix>.2026-11-28.<suffix>" for the UTC day of `t`.
std::string log_file_name(std::string_view prefix, std::string_view suffix,
                          std::chrono::sys_time<std::chrono::nanoseconds> t);

class RollingFileWriter {
  public:
    // Removes the oldest files of this prefix and suffix beyond the limit and opens today's
    // file for appending.
    static vrn::Result<RollingFileWriter> create(std::filesystem::path dir, std::string prefix,
                                                 std::string suffix, std::size_t max_files,
                                                 LogClock clock = time::now);
    RollingFileWriter(RollingFileWriter&& other) noexcept;
    RollingFileWriter& operator=(RollingFileWriter&&) = delete;
    RollingFileWriter(const RollingFileWriter&) = delete;
    RollingFileWriter& operator=(const RollingFileWriter&) = delete;
    ~RollingFileWriter();

    // Appends the bytes to the file of the current day, first opening it when the day changed.
    vrn::Status write(std::string_view bytes);

    const std::filesystem::path& current_path() const { return current_path_; }

  private:
    RollingFileWriter(std::filesystem::path dir, std::string prefix, std::string suffix,
                      std::size_t max_files, LogClock clock);
    vrn::Status open_for(std::chrono::sys_days day);
    void prune_except(const std::filesystem::path& keep) const;

    std::filesystem::path dir_;
    std::string prefix_;
    std::string suffix_;
    std::size_t max_files_;
    LogClock clock_;
    std::chrono::sys_days day_{};
    std::filesystem::path current_path_;
    vrn::platform::File file_;
};

class NonBlockingWriter {
  public:
    using LineSink = std::function<void(std::string_view line)>;

    // Starts the writer thread, which passes each queued line to `sink`. A thread that cannot
    // be started is a fault.
    NonBlockingWriter(LineSink sink, std::size_t capacity = kLogQueueCapacity);
    // Writes what is queued, then stops the thread.
    ~NonBlockingWriter();
    NonBlockingWriter(const NonBlockingWriter&) = delete;
    NonBlockingWriter& operator=(const NonBlockingWriter&) = delete;

    // Queues the line; false (and the line dropped) when `capacity` lines wait already (the
    // one being written does not count). Never waits for the sink.
    bool try_send(std::string line);

    // Waits until every line queued so far has reached the sink, or until `timeout` passed;
    // true when all arrived.
    bool flush_for(std::chrono::nanoseconds timeout);

    std::uint64_t dropped() const;

  private:
    void run();

    LineSink sink_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_cv_;
    std::deque<std::string> queue_;
    std::uint64_t accepted_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vrn_utilities::logging
