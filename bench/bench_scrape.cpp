// Scrape latency of a running exporter: N GETs of /metrics on loopback, one
// connection each as Prometheus makes them, then the same of / (the tiny
// page) as the anchor. Prints p50 and p99 of each and their ratio.
//   bench_scrape PORT [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One request; the time to the server's close, in microseconds; -1 on failure.
double Get(std::uint16_t port, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_scrape PORT [N]\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const Figures metrics = Measure(port, "/metrics", count);
    const Figures index = Measure(port, "/", count);
    std::printf("scrape /metrics: p50 %.0f us, p99 %.0f us (%d failed of %d)\n", metrics.P50, metrics.P99,
        metrics.Failed, count);
    std::printf("anchor GET /:    p50 %.0f us, p99 %.0f us\n", index.P50, index.P99);
    if (index.P50 > 0 && index.P99 > 0)
        std::printf("ratio /metrics to /: p50 %.2f, p99 %.2f\n", metrics.P50 / index.P50, metrics.P99 / index.P99);
    return metrics.Failed == 0 ? 0 : 1;
}
