// --watch's output on real descriptors: where a header belongs, and the
// system's reason when a write fails.
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "watch_output.h"

namespace {

struct Descriptor {
    int Fd = -1;
    ~Descriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

std::string TempFile(const char* content)
{
    char path[] = "/tmp/sotra-watch-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, content, std::char_traits<char>::length(content)),
        static_cast<ssize_t>(std::char_traits<char>::length(content)));
    ::close(fd);
    return path;
}

TEST(FdWatchOutputTest, HeaderOnlyWhereTheOutputIsEmptyOrNotAFile)
{
    struct Case {
        const char* Name;
        const char* Content; // of a regular file opened for appending
        bool WantsHeader;
    };
    for (const Case& c : {Case{"an empty file", "", true}, Case{"a log with lines", "time_utc,sensor\n", false}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile(c.Content);
        Descriptor file{::open(path.c_str(), O_WRONLY | O_APPEND)};
        FdWatchOutput out(file.Fd);
        bool wantsHeader = !c.WantsHeader;
        EXPECT_FALSE(out.Start(wantsHeader));
        EXPECT_EQ(wantsHeader, c.WantsHeader);
        EXPECT_FALSE(out.Write("a line\n"));
        ::unlink(path.c_str());
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Descriptor reader{ends[0]};
    Descriptor writer{ends[1]};
    FdWatchOutput pipe(writer.Fd);
    bool wantsHeader = false;
    EXPECT_FALSE(pipe.Start(wantsHeader));
    EXPECT_TRUE(wantsHeader);
}

TEST(FdWatchOutputTest, AFailedWriteGivesTheSystemsReason)
{
    // As RunWatch does: a gone reader is an error to report, not a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    Descriptor pipeWithoutReader{ends[1]};
    Descriptor full{::open("/dev/full", O_WRONLY)};
    ASSERT_GE(full.Fd, 0);
    Descriptor closed{::open("/dev/null", O_WRONLY)};
    const int closedFd = closed.Fd;
    ::close(closed.Fd);
    closed.Fd = -1;

    struct Case {
        const char* Name;
        int Fd;
        std::errc Error;
        bool AtStart;
    };
    for (const Case& c : {Case{"a full disk", full.Fd, std::errc::no_space_on_device, false},
             Case{"a pipe whose reader is gone", pipeWithoutReader.Fd, std::errc::broken_pipe, false},
             Case{"a closed descriptor", closedFd, std::errc::bad_file_descriptor, true}}) {
        SCOPED_TRACE(c.Name);
        FdWatchOutput out(c.Fd);
        bool wantsHeader = false;
        const std::error_code start = out.Start(wantsHeader);
        const std::error_code error = c.AtStart ? start : out.Write("a line\n");
        EXPECT_EQ(error, std::make_error_code(c.Error)) << error.message();
    }
    std::signal(SIGPIPE, previous);
}

} // namespace
