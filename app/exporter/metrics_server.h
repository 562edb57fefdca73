#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct MHD_Daemon;

// Where the exporter listens: an IPv4 address or a bracketed IPv6 one, or
// every address of the machine, and a port.
struct ListenAddress {
    std::string Host = "127.0.0.1"; // empty for every address
    std::uint16_t Port = 0;
    bool IsIpv6 = false;

    bool EveryAddress() const { return Host.empty(); }
    // As it was given: "127.0.0.1:9873", "[::1]:9873", ":9873".
    std::string Text() const;
};

// "127.0.0.1:9867", "[::1]:9867", "0.0.0.0:9867", and ":9867" for every
// address (IPv4 and IPv6), as Prometheus's exporters take it; false for
// anything else (host names included: the address is given, never looked up).
bool ParseListenAddress(const std::string& text, ListenAddress& address);

// The exporter's HTTP side, on libmicrohttpd: GET or HEAD of /metrics gives
// the exposition text, of / a short page linking to it. Other paths 404,
// other methods 405, a request with a body 413, request headers beyond
// kRequestMemory 431; a connection idle for the timeout is closed, and one
// client address holds at most kConnectionsPerClient connections, so a
// client that opens many and sends nothing cannot starve the scrapes of
// others. A few threads of its own serve scrapes side by side.
class MetricsServer {
public:
    using Render = std::function<std::string()>;

    static constexpr unsigned kThreads = 2;
    static constexpr unsigned kMaxConnections = 64;
    static constexpr unsigned kConnectionsPerClient = 8;
    static constexpr std::size_t kRequestMemory = 16 * 1024;
    static constexpr unsigned kDefaultTimeoutSeconds = 10;

    MetricsServer(Render render, unsigned timeoutSeconds = kDefaultTimeoutSeconds);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts listening; false with the reason when it cannot (the system's
    // own, taken where the step failed).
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
    int listenSocket_ = -1; // the daemon's once started; it closes it
};
