#pragma once

#include <functional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

// Where sotra-probe --watch writes its lines.
class WatchOutput {
public:
    virtual ~WatchOutput() = default;

    // Called once before the first line: the system's error when the output
    // cannot take lines at all (stdout closed); else wantsHeader tells
    // whether a CSV header belongs at its start.
    virtual std::error_code Start(bool& wantsHeader) = 0;
    // Called before each line: true when the output was found emptied or cut
    // shorter than what was written to it (logrotate's copytruncate); the
    // lines then go on at its new end, and a header belongs there again.
    virtual bool Emptied() { return false; }
    // Writes all of text at once; the system's error when it could not.
    // std::errc::interrupted when a stop was asked while the write waited.
    virtual std::error_code Write(std::string_view text) = 0;
};

// A file descriptor written with write(2) and nothing buffered in between,
// so each line leaves whole as soon as it is written. A header belongs only
// where the output is empty or not a regular file: `>> log.csv` of a second
// run keeps the one header at the top.
//
// A line goes out whole or not at all: it is one write, and a regular file
// that takes only part of it (a full disk, a size limit) is cut back to
// where the line began, so that the next run's first line does not join a
// cut one.
class FdWatchOutput final : public WatchOutput {
public:
    // stopAsked is asked when a signal interrupts a write that waits (a
    // full pipe): true gives up the line.
    explicit FdWatchOutput(int fd, std::function<bool()> stopAsked = {}) : fd_(fd), stopAsked_(std::move(stopAsked)) { }
    std::error_code Start(bool& wantsHeader) override;
    bool Emptied() override;
    std::error_code Write(std::string_view text) override;

private:
    void CutBack(long long taken);

    int fd_;
    std::function<bool()> stopAsked_;
    bool regularFile_ = false;
    long long written_ = 0; // a regular file's size as our last line left it
};

// A stream, flushed after each write (tests); always wants a header.
class StreamWatchOutput final : public WatchOutput {
public:
    explicit StreamWatchOutput(std::ostream& out) : out_(out) { }
    std::error_code Start(bool& wantsHeader) override;
    std::error_code Write(std::string_view text) override;

private:
    std::ostream& out_;
};
