#include "watch_output.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

std::error_code ErrorOf(int error)
{
    return {error, std::generic_category()};
}

long WriteSome(int fd, const char* data, std::size_t size)
{
#ifdef _WIN32
    return _write(fd, data, static_cast<unsigned>(size));
#else
    return static_cast<long>(::write(fd, data, size));
#endif
}

// The descriptor's offset: from SEEK_CUR, or moved to SEEK_END. -1 when it
// has none.
long long Seek(int fd, long long offset, int whence)
{
#ifdef _WIN32
    return _lseeki64(fd, offset, whence);
#else
    return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
#endif
}

int Truncate(int fd, long long size)
{
#ifdef _WIN32
    return _chsize_s(fd, size) == 0 ? 0 : -1;
#else
    return ::ftruncate(fd, static_cast<off_t>(size));
#endif
}

} // namespace

std::error_code FdWatchOutput::Start(bool& wantsHeader)
{
    struct stat status { };
    if (::fstat(fd_, &status) != 0)
        return ErrorOf(errno);
    regularFile_ = S_ISREG(status.st_mode);
    written_ = regularFile_ ? static_cast<long long>(status.st_size) : 0;
    wantsHeader = !regularFile_ || status.st_size == 0;
    return {};
}

bool FdWatchOutput::Emptied()
{
    struct stat status { };
    if (!regularFile_ || ::fstat(fd_, &status) != 0 || status.st_size >= written_)
        return false;
    // Cut under us: go on at its new end. A descriptor without O_APPEND
    // (`>` rather than `>>`) would write past it and leave a hole of zeros.
    Seek(fd_, 0, SEEK_END);
    written_ = static_cast<long long>(status.st_size);
    return true;
}

std::error_code FdWatchOutput::Write(std::string_view text)
{
    std::size_t taken = 0;
    while (taken < text.size()) {
        const long written = WriteSome(fd_, text.data() + taken, text.size() - taken);
        if (written > 0) {
            // Short only where the file can take no more (then the next
            // write says why) or a signal came in between.
            taken += static_cast<std::size_t>(written);
            continue;
        }
        const int error = written < 0 ? errno : ENOSPC;
        if (error == EINTR && !(stopAsked_ && stopAsked_()))
            continue; // a signal that asks nothing of us
        if (taken > 0)
            CutBack(static_cast<long long>(taken));
        return ErrorOf(error);
    }
    if (regularFile_) {
        const long long end = Seek(fd_, 0, SEEK_CUR);
        if (end >= 0)
            written_ = end;
    }
    return {};
}

void FdWatchOutput::CutBack(long long taken)
{
    // A pipe or a terminal cannot take back what it read; a file can.
    if (!regularFile_)
        return;
    const long long end = Seek(fd_, 0, SEEK_CUR);
    if (end < taken)
        return;
    // The reason told is the write's; a failed truncation leaves the file as
    // the disk left it.
    if (Truncate(fd_, end - taken) == 0)
        Seek(fd_, end - taken, SEEK_SET);
}

std::error_code StreamWatchOutput::Start(bool& wantsHeader)
{
    wantsHeader = true;
    return {};
}

std::error_code StreamWatchOutput::Write(std::string_view text)
{
    out_ << text << std::flush;
    return out_ ? std::error_code() : std::make_error_code(std::io_errc::stream);
}
