#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// The exporter's HTTP side, a loop of its own on one thread (epoll,
// non-blocking sockets): GET or HEAD of /metrics gives the exposition text,
// of / a short page linking to it. Other paths 404, other methods 405, a
// request with a body 413, a request head beyond kRequestMemory 431.
//
// No client, however slow or many, keeps a scrape from being answered: a
// request's head must be whole within the head deadline (bytes sent one at
// a time do not stretch it), an answer must be taken within the write
// deadline, a kept-alive connection may wait for its next request only the
// idle time, and when every connection is taken the one that has waited
// longest for its client is closed to make room for the newcomer. Rendering
// happens on the server's thread, one answer at a time.
class MetricsServer {
public:
    using Render = std::function<std::string()>;

    struct Limits {
        // High enough for a flood of idle and slow connections to sit beside
        // the scrapes (each costs a descriptor and at most kRequestMemory);
        // beyond it the longest-waiting connection gives way.
        unsigned MaxConnections = 1024;
        // A scrape's head comes in one packet; 5 s leaves room for a slow link.
        std::chrono::milliseconds HeadDeadline{5000};
        // The whole answer, however slowly the client reads it.
        std::chrono::milliseconds WriteDeadline{10000};
        // Between requests on a kept-alive connection.
        std::chrono::milliseconds IdleTimeout{10000};
    };

    static constexpr std::size_t kRequestMemory = 16 * 1024;
    // Descriptors kept free beside the connections: the sensors, the MQTT
    // client, the log, the server's own.
    static constexpr unsigned kSpareDescriptors = 64;

    explicit MetricsServer(Render render);
    MetricsServer(Render render, Limits limits);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts listening; false with the reason when it cannot (the system's
    // own, taken where the step failed). Raises the process's soft limit of
    // open files (RLIMIT_NOFILE) to fit the connections, as far as the hard
    // limit lets it, and takes fewer connections where it cannot.
    bool Start(const ListenAddress& address, std::string& error);
    void Stop();
    // The port listened on (the one the system chose, for port 0).
    std::uint16_t Port() const;
    // The connections taken at once, after Start (what the limit of open
    // files left of Limits::MaxConnections).
    unsigned ConnectionLimit() const noexcept { return connectionLimit_; }

private:
    class Loop;

    Render render_;
    Limits limits_;
    unsigned connectionLimit_ = 0;
    int listenSocket_ = -1;
    std::unique_ptr<Loop> loop_;
};
