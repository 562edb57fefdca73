// Scrape latency of a running exporter: N GETs of /metrics on loopback, one
// connection each as Prometheus makes them, then the same of / (the tiny
// page) as the anchor. Prints p50 and p99 of each and their ratio. With
// --flood, the scrapes go out again beside 200 idle connections from
// 127.0.0.1 (the scrapes' own address) and a slowloris from 127.0.0.2-9
// (64 connections, a byte each per second), and their ratio to the quiet
// ones is printed too.
//   bench_scrape PORT [N] [--flood]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// One request; the time to the server's close, in microseconds; -1 on failure.
double Get(std::uint16_t port, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A scrape not answered in 3 s counts as failed (Prometheus would have
    // given up later, but a failure is a failure).
    const timeval guard{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return -1;
    }
    char buffer[16384];
    std::string head; // the status line's start
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        if (head.size() < 12)
            head.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), 12 - head.size()));
    }
    ::close(fd);
    if (head.size() < 12 || head.compare(8, 4, " 200") != 0)
        return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double P50 = 0, P99 = 0;
    int Failed = 0;
};

Figures Measure(std::uint16_t port, const std::string& path, int count)
{
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i < count; ++i) {
        const double us = Get(port, path);
        if (us < 0)
            ++figures.Failed;
        else
            times.push_back(us);
    }
    if (times.empty())
        return figures;
    std::sort(times.begin(), times.end());
    figures.P50 = times[times.size() / 2];
    figures.P99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    return figures;
}

int Connect(std::uint16_t port, const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Idle connections and a slowloris, held until the end of the object.
class Flood {
public:
    explicit Flood(std::uint16_t port)
    {
        for (int i = 0; i < 200; ++i)
            Keep(idle_, Connect(port, "127.0.0.1"));
        for (int address = 2; address <= 9; ++address) {
            const std::string from = "127.0.0." + std::to_string(address);
            for (int i = 0; i < 8; ++i)
                Keep(slow_, Connect(port, from.c_str()));
        }
        sender_ = std::thread([this, port] { Trickle(port); });
    }
    ~Flood()
    {
        stop_ = true;
        sender_.join();
        for (const int fd : idle_)
            ::close(fd);
        for (const int fd : slow_)
            ::close(fd);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    std::size_t Held() const { return idle_.size() + slow_.size(); }

private:
    static void Keep(std::vector<int>& fds, int fd)
    {
        if (fd >= 0)
            fds.push_back(fd);
    }

    // A byte a second on each slow connection, and each one the server
    // closes opened again, so the slowloris never lets up.
    void Trickle(std::uint16_t port)
    {
        const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'a');
        std::size_t at = 0;
        while (!stop_) {
            for (std::size_t i = 0; i < slow_.size(); ++i) {
                if (::send(slow_[i], &head[at % head.size()], 1, MSG_NOSIGNAL) != 1) {
                    ::close(slow_[i]);
                    const std::string from = "127.0.0." + std::to_string(2 + i / 8);
                    slow_[i] = Connect(port, from.c_str());
                }
            }
            ++at;
            for (int tenth = 0; tenth < 10 && !stop_; ++tenth)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::vector<int> idle_;
    std::vector<int> slow_;
    std::atomic<bool> stop_{false};
    std::thread sender_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_scrape PORT [N] [--flood]\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const bool flood = argc > 3 && std::strcmp(argv[3], "--flood") == 0;
    const Figures metrics = Measure(port, "/metrics", count);
    const Figures index = Measure(port, "/", count);
    std::printf("scrape /metrics: p50 %.0f us, p99 %.0f us (%d failed of %d)\n", metrics.P50, metrics.P99,
        metrics.Failed, count);
    std::printf("anchor GET /:    p50 %.0f us, p99 %.0f us\n", index.P50, index.P99);
    if (index.P50 > 0 && index.P99 > 0)
        std::printf("ratio /metrics to /: p50 %.2f, p99 %.2f\n", metrics.P50 / index.P50, metrics.P99 / index.P99);
    int failed = metrics.Failed;
    if (flood) {
        const Flood held(port);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the slowloris under way
        const Figures flooded = Measure(port, "/metrics", count);
        std::printf(
            "scrape /metrics beside %zu idle and slow connections: p50 %.0f us, p99 %.0f us (%d failed of %d)\n",
            held.Held(), flooded.P50, flooded.P99, flooded.Failed, count);
        if (metrics.P50 > 0 && metrics.P99 > 0)
            std::printf(
                "ratio flooded to quiet: p50 %.2f, p99 %.2f\n", flooded.P50 / metrics.P50, flooded.P99 / metrics.P99);
        failed += flooded.Failed;
    }
    return failed == 0 ? 0 : 1;
}
