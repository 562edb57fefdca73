#pragma once

#include <string>

// Small helpers for the sysfs, configfs and mount calls of the emulator.
// Each throws std::runtime_error naming the path and the system's reason.
namespace SystemFiles {

// Writes the text without a line end: configfs keeps a string attribute as
// written, trailing blanks included.
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
void MakeDirectory(const std::string& path); // existing is fine
void MakeDirectories(const std::string& path); // with parents
void RemoveDirectory(const std::string& path); // missing is fine
void MakeSymlink(const std::string& target, const std::string& link);
void RemoveFile(const std::string& path); // missing is fine
bool Exists(const std::string& path);
std::string ErrnoText(const std::string& what);

} // namespace SystemFiles
