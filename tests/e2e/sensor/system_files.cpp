#include "system_files.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemFiles {

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

void WriteText(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(ErrnoText("open " + path));
    // Attribute files take the whole value in one write; an empty value is a
    // lone line end (the UDC file reads that as "unbind").
    const std::string value = text.empty() ? std::string("\n") : text;
    const ssize_t n = ::write(fd, value.data(), value.size());
    const int saved = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(value.size())) {
        errno = n < 0 ? saved : EIO;
        throw std::runtime_error(ErrnoText("write " + path));
    }
}

std::string ReadText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(ErrnoText("open " + path));
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void MakeDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(ErrnoText("mkdir " + path));
}

void MakeDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        MakeDirectory(path.substr(0, slash));
    }
    MakeDirectory(path);
}

void RemoveDirectory(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error(ErrnoText("rmdir " + path));
}

void MakeSymlink(const std::string& target, const std::string& link)
{
    if (::symlink(target.c_str(), link.c_str()) != 0 && errno != EEXIST) {
        throw std::runtime_error(ErrnoText("symlink " + link));
    }
}

void RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error(ErrnoText("unlink " + path));
}

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace SystemFiles
