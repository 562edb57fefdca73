#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The emulated sensor's control channel: one request per connection on a
// UNIX stream socket. A request is one line of fields separated by tabs (so
// a field may hold blanks, e.g. a product string with a trailing blank); the
// reply is one line, "OK" or "ERR", then tab-separated fields, "name=value"
// after OK and a message after ERR.
namespace ControlProtocol {

inline constexpr char kSeparator = '\t';
inline constexpr std::size_t kMaxLine = 4096;

std::string JoinLine(const std::vector<std::string>& fields);
std::vector<std::string> SplitLine(std::string_view line);

struct Reply {
    bool Ok = false;
    std::string Error; // after ERR
    std::map<std::string, std::string> Values; // after OK
};

std::string FormatOk(const std::vector<std::pair<std::string, std::string>>& values);
std::string FormatError(std::string_view message);
Reply ParseReply(std::string_view line);

} // namespace ControlProtocol
