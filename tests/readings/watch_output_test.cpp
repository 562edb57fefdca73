// --watch's output on real descriptors: where a header belongs, the
// system's reason when a write fails, a line whole or not at all, and a log
// cut under it.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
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

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// A file that can take only part of a line (a full disk; here a file size
// limit, which gives the kernel's own short write) keeps none of it, and the
// next line lands where the cut one began.
TEST(FdWatchOutputTest, ALineGoesOutWholeOrNotAtAll)
{
    const std::string kept = "time_utc,sensor\n2026-03-04T05:06:07.089Z,usb-1-1.4,23,45\n";
    const std::string line = "2026-03-04T05:06:08.089Z,usb-1-1.4,24,46\n";
    struct Case {
        const char* Name;
        int Flags;
        rlim_t Room; // bytes of the line the limit lets in
    };
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    for (const Case& c : {Case{"appended, cut mid-line", O_WRONLY | O_APPEND, 17},
             Case{"written over, cut mid-line", O_WRONLY, 17}, Case{"appended, cut before it", O_WRONLY | O_APPEND, 0},
             Case{"appended, one byte short", O_WRONLY | O_APPEND, line.size() - 1}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile(kept.c_str());
        Descriptor file{::open(path.c_str(), c.Flags)};
        ASSERT_GE(file.Fd, 0);
        FdWatchOutput out(file.Fd);
        bool wantsHeader = true;
        ASSERT_FALSE(out.Start(wantsHeader));
        if (!(c.Flags & O_APPEND)) {
            ASSERT_EQ(::lseek(file.Fd, 0, SEEK_END), static_cast<off_t>(kept.size()));
        }
        rlimit limit = unlimited;
        limit.rlim_cur = kept.size() + c.Room;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const std::error_code error = out.Write(line);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        EXPECT_EQ(error, std::make_error_code(std::errc::file_too_large)) << error.message();
        EXPECT_EQ(Content(path), kept);
        EXPECT_FALSE(out.Write(line));
        EXPECT_EQ(Content(path), kept + line);
        ::unlink(path.c_str());
    }
    std::signal(SIGXFSZ, previous);
}

// logrotate's copytruncate copies the log and cuts it to nothing under the
// program: the next line goes at its new end with a header in front. A file
// only grown by another writer, or untouched, wants none.
TEST(FdWatchOutputTest, EmptiedWhereTheFileWasCutUnderIt)
{
    const std::string header = "time_utc,sensor\n";
    const std::string line = "2026-03-04T05:06:08.089Z,usb-1-1.4,24,46\n";
    struct Case {
        const char* Name;
        int Flags;
        bool Cut; // to nothing, as copytruncate does
        const char* Added; // by another writer after it
        bool Emptied;
    };
    for (const Case& c : {Case{"cut to nothing", O_WRONLY | O_APPEND, true, "", true},
             Case{"cut, written over (no O_APPEND)", O_WRONLY | O_TRUNC, true, "", true},
             Case{"cut, then another writer's line", O_WRONLY | O_APPEND, true, "x\n", true},
             Case{"untouched", O_WRONLY | O_APPEND, false, "", false},
             Case{"grown by another writer", O_WRONLY | O_APPEND, false, "x\n", false}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempFile("");
        Descriptor file{::open(path.c_str(), c.Flags)};
        ASSERT_GE(file.Fd, 0);
        FdWatchOutput out(file.Fd);
        bool wantsHeader = false;
        ASSERT_FALSE(out.Start(wantsHeader));
        ASSERT_TRUE(wantsHeader);
        ASSERT_FALSE(out.Write(header + line));
        EXPECT_FALSE(out.Emptied());
        if (c.Cut) {
            ASSERT_EQ(::truncate(path.c_str(), 0), 0);
        }
        {
            std::ofstream other(path, std::ios::binary | std::ios::app);
            other << c.Added;
        }
        EXPECT_EQ(out.Emptied(), c.Emptied);
        ASSERT_FALSE(out.Write(line));
        const std::string before = c.Cut ? std::string(c.Added) : header + line + c.Added;
        EXPECT_EQ(Content(path), before + line); // at the end: no hole of zeros
        EXPECT_FALSE(out.Emptied());
        ::unlink(path.c_str());
    }
}

} // namespace
