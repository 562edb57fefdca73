#include "metrics_server.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "metrics_text.h"

namespace {

constexpr const char* kIndexPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sotra exporter</title></head>\n"
    "<body><h1>Sotra exporter</h1><p>Readings of the Sotra Sens sensors on this machine: "
    "<a href=\"metrics\">metrics</a>.</p></body></html>\n";

// Marks the first call for a request: MHD calls the handler once when the
// headers are in, and again for the body.
int g_firstCall;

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
    const auto& server = *static_cast<const MetricsServer*>(cls);
    const bool first = *state == nullptr;
    *state = &g_firstCall;
    const std::string_view path = url ? url : "";
    const std::string_view verb = method ? method : "";
    const char* text = "text/plain; charset=utf-8";

    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    const bool hasBody = (length && std::strcmp(length, "0") != 0) || chunked || *uploadDataSize != 0;
    if (hasBody) {
        // Nothing here takes a body: answer before reading it, and close.
        *uploadDataSize = 0;
        return Reply(connection, MHD_HTTP_CONTENT_TOO_LARGE, "request body not accepted\n", text);
    }
    if (first)
        return MHD_YES; // the headers are in; the answer comes with the next call

    if (path != "/" && path != "/metrics")
        return Reply(connection, MHD_HTTP_NOT_FOUND, "not found; the metrics are at /metrics\n", text);
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n", text, "GET, HEAD");
    if (path == "/")
        return Reply(connection, MHD_HTTP_OK, kIndexPage, "text/html; charset=utf-8");
    return Reply(connection, MHD_HTTP_OK, server.Metrics(), kMetricsContentType);
}

bool ParsePort(std::string_view text, std::uint16_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

bool ParseListenAddress(const std::string& text, ListenAddress& address)
{
    ListenAddress parsed;
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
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
    sockaddr_storage storage{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
    if (address.IsIpv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.Port);
        ::inet_pton(AF_INET6, address.Host.c_str(), &v6.sin6_addr);
        flags |= MHD_USE_IPv6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.Port);
        ::inet_pton(AF_INET, address.Host.c_str(), &v4.sin_addr);
    }
    daemon_ = MHD_start_daemon(flags, address.Port, nullptr, nullptr, &HandleRequest, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&storage), MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT,
        kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT, timeoutSeconds_, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kRequestMemory, MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
    if (!daemon_) {
        error = "cannot listen on " + (address.IsIpv6 ? "[" + address.Host + "]" : address.Host) + ":" +
            std::to_string(address.Port) + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

void MetricsServer::Stop()
{
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

std::uint16_t MetricsServer::Port() const
{
    if (!daemon_)
        return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}
