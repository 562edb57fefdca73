#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct MHD_Daemon;

// Where the exporter listens: an IPv4 address or a bracketed IPv6 one, and a
// port.
struct ListenAddress {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 0;
    bool IsIpv6 = false;
};

// "127.0.0.1:9867", "[::1]:9867", "0.0.0.0:9867"; false for anything else
// (host names included: the address is given, never looked up).
bool ParseListenAddress(const std::string& text, ListenAddress& address);

// The exporter's HTTP side, on libmicrohttpd: GET or HEAD of /metrics gives
// the exposition text, of / a short page linking to it. Other paths 404,
// other methods 405, a request with a body 413, request headers beyond
// kRequestMemory 431; a connection idle for the timeout is closed. A few
// threads of its own serve scrapes side by side.
class MetricsServer {
public:
    using Render = std::function<std::string()>;

    static constexpr unsigned kThreads = 2;
    static constexpr unsigned kMaxConnections = 32;
    static constexpr std::size_t kRequestMemory = 16 * 1024;
    static constexpr unsigned kDefaultTimeoutSeconds = 10;

    MetricsServer(Render render, unsigned timeoutSeconds = kDefaultTimeoutSeconds);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts listening; false with the reason when it cannot.
    bool Start(const ListenAddress& address, std::string& error);
    void Stop();
    // The port listened on (the one the system chose, for port 0).
    std::uint16_t Port() const;

    // For the request handler.
    std::string Metrics() const { return render_(); }

private:
    Render render_;
    unsigned timeoutSeconds_;
    MHD_Daemon* daemon_ = nullptr;
};
