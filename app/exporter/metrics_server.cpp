/*
 * Runs the exporter's HTTP endpoint on libmicrohttpd over a socket opened here. ParseListenAddress
 * turns "host:port" text into a ListenAddress. Start opens a bound, listening, non-blocking socket
 * for it and hands that socket to an MHD daemon, with thread, connection, timeout and memory
 * limits and this server as the handler's context. HandleRequest answers on the daemon's threads,
 * calling render_ for /metrics, so with kThreads above one that callback may run on two threads at
 * once. Stop, which the destructor also runs, shuts the daemon down.
 */
#include "metrics_server.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "metrics_text.h"

namespace {

constexpr const char* kIndexPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sotra exporter</title></head>\n"
    "<body><h1>Sotra exporter</h1><p>Readings of the Sotra Sens sensors on this machine: "
    "<a href=\"metrics\">metrics</a>.</p></body></html>\n";

// Marks the first call for a request: MHD calls the handler once when the
// headers are in, and again for the body.
int g_firstCall;

// MUST_COPY gives MHD its own copy of body, so the caller's string may go away on return. The
// response is destroyed right after queueing because the queue keeps its own reference. MHD_NO,
// returned when the response cannot be built, makes MHD drop the connection.
MHD_Result Reply(
    MHD_Connection* connection, unsigned status, const std::string& body, const char* type, const char* allow = nullptr)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (allow)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result HandleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
    const char* /*version*/, const char* /*uploadData*/, size_t* uploadDataSize, void** state)
{
    // cls is the MetricsServer that Start passed as the handler's context.
    const auto& server = *static_cast<const MetricsServer*>(cls);
    // *state is null on the first call for each new request. Pointing it at g_firstCall makes the
    // later calls for that request see non-null; the int's value is never read.
    const bool first = *state == nullptr;
    *state = &g_firstCall;
    const std::string_view path = url ? url : "";
    const std::string_view verb = method ? method : "";
    const char* text = "text/plain; charset=utf-8";

    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // A body is announced by a Content-Length other than "0", by any Transfer-Encoding, or shows
    // up as upload data. A GET with Content-Length 0 passes. Setting *uploadDataSize to 0 below
    // marks any data as consumed.
    const bool hasBody = (length && std::strcmp(length, "0") != 0) || chunked || *uploadDataSize != 0;
    if (hasBody) {
        // Nothing here takes a body: answer before reading it, and close.
        *uploadDataSize = 0;
        return Reply(connection, MHD_HTTP_CONTENT_TOO_LARGE, "request body not accepted\n", text);
    }
    if (first)
        return MHD_YES; // the headers are in; the answer comes with the next call

    // The path is checked before the method, so a bodiless POST to /x gets 404, not 405.
    if (path != "/" && path != "/metrics")
        return Reply(connection, MHD_HTTP_NOT_FOUND, "not found; the metrics are at /metrics\n", text);
    // HEAD gets the same reply as GET, and MHD leaves the body out for it.
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n", text, "GET, HEAD");
    if (path == "/")
        return Reply(connection, MHD_HTTP_OK, kIndexPage, "text/html; charset=utf-8");
    // render_ runs for each request, so every scrape sees text built at that moment.
    return Reply(connection, MHD_HTTP_OK, server.Metrics(), kMetricsContentType);
}

// Digits only across the whole text. from_chars into uint16_t refuses anything above 65535 as out
// of range. "0" passes and lets the system choose the port.
bool ParsePort(std::string_view text, std::uint16_t& port)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    std::uint16_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc{} || end != text.data() + text.size())
        return false;
    port = value;
    return true;
}

// A socket bound and listening, made here rather than by the daemon so that
// a failure is told with the errno of the very call that failed.
int OpenListeningSocket(const ListenAddress& address, std::string& reason)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    // IPv6 is used for a bracketed host and for every address, where one socket with IPV6_V6ONLY
    // off covers both families.
    int family = address.IsIpv6 || address.EveryAddress() ? AF_INET6 : AF_INET;
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 && address.EveryAddress() && errno == EAFNOSUPPORT) {
        family = AF_INET; // a machine without IPv6: every IPv4 address then
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.Port);
        v6.sin6_addr = in6addr_any;
        if (!address.EveryAddress())
            ::inet_pton(AF_INET6, address.Host.c_str(), &v6.sin6_addr);
        length = sizeof v6;
        // Every address means IPv4 too, whatever the system's default.
        const int v6Only = address.EveryAddress() ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.Port);
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!address.EveryAddress())
            ::inet_pton(AF_INET, address.Host.c_str(), &v4.sin_addr);
        length = sizeof v4;
    }
    // A restart must not wait for the last run's connections in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // A failure of either call closes the socket, so no descriptor is left open.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        reason = std::strerror(errno); // before close(), which may set errno again
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Brackets come back for IPv6: Host "::1" gives "[::1]:9873". An empty Host gives ":9873".
std::string ListenAddress::Text() const
{
    const std::string host = IsIpv6 ? "[" + Host + "]" : Host;
    return host + ":" + std::to_string(Port);
}

// The shape is chosen by the first character. ':' means every address; '[' needs "]:" and a valid
// IPv6 address inside; anything else splits at the last colon and needs a dotted IPv4 host, so
// "localhost:80" and "::1:80" are refused. address is written only when every check passes.
bool ParseListenAddress(const std::string& text, ListenAddress& address)
{
    ListenAddress parsed;
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == ':') {
        port = std::string_view(text).substr(1);
    } else if (!text.empty() && text.front() == '[') {
        // For "[::1]:9867", close is 4, so the host is "::1" and the port "9867".
        const std::size_t close = text.find("]:");
        if (close == std::string::npos)
            return false;
        host = std::string_view(text).substr(1, close - 1);
        port = std::string_view(text).substr(close + 2);
        parsed.IsIpv6 = true;
        in6_addr probe{};
        if (::inet_pton(AF_INET6, std::string(host).c_str(), &probe) != 1)
            return false;
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos)
            return false;
        host = std::string_view(text).substr(0, colon);
        port = std::string_view(text).substr(colon + 1);
        in_addr probe{};
        if (::inet_pton(AF_INET, std::string(host).c_str(), &probe) != 1)
            return false;
    }
    if (!ParsePort(port, parsed.Port))
        return false;
    parsed.Host = std::string(host);
    address = parsed;
    return true;
}

MetricsServer::MetricsServer(Render render, unsigned timeoutSeconds)
    : render_(std::move(render)), timeoutSeconds_(timeoutSeconds)
{ }

MetricsServer::~MetricsServer()
{
    Stop();
}

bool MetricsServer::Start(const ListenAddress& address, std::string& error)
{
    std::string reason;
    const int fd = OpenListeningSocket(address, reason);
    if (fd < 0) {
        error = "cannot listen on " + address.Text() + ": " + reason;
        return false;
    }
    // The socket opened above goes to MHD through MHD_OPTION_LISTEN_SOCKET, so the port argument
    // is 0 and MHD binds nothing itself. this becomes cls in HandleRequest.
    daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr, &HandleRequest,
        this, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT,
        kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerClient, MHD_OPTION_CONNECTION_TIMEOUT,
        timeoutSeconds_, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_END);
    if (!daemon_) {
        // The socket is not closed here: whether a daemon that failed to
        // start has closed it already is not promised.
        error = "cannot listen on " + address.Text() + ": the HTTP server did not start";
        return false;
    }
    // The socket is kept only for Port(); from here it belongs to the daemon.
    listenSocket_ = fd;
    return true;
}

void MetricsServer::Stop()
{
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
        // The daemon closed the socket, so the field is cleared, and a second Stop, such as the
        // destructor's, does nothing.
        listenSocket_ = -1;
    }
}

std::uint16_t MetricsServer::Port() const
{
    if (!daemon_)
        return 0;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // getsockname reports the port the bind got, including the one the system chose for port 0.
    // The result is 0 when not started or when the call fails.
    if (::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    // The family that was stored picks which address struct holds the port.
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}
