#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Which file a path names now, to tell when the file a connection holds has
// been moved away (set aside by another program) or removed, so that the
// path names another file or none. None where the system cannot say, and
// on Windows, where a file SQLite holds open cannot be moved.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path);
