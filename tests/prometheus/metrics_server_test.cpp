/*
 * Tests for the Prometheus metrics HTTP server, its listen-address parser and the exporter's
 * option parser. A raw loopback Client sends hand-written HTTP and reads until the server closes,
 * with a 10 s receive guard so a hung server fails the test instead of blocking it.
 * MetricsServerTest starts a server on a system-chosen port with one-second deadlines and counts
 * renders. Standalone tests build servers with other limits to check connection caps, giving way
 * when full, write deadlines, the open-file limit and start errors. Some clients bind other
 * 127.0.0.x source addresses so the server sees them as distinct clients.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "exporter_options.h"
#include "metrics_server.h"
#include "metrics_text.h"
#include "time_units.h"

namespace {

// A plain TCP client on loopback; reads until the server closes or the
// guard time runs out.
class Client {
public:
    // from: the loopback address to connect from, to stand for another client.
    explicit Client(std::uint16_t port, const char* from = nullptr)
    {
        // SOCK_CLOEXEC keeps the descriptor from being inherited across an exec.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Every recv below waits at most 10 s; ReadAll reports an expiry as timedOut.
        timeval guard{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        // Binding before connect fixes the source address. The source port stays zero, so the
        // system still picks it.
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is stored, not asserted, so each test decides what a failed connect means.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }

    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    // Whether the server has ended the connection, without waiting.
    bool ClosedByServer()
    {
        char byte;
        // Peeks one byte without blocking. A result of 0 is an orderly close, and an error other
        // than would-block, such as a reset, also counts as closed. Pending data or nothing yet
        // counts as open.
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    void Send(const std::string& data)
    {
        // Loops because send may take only part of the data; MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of SIGPIPE.
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return; // the server may close early on an oversized request
            sent += static_cast<std::size_t>(n);
        }
    }
    // Everything until the server closes; timedOut when the guard ran out.
    std::string ReadAll(bool* timedOut = nullptr)
    {
        std::string data;
        char buffer[4096];
        while (true) {
            // Reads until recv returns 0 (server closed) or fails; data already read is returned
            // either way.
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                data.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // Only an expired receive guard sets timedOut; a reset leaves it false.
            if (timedOut)
                *timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return data;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

int StatusOf(const std::string& response)
{
    // Returns 0 for an empty reply or anything not starting with "HTTP/1.". In "HTTP/1.1 404 Not
    // Found", characters 9 to 11 are "404", so the result is 404.
    if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12)
        return 0;
    return std::stoi(response.substr(9, 3));
}

// Deadlines short enough for a test to wait them out.
MetricsServer::Limits ShortDeadlines()
{
    // Starts from the default Limits and shortens only the three deadlines to 1 s, so the timing
    // tests finish in seconds.
    MetricsServer::Limits limits;
    limits.HeadDeadline = std::chrono::milliseconds(1000);
    limits.IdleTimeout = std::chrono::milliseconds(1000);
    limits.WriteDeadline = std::chrono::milliseconds(1000);
    return limits;
}

class MetricsServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server_.Start({"127.0.0.1", 0, false}, error)) << error;
        port_ = server_.Port();
        ASSERT_NE(port_, 0);
    }

    // Sends a request that ends the connection after the answer.
    std::string Exchange(const std::string& request)
    {
        // Each exchange uses a fresh connection. ReadAll returns only when the server closes, so
        // each request passed here is one after which the server ends the connection.
        Client client(port_);
        EXPECT_TRUE(client.Connected());
        client.Send(request);
        return client.ReadAll();
    }

    // Atomic because the render callback runs inside the server while the test thread reads the
    // count. It is declared before server_, so it is initialized before the lambda that captures
    // this can run.
    std::atomic<int> renders_{0};
    MetricsServer server_{[this] {
                              ++renders_;
                              return RenderMetrics({}, "test");
                          },
        ShortDeadlines()};
    std::uint16_t port_ = 0;
};

struct HttpCase {
    const char* Name;
    std::string Request;
    int Status; // 0: the connection is closed without an answer
    const char* BodyHas; // empty: not checked
};

// Makes gtest name a case by Name instead of printing its request, which can run to 40000 bytes.
void PrintTo(const HttpCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MetricsServerRequestTest : public MetricsServerTest, public testing::WithParamInterface<HttpCase> { };

TEST_P(MetricsServerRequestTest, AnswersWithTheRightStatus)
{
    const HttpCase& c = GetParam();
    const std::string response = Exchange(c.Request);
    EXPECT_EQ(StatusOf(response), c.Status) << response.substr(0, 200);
    // BodyHas is a C string, so checking its first character skips the empty ones.
    if (*c.BodyHas) {
        EXPECT_NE(response.find(c.BodyHas), std::string::npos) << response.substr(0, 400);
    }
}

// Carries the Host header, without which the no_host case gets 400, and asks the server to close
// after answering.
const std::string kClose = "Host: 127.0.0.1\r\nConnection: close\r\n";

// Methods other than GET and HEAD get 405, even with an empty body. Any body, whether by length or
// chunked, gets 413. An over-large head gets 431, whether from one 40000-byte header or 2000 short
// ones. Paths other than / and /metrics, including ones below /metrics or climbing with "..", get
// 404.
INSTANTIATE_TEST_SUITE_P(Table, MetricsServerRequestTest,
    testing::Values(
        HttpCase{"metrics", "GET /metrics HTTP/1.1\r\n" + kClose + "\r\n", 200, "# TYPE sotra_sensor_up gauge"},
        HttpCase{"metrics_type", "GET /metrics HTTP/1.1\r\n" + kClose + "\r\n", 200,
            "text/plain; version=0.0.4; charset=utf-8"},
        HttpCase{"head", "HEAD /metrics HTTP/1.1\r\n" + kClose + "\r\n", 200, ""},
        HttpCase{"http10", "GET /metrics HTTP/1.0\r\n\r\n", 200, "sotra_exporter_build_info"},
        HttpCase{"index", "GET / HTTP/1.1\r\n" + kClose + "\r\n", 200, "href=\"metrics\""},
        HttpCase{"unknown_path", "GET /nope HTTP/1.1\r\n" + kClose + "\r\n", 404, ""},
        HttpCase{"below_metrics", "GET /metrics/x HTTP/1.1\r\n" + kClose + "\r\n", 404, ""},
        HttpCase{"traversal", "GET /../etc/passwd HTTP/1.1\r\n" + kClose + "\r\n", 404, ""},
        HttpCase{"post_empty", "POST /metrics HTTP/1.1\r\n" + kClose + "Content-Length: 0\r\n\r\n", 405, ""},
        HttpCase{"delete", "DELETE / HTTP/1.1\r\n" + kClose + "\r\n", 405, ""},
        HttpCase{"unknown_method", "BREW /metrics HTTP/1.1\r\n" + kClose + "\r\n", 405, ""},
        HttpCase{"body", "PUT /metrics HTTP/1.1\r\n" + kClose + "Content-Length: 5\r\n\r\nhello", 413, ""},
        HttpCase{"huge_body", "POST /metrics HTTP/1.1\r\n" + kClose + "Content-Length: 100000000\r\n\r\n", 413, ""},
        HttpCase{"chunked",
            "POST / HTTP/1.1\r\n" + kClose + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 413, ""},
        HttpCase{"huge_header", "GET /metrics HTTP/1.1\r\n" + kClose + "X-Big: " + std::string(40000, 'a') + "\r\n\r\n",
            431, ""},
        HttpCase{"many_headers",
            "GET /metrics HTTP/1.1\r\n" + kClose +
                [] {
                    // Builds 2000 lines, "X-0: v" through "X-1999: v".
                    std::string h;
                    for (int i = 0; i < 2000; ++i)
                        h += "X-" + std::to_string(i) + ": v\r\n";
                    return h;
                }() +
                "\r\n",
            431, ""},
        HttpCase{"no_host", "GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n", 400, ""},
        HttpCase{"garbage", "HELLO\r\n\r\n", 0, ""}), // closed without an answer
    [](const testing::TestParamInfo<HttpCase>& param) { return std::string(param.param.Name); });

// Sends nothing. The server must close within its 1 s deadlines, well before the 10 s guard would
// make ReadAll report timedOut; the 8 s bound allows for a slow machine.
TEST_F(MetricsServerTest, SilentClientIsTimedOut)
{
    Client client(port_);
    ASSERT_TRUE(client.Connected());
    const auto start = std::chrono::steady_clock::now();
    bool timedOut = false;

    const std::string got = client.ReadAll(&timedOut); // sends nothing

    EXPECT_FALSE(timedOut) << "the server should close first";
    EXPECT_TRUE(got.empty()) << got;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// Slowloris: each byte comes before any idle time would run out, and the
// head still never ends; the deadline is for the head as a whole.
TEST_F(MetricsServerTest, SlowHeadIsCutAtItsDeadlineWhateverItsPace)
{
    Client client(port_);
    ASSERT_TRUE(client.Connected());
    const auto start = std::chrono::steady_clock::now();
    // The head is 23 + 17 + 8 + 200 = 248 bytes. At 50 ms a byte it would take about 12.4 s and
    // never ends with a blank line, so only the 1 s head deadline can stop it.
    const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
    bool closed = false;
    for (const char byte : head) {
        // A failed send or a peek that shows the connection closed both mean the server cut it
        // off.
        if (::send(client.Fd(), &byte, 1, MSG_NOSIGNAL) != 1 || client.ClosedByServer()) {
            closed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    EXPECT_TRUE(closed) << "a head 50 ms a byte should not outlive its 1 s deadline";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Prometheus keeps its connection between scrapes; requests sent together
// are answered in turn.
TEST_F(MetricsServerTest, KeptAliveConnectionAnswersEachRequestInTurn)
{
    Client client(port_);
    ASSERT_TRUE(client.Connected());
    // Three requests go out in one write, and only the last asks for close, so ReadAll returns
    // after all three answers.
    client.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nHEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                "GET /nope HTTP/1.1\r\n" +
        kClose + "\r\n");

    const std::string got = client.ReadAll();

    std::vector<int> statuses;
    // Collects the code of every status line in order, searching again from the character after
    // each match.
    for (std::size_t at = got.find("HTTP/1.1 "); at != std::string::npos; at = got.find("HTTP/1.1 ", at + 1))
        statuses.push_back(std::stoi(got.substr(at + 9, 3)));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 404})) << got.substr(0, 300);
    // Only the GET of /metrics renders; HEAD of the index and the 404 do not, hence one render.
    EXPECT_EQ(renders_.load(), 1);
}

TEST_F(MetricsServerTest, ConcurrentScrapesAreAllServed)
{
    // Eight threads each make ten sequential scrapes, 80 in all. Each scrape must get 200 and
    // trigger its own render.
    constexpr int kClients = 8;
    constexpr int kScrapes = 10;
    std::atomic<int> ok{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            for (int s = 0; s < kScrapes; ++s) {
                Client client(port_);
                client.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");
                if (StatusOf(client.ReadAll()) == 200)
                    ++ok;
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(ok.load(), kClients * kScrapes);
    EXPECT_EQ(renders_.load(), kClients * kScrapes);
}

// Deadlines no test waits out: only making room can let a scrape in.
MetricsServer::Limits LongDeadlines(unsigned connections)
{
    // Each deadline is kMsPerMinute milliseconds, far beyond the client's 10 s guard.
    MetricsServer::Limits limits;
    limits.MaxConnections = connections;
    limits.HeadDeadline = std::chrono::milliseconds(kMsPerMinute);
    limits.IdleTimeout = std::chrono::milliseconds(kMsPerMinute);
    limits.WriteDeadline = std::chrono::milliseconds(kMsPerMinute);
    return limits;
}

// One client opening as many connections as the server takes in all and
// sending nothing must not lock out another client's scrape. The deadlines
// are far beyond the client's 10 s guard, so waiting them out fails.
TEST(MetricsServerClients, OneHoldingManyIdleConnectionsDoesNotStarveAnother)
{
    MetricsServer server([] { return std::string("sotra_up 1\n"); }, LongDeadlines(16));
    std::string error;
    ASSERT_TRUE(server.Start({"127.0.0.1", 0, false}, error)) << error;
    ASSERT_EQ(server.ConnectionLimit(), 16u);
    std::vector<std::unique_ptr<Client>> idle;
    for (unsigned i = 0; i < server.ConnectionLimit(); ++i) {
        idle.push_back(std::make_unique<Client>(server.Port(), "127.0.0.1"));
        ASSERT_TRUE(idle.back()->Connected());
    }

    Client other(server.Port(), "127.0.0.2");
    ASSERT_TRUE(other.Connected());
    other.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");

    EXPECT_EQ(StatusOf(other.ReadAll()), 200);
}

// With every connection taken, the newcomer gets the place of the one that
// has waited longest; the others stay, each a client that may yet speak.
TEST(MetricsServerClients, WhenFullTheLongestWaitingConnectionGivesWay)
{
    // Four connections fill the limit. Each sends one byte and pauses 20 ms, so the server accepts
    // them in a known order.
    MetricsServer server([] { return std::string("sotra_up 1\n"); }, LongDeadlines(4));
    std::string error;
    ASSERT_TRUE(server.Start({"127.0.0.1", 0, false}, error)) << error;
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Client>(server.Port()));
        ASSERT_TRUE(idle.back()->Connected());
        // Each accepted before the next comes, so their order is the server's.
        idle.back()->Send("G");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    Client scrape(server.Port());
    scrape.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");
    EXPECT_EQ(StatusOf(scrape.ReadAll()), 200);

    bool timedOut = true;
    EXPECT_EQ(idle.front()->ReadAll(&timedOut), "");
    EXPECT_FALSE(timedOut) << "the oldest should have been closed";
    // The youngest still holds its place: it finishes its request.
    idle.back()->Send("ET /metrics HTTP/1.1\r\n" + kClose + "\r\n");
    EXPECT_EQ(StatusOf(idle.back()->ReadAll()), 200);
}

// A scrape from the address Prometheus on the same box uses, beside 200
// connections from that very address that send nothing and a slowloris from
// 8 other loopback addresses (64 connections, a byte each per second), all
// with the limits the exporter ships: the scrape is answered while the flood
// holds. The latency is printed; bench/exporter-bench.sh measures it.
TEST(MetricsServerClients, ScrapeIsAnsweredThroughAnIdleFloodAndASlowloris)
{
    // Default Limits, the ones the exporter ships with.
    MetricsServer server([] { return RenderMetrics({}, "test"); });
    std::string error;
    ASSERT_TRUE(server.Start({"127.0.0.1", 0, false}, error)) << error;
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<Client>(server.Port(), "127.0.0.1"));
        ASSERT_TRUE(idle.back()->Connected());
    }
    std::vector<std::unique_ptr<Client>> slow;
    for (int address = 2; address <= 9; ++address) {
        const std::string from = "127.0.0." + std::to_string(address);
        for (int i = 0; i < 8; ++i) {
            slow.push_back(std::make_unique<Client>(server.Port(), from.c_str()));
            ASSERT_TRUE(slow.back()->Connected());
        }
    }
    const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Every slow client sends "G", then after a second "E"; the head never gets further.
    for (std::size_t at = 0; at < 2; ++at) { // two bytes each, a second apart
        for (auto& client : slow)
            client->Send(head.substr(at, 1));
        if (at == 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    Client scrape(server.Port(), "127.0.0.1");
    ASSERT_TRUE(scrape.Connected());
    const auto start = std::chrono::steady_clock::now();
    scrape.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");
    const std::string answer = scrape.ReadAll();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(StatusOf(answer), 200) << answer.substr(0, 200);
    EXPECT_NE(answer.find("sotra_exporter_build_info"), std::string::npos);
    // Generous for two busy cores: an answer kept waiting behind the flood
    // would take the flood's deadlines, seconds.
    EXPECT_LT(took, std::chrono::seconds(2));
    std::printf("scrape answered in %.1f ms beside 200 idle connections and 64 slow ones\n",
        std::chrono::duration<double, std::milli>(took).count());
    // The flood still held while the scrape went through.
    int held = 0;
    for (auto& client : idle)
        held += client->ClosedByServer() ? 0 : 1;
    for (auto& client : slow)
        held += client->ClosedByServer() ? 0 : 1;
    // 264 is 200 idle plus 64 slow connections; none may have been closed to let the scrape in.
    EXPECT_EQ(held, 264);
}

// A client that asks and never reads keeps its answer only for the write
// deadline, and nobody else waits for it meanwhile.
TEST(MetricsServerClients, AnswerNotReadIsDroppedAtItsDeadline)
{
    // An 8 MiB answer, meant to exceed what the socket buffers hold while stuck reads nothing. It
    // is declared before the server, so it outlives the callback that references it.
    const std::string big(8 * 1024 * 1024, 'x');
    MetricsServer::Limits limits;
    limits.WriteDeadline = std::chrono::milliseconds(500);
    MetricsServer server([&big] { return big; }, limits);
    std::string error;
    ASSERT_TRUE(server.Start({"127.0.0.1", 0, false}, error)) << error;
    Client stuck(server.Port());
    stuck.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");
    const auto start = std::chrono::steady_clock::now();

    // Served while stuck's answer is still pending, which shows an unread answer holds up no one
    // else.
    Client other(server.Port());
    other.Send("GET / HTTP/1.1\r\n" + kClose + "\r\n");
    EXPECT_EQ(StatusOf(other.ReadAll()), 200);

    // Waits until 1.5 s after the request, three times the 500 ms write deadline.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1500));
    bool timedOut = true;
    const std::string got = stuck.ReadAll(&timedOut);

    EXPECT_FALSE(timedOut);
    EXPECT_LT(got.size(), big.size()) << "the answer should have been cut off, not kept for the client";
}

struct FileLimitCase {
    const char* Name;
    rlim_t Soft;
    rlim_t Hard; // 0: as the test runs with
    unsigned Connections; // 0: Limits::MaxConnections
    rlim_t SoftAfter; // 0: MaxConnections and the spare descriptors
};

void PrintTo(const FileLimitCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MetricsServerFileLimitTest : public testing::TestWithParam<FileLimitCase> { };

// A systemd service starts with a soft limit of 1024 open files: the server
// raises it to hold its connections, and where the hard limit will not let
// it, holds fewer. In a child process, as a lowered hard limit is for good.
TEST_P(MetricsServerFileLimitTest, RaisesTheSoftLimitOrHoldsFewerConnections)
{
    const FileLimitCase& c = GetParam();
    const MetricsServer::Limits defaults;
    // A zero in the table means the default MaxConnections and, for the soft limit, MaxConnections
    // plus kSpareDescriptors.
    const unsigned connections = c.Connections ? c.Connections : defaults.MaxConnections;
    const rlim_t softAfter = c.SoftAfter ? c.SoftAfter : defaults.MaxConnections + MetricsServer::kSpareDescriptors;
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    // The child keeps this process's hard limit when Hard is 0, so the expected soft limit must
    // fit under it; otherwise the case is skipped.
    if (c.Hard == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < softAfter)
        GTEST_SKIP() << "the hard limit of open files here is " << now.rlim_max;
    // Runs in the death-test child, because a lowered hard limit cannot be raised again. Exit code
    // 10 means setrlimit failed, 11 means Start failed, 12 means the wrong connection count or
    // soft limit, and 0 means success.
    const auto child = [&] {
        const rlimit set{c.Soft, c.Hard ? c.Hard : now.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &set) != 0)
            std::_Exit(10);
        MetricsServer server([] { return std::string(); });
        std::string error;
        if (!server.Start({"127.0.0.1", 0, false}, error))
            std::_Exit(11);
        rlimit after{};
        ::getrlimit(RLIMIT_NOFILE, &after);
        std::_Exit(server.ConnectionLimit() == connections && after.rlim_cur == softAfter ? 0 : 12);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "") << c.Name;
}

// For example, with hard 512 the server may raise the soft limit only to 512 and holds 512 −
// kSpareDescriptors connections. With soft limits of 1024 or 100 under a roomy hard limit, it
// raises the soft limit to the full default.
INSTANTIATE_TEST_SUITE_P(Table, MetricsServerFileLimitTest,
    testing::Values(FileLimitCase{"systemd_soft_limit", 1024, 0, 0, 0}, FileLimitCase{"low_soft_limit", 100, 0, 0, 0},
        FileLimitCase{"hard_limit_below", 256, 512, 512 - MetricsServer::kSpareDescriptors, 512}),
    [](const testing::TestParamInfo<FileLimitCase>& param) { return std::string(param.param.Name); });

TEST(MetricsServerStart, PortInUseIsToldWithTheSystemsReason)
{
    MetricsServer first([] { return std::string(); });
    std::string error;
    ASSERT_TRUE(first.Start({"127.0.0.1", 0, false}, error)) << error;
    MetricsServer second([] { return std::string(); });
    errno = ENOENT; // a stale errno must not be what the message says

    // The second server asks for the port the first already holds, so Start fails. The message
    // must carry the address, the port and strerror(EADDRINUSE).
    ASSERT_FALSE(second.Start({"127.0.0.1", first.Port(), false}, error));

    EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(first.Port()) + ": " + std::strerror(EADDRINUSE));
}

TEST(MetricsServerStart, EveryAddressTakesLoopbackClientsToo)
{
    MetricsServer server([] { return std::string("sotra_up 1\n"); });
    std::string error;
    // An empty host, as ":9873" parses to, listens on every address, and a loopback client must
    // still reach it.
    ASSERT_TRUE(server.Start({"", 0, false}, error)) << error;
    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send("GET /metrics HTTP/1.1\r\n" + kClose + "\r\n");

    EXPECT_EQ(StatusOf(client.ReadAll()), 200);
}

struct AddressCase {
    const char* Text;
    bool Ok;
    const char* Host;
    int Port;
    bool Ipv6;
};

class ListenAddressTest : public testing::TestWithParam<AddressCase> { };

TEST_P(ListenAddressTest, ParsesOnlyNumericAddresses)
{
    const AddressCase& c = GetParam();
    ListenAddress address;
    ASSERT_EQ(ParseListenAddress(c.Text, address), c.Ok) << c.Text;
    if (c.Ok) {
        EXPECT_EQ(address.Host, c.Host);
        EXPECT_EQ(address.Port, c.Port);
        EXPECT_EQ(address.IsIpv6, c.Ipv6);
    }
}

// Accepts numeric IPv4, or IPv6 in brackets, followed by a port up to 65535; ":PORT" alone gives
// an empty host. Names, a missing or empty port, unbracketed IPv6, signs, spaces and trailing text
// are refused.
INSTANTIATE_TEST_SUITE_P(Cases, ListenAddressTest,
    testing::Values(AddressCase{"127.0.0.1:9873", true, "127.0.0.1", 9873, false},
        AddressCase{"0.0.0.0:80", true, "0.0.0.0", 80, false}, AddressCase{"[::1]:9873", true, "::1", 9873, true},
        AddressCase{"localhost:9873", false, "", 0, false}, AddressCase{"127.0.0.1", false, "", 0, false},
        AddressCase{"127.0.0.1:", false, "", 0, false}, AddressCase{"127.0.0.1:65536", false, "", 0, false},
        AddressCase{"127.0.0.1:-1", false, "", 0, false}, AddressCase{"::1:9873", false, "", 0, false},
        AddressCase{"[::1]9873", false, "", 0, false}, AddressCase{"", false, "", 0, false},
        AddressCase{":9873", true, "", 9873, false}, AddressCase{":", false, "", 0, false},
        AddressCase{":99999", false, "", 0, false}, AddressCase{":+80", false, "", 0, false},
        AddressCase{"127.0.0.1: 80", false, "", 0, false}, AddressCase{"[::1]:9873x", false, "", 0, false}));

} // namespace

namespace {

struct ExporterArgsCase {
    std::vector<std::string_view> Args;
    bool Ok;
    const char* Host;
    int Port;
    int Simulate;
    bool Help = false;
    bool Version = false;
};

// Names a case by its arguments, each followed by a space.
void PrintTo(const ExporterArgsCase& c, std::ostream* out)
{
    for (const std::string_view arg : c.Args)
        *out << arg << ' ';
}

class ExporterOptionsTest : public testing::TestWithParam<ExporterArgsCase> { };

TEST_P(ExporterOptionsTest, ParsesOrRefuses)
{
    const ExporterArgsCase& c = GetParam();
    ExporterOptions options;
    std::string error;
    ASSERT_EQ(ParseExporterOptions(c.Args, options, error), c.Ok) << error;
    if (c.Ok) {
        EXPECT_EQ(options.Prometheus.Listen.Host, c.Host);
        EXPECT_EQ(options.Prometheus.Listen.Port, c.Port);
        EXPECT_EQ(options.Simulate, c.Simulate);
        EXPECT_EQ(options.Help, c.Help);
        EXPECT_EQ(options.Version, c.Version);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExporterOptionsTest,
    testing::Values(ExporterArgsCase{{}, true, "127.0.0.1", kExporterDefaultPort, 0},
        ExporterArgsCase{{"--listen", "[::1]:9100", "--simulate", "8"}, true, "::1", 9100, 8},
        ExporterArgsCase{{"--simulate", "64", "-v"}, true, "127.0.0.1", kExporterDefaultPort, 64},
        ExporterArgsCase{{"--simulate", "0"}, false, "", 0, 0}, ExporterArgsCase{{"--simulate", "65"}, false, "", 0, 0},
        ExporterArgsCase{{"--simulate", "x"}, false, "", 0, 0}, ExporterArgsCase{{"--simulate"}, false, "", 0, 0},
        ExporterArgsCase{{"--listen", "example.org:80"}, false, "", 0, 0},
        ExporterArgsCase{{"--port", "1"}, false, "", 0, 0},
        ExporterArgsCase{{"--web.listen-address=[::1]:9100", "--simulate=8"}, true, "::1", 9100, 8},
        ExporterArgsCase{{"--web.listen-address", ":9873"}, true, "", 9873, 0},
        ExporterArgsCase{{"--listen=192.0.2.10:9873"}, true, "192.0.2.10", 9873, 0},
        ExporterArgsCase{{"--listen", "127.0.0.1:1", "--web.listen-address=127.0.0.1:2"}, true, "127.0.0.1", 2, 0},
        ExporterArgsCase{{"--version"}, true, "127.0.0.1", kExporterDefaultPort, 0, false, true},
        ExporterArgsCase{{"-h"}, true, "127.0.0.1", kExporterDefaultPort, 0, true, false},
        ExporterArgsCase{{"--web.listen-address"}, false, "", 0, 0},
        ExporterArgsCase{{"--web.listen-address=127.0.0.1:65536"}, false, "", 0, 0},
        ExporterArgsCase{{"--web.listen-address=9873"}, false, "", 0, 0},
        ExporterArgsCase{{"--simulate=+8"}, false, "", 0, 0}, ExporterArgsCase{{"--simulate=08x"}, false, "", 0, 0},
        ExporterArgsCase{{"--verbose=maybe"}, false, "", 0, 0}));

} // namespace

namespace {

#if SOTRA_EXPORTER_MQTT
TEST(ExporterSides, HelpNamesTheMqttOptions)
{
    // The usage text must open an MQTT section that lists --mqtt.broker.
    EXPECT_NE(ExporterUsage().find("\nMQTT options:\n  --mqtt.broker URL"), std::string::npos);
}
#else
// Built without the MQTT side: Prometheus alone, and every --mqtt.* option
// refused by name with the reason, --help or not.
TEST(ExporterSides, WithoutMqttEveryMqttOptionIsRefused)
{
    // Each line must be refused by naming the --mqtt. option and "built without MQTT", including
    // the one that also asks for --help.
    const std::vector<std::vector<std::string_view>> lines = {
        {"--mqtt.broker", "mqtt://broker.lan"},
        {"--mqtt.broker=mqtt://broker.lan", "--help"},
        {"--simulate", "2", "--mqtt.interval=5"},
    };
    for (const auto& args : lines) {
        ExporterOptions options;
        std::string error;
        EXPECT_FALSE(ParseExporterOptions(args, options, error)) << args[0];
        EXPECT_NE(error.find("--mqtt."), std::string::npos) << error;
        EXPECT_NE(error.find("built without MQTT"), std::string::npos) << error;
    }
    ExporterOptions options;
    std::string error;
    // Without MQTT, --web.disable would leave nothing running, so it is refused with "nothing to
    // do".
    EXPECT_FALSE(ParseExporterOptions({"--web.disable"}, options, error));
    EXPECT_NE(error.find("nothing to do"), std::string::npos) << error;
    // The same options object is reused; a plain simulate run must still parse.
    EXPECT_TRUE(ParseExporterOptions({"--simulate", "2"}, options, error)) << error;
    EXPECT_NE(ExporterUsage().find("\nMQTT is not built in"), std::string::npos);
    EXPECT_EQ(ExporterUsage().find("--mqtt.broker URL"), std::string::npos);
}
#endif

} // namespace
