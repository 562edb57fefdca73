#include "file_identity.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

std::optional<FileIdentity> IdentityOf(const std::string& path)
{
#ifndef _WIN32
    struct stat found { };
    if (::stat(path.c_str(), &found) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)};
#else
    (void)path;
    return std::nullopt;
#endif
}
