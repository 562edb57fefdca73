#include "watch_output.h"

#include <cerrno>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

long WriteSome(int fd, const char* data, std::size_t size)
{
#ifdef _WIN32
    return _write(fd, data, static_cast<unsigned>(size));
#else
    return static_cast<long>(::write(fd, data, size));
#endif
}

} // namespace

std::error_code FdWatchOutput::Start(bool& wantsHeader)
{
    struct stat status { };
    if (::fstat(fd_, &status) != 0)
        return LastError();
    wantsHeader = !S_ISREG(status.st_mode) || status.st_size == 0;
    return {};
}

std::error_code FdWatchOutput::Write(std::string_view text)
{
    while (!text.empty()) {
        const long written = WriteSome(fd_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue; // a signal came before anything was written
            return LastError();
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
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
