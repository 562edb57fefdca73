#pragma once

#include <ostream>
#include <string_view>
#include <system_error>

// Where sotra-probe --watch writes its lines.
class WatchOutput {
public:
    virtual ~WatchOutput() = default;

    // Called once before the first line: the system's error when the output
    // cannot take lines at all (stdout closed); else wantsHeader tells
    // whether a CSV header belongs at its start.
    virtual std::error_code Start(bool& wantsHeader) = 0;
    // Writes all of text at once; the system's error when it could not.
    virtual std::error_code Write(std::string_view text) = 0;
};

// A file descriptor written with write(2) and nothing buffered in between,
// so each line leaves whole as soon as it is written. A header belongs only
// where the output is empty or not a regular file: `>> log.csv` of a second
// run keeps the one header at the top.
class FdWatchOutput final : public WatchOutput {
public:
    explicit FdWatchOutput(int fd) : fd_(fd) { }
    std::error_code Start(bool& wantsHeader) override;
    std::error_code Write(std::string_view text) override;

private:
    int fd_;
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
