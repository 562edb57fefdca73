#pragma once

#include <cstdint>
#include <string>

// Moves a corrupt database aside, beside itself, as
// <name>.corrupt-YYYYMMDD-HHMMSS (UTC of nowMs; -2, -3, … if taken), with its
// WAL as that name plus "-wal"; its shared-memory index is removed. Returns
// the new path, empty if the file could not be moved (error says why).
std::string SetAsideCorrupt(const std::string& path, std::int64_t nowMs, std::string& error);
