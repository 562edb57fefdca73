#pragma once

#include <cstddef>
#include <string_view>

// The head of one HTTP/1.x request as the exporter needs it: the method, the
// path (the query cut off), and what decides the answer and whether the
// connection stays open. Headers beyond these are read past.
struct HttpRequestHead {
    enum class Verdict {
        Ok,
        Malformed, // not HTTP/1.x: the connection is closed without an answer
        BadHeader, // a header line without a name or colon: 400
        NoHost, // HTTP/1.1 without Host: 400
    };

    Verdict Result = Verdict::Malformed;
    std::string_view Method;
    std::string_view Path;
    bool Http11 = false;
    bool KeepAlive = false; // the client asks to keep the connection, or HTTP/1.1 leaves it open
    bool HasBody = false; // a Content-Length other than 0, or any Transfer-Encoding
};

// Where the head ends in data (the index past its empty line, "\r\n\r\n" or
// a bare "\n\n"), or 0 while it is not yet whole.
std::size_t HttpHeadEnd(std::string_view data);

// Reads a whole head, its empty line included; the views point into head.
HttpRequestHead ParseHttpRequestHead(std::string_view head);
