#include "control_protocol.h"

#include <utility>

namespace ControlProtocol {

namespace {

// Tabs and line ends cannot travel inside a field; nothing we send has them.
std::string Clean(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == kSeparator || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

} // namespace

std::string JoinLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.push_back(kSeparator);
        line += Clean(fields[i]);
    }
    line.push_back('\n');
    return line;
}

std::vector<std::string> SplitLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::vector<std::string> fields;
    if (line.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find(kSeparator, start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

std::string FormatOk(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::string> fields{"OK"};
    for (const auto& [name, value] : values)
        fields.push_back(name + "=" + value);
    return JoinLine(fields);
}

std::string FormatError(std::string_view message)
{
    return JoinLine({"ERR", std::string(message)});
}

Reply ParseReply(std::string_view line)
{
    Reply reply;
    const std::vector<std::string> fields = SplitLine(line);
    if (fields.empty()) {
        reply.Error = "empty reply";
        return reply;
    }
    if (fields[0] == "OK") {
        reply.Ok = true;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const std::size_t eq = fields[i].find('=');
            if (eq == std::string::npos) {
                reply.Values.emplace(fields[i], std::string());
            } else {
                reply.Values.emplace(fields[i].substr(0, eq), fields[i].substr(eq + 1));
            }
        }
        return reply;
    }
    reply.Error = fields.size() > 1 ? fields[1] : "error without a message";
    return reply;
}

} // namespace ControlProtocol
