/*
 * Finds where a buffered request's head ends, then reads its request line and header fields into
 * an HttpRequestHead whose views point into the caller's bytes. HttpHeadEnd is called first on
 * what has arrived. ParseHttpRequestHead then takes exactly that prefix and walks it line by line
 * with NextLine. The anonymous helpers compare ASCII letters without regard to case, trim spaces
 * and tabs, and look for a token in a comma list. A request line that is not three parts with an
 * HTTP/1.0 or HTTP/1.1 version returns with Result still at its default.
 */
#include "http_request.h"

namespace {

bool IsTokenChar(char c)
{
    // RFC 9110's tchar.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (const char allowed : std::string_view("!#$%&'*+-.^_`|~")) {
        if (c == allowed)
            return true;
    }
    return false;
}

// Only 'A' to 'Z' are folded to lower case; every other byte must match exactly, and strings of
// different lengths never match.
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Only spaces and tabs are stripped, from both ends; a value of nothing but blanks becomes empty.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value lists the token (Connection: keep-alive, Upgrade).
bool ListsToken(std::string_view value, std::string_view token)
{
    // Each comma-separated piece is trimmed and compared; for "Keep-Alive , close" and token
    // "close", the first piece fails, the prefix through the comma is dropped, and " close" trims
    // to a match.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (SameLetters(Trimmed(value.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// The next line of the head without its line end; empties rest when none is left.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // With no '\n' left, the whole remainder is the line and rest becomes empty, which ends the
    // caller's loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Dropping one trailing '\r' lets CRLF and bare LF line ends read the same.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::size_t HttpHeadEnd(std::string_view data)
{
    // Each newline is checked for a following "\n" or "\r\n"; for "GET / HTTP/1.1\r\n\r\n" the
    // first '\n' is at 15, 16 and 17 hold "\r\n", so 18 is returned.
    for (std::size_t at = data.find('\n'); at != std::string_view::npos; at = data.find('\n', at + 1)) {
        if (at + 1 < data.size() && data[at + 1] == '\n')
            return at + 2;
        if (at + 2 < data.size() && data[at + 1] == '\r' && data[at + 2] == '\n')
            return at + 3;
    }
    return 0;
}

HttpRequestHead ParseHttpRequestHead(std::string_view head)
{
    HttpRequestHead request;
    std::string_view rest = head;
    const std::string_view line = NextLine(rest);

    // METHOD SP TARGET SP HTTP/1.x, nothing else.
    const std::size_t first = line.find(' ');
    // The second space is looked for only after a first one, so one npos check covers both being
    // absent.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return request;
    request.Method = line.substr(0, first);
    // The version is everything after the second space, so "GET / HTTP/1.1 x" yields "HTTP/1.1 x",
    // which fails the version check below.
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (request.Method.empty() || target.empty() || target.find(' ') != std::string_view::npos)
        return request;
    for (const char c : request.Method) {
        if (!IsTokenChar(c))
            return request;
    }
    if (version == "HTTP/1.1")
        request.Http11 = true;
    else if (version != "HTTP/1.0")
        return request;
    // The query is cut at the first '?': "/metrics?x=1" gives "/metrics".
    request.Path = target.substr(0, target.find('?'));

    bool host = false;
    bool close = false;
    bool keepAlive = false;
    while (!rest.empty()) {
        const std::string_view field = NextLine(rest);
        if (field.empty())
            break; // the head's empty line
        const std::size_t colon = field.find(':');
        // A colon at 0 means an empty name.
        if (colon == 0 || colon == std::string_view::npos) {
            request.Result = HttpRequestHead::Verdict::BadHeader;
            return request;
        }
        const std::string_view name = field.substr(0, colon);
        for (const char c : name) {
            if (!IsTokenChar(c)) { // a space before the colon, a folded line
                request.Result = HttpRequestHead::Verdict::BadHeader;
                return request;
            }
        }
        const std::string_view value = Trimmed(field.substr(colon + 1));
        if (SameLetters(name, "host")) {
            host = true;
        } else if (SameLetters(name, "content-length")) {
            // Any value other than exactly "0" counts as a body, and repeated fields can only turn
            // it on.
            request.HasBody = request.HasBody || value != "0";
        } else if (SameLetters(name, "transfer-encoding")) {
            request.HasBody = true;
        } else if (SameLetters(name, "connection")) {
            // Repeated Connection fields accumulate, so a close in any of them counts.
            close = close || ListsToken(value, "close");
            keepAlive = keepAlive || ListsToken(value, "keep-alive");
        }
    }
    // Close wins over keep-alive; HTTP/1.0 stays open only when keep-alive is listed, HTTP/1.1
    // unless close is.
    request.KeepAlive = !close && (request.Http11 || keepAlive);
    // Bad header lines have already returned, so only a missing Host on HTTP/1.1 is left to refuse
    // here.
    request.Result = request.Http11 && !host ? HttpRequestHead::Verdict::NoHost : HttpRequestHead::Verdict::Ok;
    return request;
}
