#include "metrics_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http_request.h"
#include "metrics_text.h"
#include "time_units.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kIndexPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sotra exporter</title></head>\n"
    "<body><h1>Sotra exporter</h1><p>Readings of the Sotra Sens sensors on this machine: "
    "<a href=\"metrics\">metrics</a>.</p></body></html>\n";
constexpr const char* kPlainText = "text/plain; charset=utf-8";
// Out of descriptors with no connection to give way: accepting waits this
// long rather than spin on a listening socket that stays readable.
constexpr int kAcceptBackoffMs = 100;
// Bytes read from one connection at a turn, so that one fast sender does not
// hold the others up.
constexpr std::size_t kReadChunk = 4096;
// How long an answered connection that is to close waits for the client to
// close first (as Go's server waits before its reset).
constexpr std::chrono::milliseconds kDrainTime{500};

// "Thu, 17 Dec 2026 21:27:55 GMT", in English whatever the locale.
std::string HttpDate()
{
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!::gmtime_r(&now, &utc))
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
        kDays[static_cast<std::size_t>(utc.tm_wday) % 7], utc.tm_mday,
        kMonths[static_cast<std::size_t>(utc.tm_mon) % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

struct Answer {
    int Status = 0;
    const char* Reason = "";
    std::string Body;
    const char* Type = kPlainText;
    const char* Allow = nullptr;
    bool Close = false; // whatever the client asked
};

Answer Decide(const HttpRequestHead& request, const MetricsServer::Render& render)
{
    using Verdict = HttpRequestHead::Verdict;
    if (request.Result == Verdict::BadHeader || request.Result == Verdict::NoHost)
        return {400, "Bad Request", "bad request\n", kPlainText, nullptr, true};
    if (request.HasBody) {
        // Nothing here takes a body: answer before reading it, and close.
        return {413, "Content Too Large", "request body not accepted\n", kPlainText, nullptr, true};
    }
    if (request.Path != "/" && request.Path != "/metrics")
        return {404, "Not Found", "not found; the metrics are at /metrics\n"};
    if (request.Method != "GET" && request.Method != "HEAD")
        return {405, "Method Not Allowed", "only GET and HEAD\n", kPlainText, "GET, HEAD"};
    if (request.Path == "/")
        return {200, "OK", kIndexPage, "text/html; charset=utf-8"};
    return {200, "OK", render(), kMetricsContentType};
}

std::string Written(const Answer& answer, bool withBody)
{
    std::string out = "HTTP/1.1 " + std::to_string(answer.Status) + " " + answer.Reason + "\r\nDate: " + HttpDate() +
        "\r\nContent-Type: " + answer.Type + "\r\n";
    if (answer.Allow)
        out += std::string("Allow: ") + answer.Allow + "\r\n";
    out += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\n";
    if (answer.Close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (withBody)
        out += answer.Body;
    return out;
}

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
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        reason = std::strerror(errno); // before close(), which may set errno again
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string ListenAddress::Text() const
{
    const std::string host = IsIpv6 ? "[" + Host + "]" : Host;
    return host + ":" + std::to_string(Port);
}

bool ParseListenAddress(const std::string& text, ListenAddress& address)
{
    ListenAddress parsed;
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == ':') {
        port = std::string_view(text).substr(1);
    } else if (!text.empty() && text.front() == '[') {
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

// The server's thread and every connection it holds. Only that thread
// touches the connections; Stop() reaches it through an eventfd.
class MetricsServer::Loop {
public:
    Loop(const Render& render, const Limits& limits, unsigned maxConnections, int listenFd, int epollFd, int wakeFd)
        : render_(render), limits_(limits), max_(maxConnections), listen_(listenFd), epoll_(epollFd), wake_(wakeFd)
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~Loop()
    {
        const std::uint64_t one = 1;
        // The thread ends at the next turn; a failed write would leave it
        // running, and nothing could end it then, so this must not fail.
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) { }
        thread_.join();
        for (Connection& c : connections_)
            ::close(c.Fd);
        ::close(wake_);
        ::close(epoll_);
        ::close(listen_);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

private:
    enum class State {
        Head, // reading a request's head, against the head deadline
        Idle, // kept alive, waiting for the next request's first byte
        Answering, // writing an answer, against the write deadline
        Draining, // answered and half-closed, reading what the client still sends
    };

    struct Connection {
        int Fd = -1;
        State Phase = State::Head;
        std::string In; // what came of the request (and any pipelined after it)
        std::string Out;
        std::size_t Sent = 0;
        bool CloseAfter = false;
        bool Closed = false; // closed this turn; removed at its end
        Clock::time_point Deadline;
        std::list<Connection>::iterator Self;
    };

    void Run()
    {
        Watch(listen_, EPOLLIN, &listen_);
        Watch(wake_, EPOLLIN, &wake_);
        std::array<epoll_event, 64> events{};
        bool acceptPaused = false;
        while (true) {
            int timeout = MsToNextDeadline();
            if (acceptPaused)
                timeout = timeout < 0 ? kAcceptBackoffMs : std::min(timeout, kAcceptBackoffMs);
            const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
            if (n < 0 && errno != EINTR)
                return; // cannot happen with valid descriptors; the next Stop() joins
            const Clock::time_point now = Clock::now();
            if (acceptPaused) {
                acceptPaused = false;
                Watch(listen_, EPOLLIN, &listen_);
            }
            for (int i = 0; i < n; ++i) {
                void* tag = events[static_cast<std::size_t>(i)].data.ptr;
                if (tag == &wake_)
                    return;
                if (tag == &listen_) {
                    if (!AcceptAll(now)) {
                        acceptPaused = true;
                        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
                    }
                    continue;
                }
                auto* c = static_cast<Connection*>(tag);
                if (!c->Closed)
                    Serve(*c, events[static_cast<std::size_t>(i)].events, now);
            }
            for (Connection& c : connections_) {
                if (!c.Closed && c.Deadline <= now) {
                    if (c.Phase == State::Draining)
                        Close(c); // the answer had its time to arrive
                    else
                        Abort(c);
                }
            }
            Sweep();
        }
    }

    void Watch(int fd, std::uint32_t events, void* tag)
    {
        epoll_event event{};
        event.events = events;
        event.data.ptr = tag;
        if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0)
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }

    int MsToNextDeadline() const
    {
        if (connections_.empty())
            return -1;
        Clock::time_point next = Clock::time_point::max();
        for (const Connection& c : connections_)
            next = std::min(next, c.Deadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        // epoll_wait takes an int; a minute bounds it and is soon enough.
        return static_cast<int>(std::clamp<long long>(left, 0, kMsPerMinute));
    }

    // Takes every connection waiting; false when out of descriptors with
    // nothing left to give way.
    bool AcceptAll(Clock::time_point now)
    {
        while (true) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && GiveWay())
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            if (live_ >= max_)
                GiveWay(); // the newcomer takes the place
            connections_.emplace_back();
            Connection& c = connections_.back();
            c.Self = std::prev(connections_.end());
            c.Fd = fd;
            c.Deadline = now + limits_.HeadDeadline;
            ++live_;
            Watch(fd, EPOLLIN | EPOLLRDHUP, &c);
        }
    }

    // Closes the connection that has waited longest for its client (the
    // list is kept in that order). False when there is none.
    bool GiveWay()
    {
        for (Connection& c : connections_) {
            if (!c.Closed) {
                Abort(c);
                return true;
            }
        }
        return false;
    }

    void Serve(Connection& c, std::uint32_t events, Clock::time_point now)
    {
        if (c.Phase == State::Answering) {
            if (events & (EPOLLERR | EPOLLHUP))
                Close(c);
            else
                Flush(c, now);
            return;
        }
        char buffer[kReadChunk];
        if (c.Phase == State::Draining) {
            const ssize_t got = ::recv(c.Fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                Close(c);
            return;
        }
        // One byte past the limit tells a head that is too long.
        const std::size_t room = std::min(sizeof buffer, kRequestMemory + 1 - std::min(c.In.size(), kRequestMemory));
        const ssize_t got = ::recv(c.Fd, buffer, room, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            Close(c); // the client went, or its connection broke
            return;
        }
        if (c.Phase == State::Idle) {
            // The next request has begun: its head gets the whole deadline.
            c.Phase = State::Head;
            c.Deadline = now + limits_.HeadDeadline;
        }
        c.In.append(buffer, static_cast<std::size_t>(got));
        TakeRequest(c, now);
    }

    // Answers the request at the head of c.In when it is whole.
    void TakeRequest(Connection& c, Clock::time_point now)
    {
        const std::size_t end = HttpHeadEnd(std::string_view(c.In).substr(0, kRequestMemory));
        if (end == 0) {
            if (c.In.size() > kRequestMemory) {
                Begin(c,
                    Answer{
                        431, "Request Header Fields Too Large", "request head too large\n", kPlainText, nullptr, true},
                    true, now);
            }
            return;
        }
        const HttpRequestHead request = ParseHttpRequestHead(std::string_view(c.In).substr(0, end));
        if (request.Result == HttpRequestHead::Verdict::Malformed) {
            Close(c); // not HTTP/1.x: nothing it would understand
            return;
        }
        Answer answer = Decide(request, render_);
        answer.Close = answer.Close || !request.KeepAlive;
        const bool withBody = request.Method != "HEAD";
        c.In.erase(0, end);
        Begin(c, answer, withBody, now);
    }

    void Begin(Connection& c, const Answer& answer, bool withBody, Clock::time_point now)
    {
        c.Out = Written(answer, withBody);
        c.Sent = 0;
        c.CloseAfter = answer.Close;
        c.Phase = State::Answering;
        c.Deadline = now + limits_.WriteDeadline;
        MoveToBack(c);
        Flush(c, now);
    }

    void Flush(Connection& c, Clock::time_point now)
    {
        while (c.Sent < c.Out.size()) {
            const ssize_t n = ::send(c.Fd, c.Out.data() + c.Sent, c.Out.size() - c.Sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Watch(c.Fd, EPOLLOUT, &c);
                return;
            }
            if (n <= 0) {
                Close(c);
                return;
            }
            c.Sent += static_cast<std::size_t>(n);
        }
        if (c.CloseAfter) {
            // Half-close, and read on until the client closes too: closing
            // with its bytes unread (a refused body, an oversized head) would
            // reset the connection, and a reset may drop the answer before
            // the client reads it.
            ::shutdown(c.Fd, SHUT_WR);
            c.Phase = State::Draining;
            c.In.clear();
            c.In.shrink_to_fit();
            c.Deadline = std::min(c.Deadline, now + kDrainTime);
            Watch(c.Fd, EPOLLIN | EPOLLRDHUP, &c);
            return;
        }
        c.Out.clear();
        c.Out.shrink_to_fit();
        c.Phase = State::Idle;
        c.Deadline = now + limits_.IdleTimeout;
        MoveToBack(c);
        Watch(c.Fd, EPOLLIN | EPOLLRDHUP, &c);
        if (!c.In.empty()) { // a pipelined request came with the last
            c.Phase = State::Head;
            c.Deadline = now + limits_.HeadDeadline;
            TakeRequest(c, now);
        }
    }

    // The connection starts waiting for its client anew: the youngest wait.
    void MoveToBack(Connection& c) { connections_.splice(connections_.end(), connections_, c.Self); }

    // A connection cut short (a deadline, or giving way) is reset, so that
    // the kernel drops what it still holds for the client at once.
    void Abort(Connection& c)
    {
        const linger now{1, 0};
        ::setsockopt(c.Fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        Close(c);
    }

    void Close(Connection& c)
    {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.Fd, nullptr);
        ::close(c.Fd);
        c.Fd = -1;
        c.Closed = true;
        --live_;
    }

    // Frees what was closed this turn, when no event of it can come any more.
    void Sweep()
    {
        connections_.remove_if([](const Connection& c) { return c.Closed; });
    }

    const Render& render_;
    const Limits limits_;
    const unsigned max_;
    int listen_;
    int epoll_;
    int wake_;
    std::list<Connection> connections_; // oldest wait for the client first
    unsigned live_ = 0;
    std::thread thread_; // last: started once the rest stands
};

MetricsServer::MetricsServer(Render render) : MetricsServer(std::move(render), Limits()) { }

MetricsServer::MetricsServer(Render render, Limits limits) : render_(std::move(render)), limits_(limits) { }

MetricsServer::~MetricsServer()
{
    Stop();
}

namespace {

// Raises the soft limit of open files towards wanted, within the hard limit;
// the connections that fit beside the spare descriptors.
unsigned FitConnections(unsigned wanted)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return std::min(wanted, 1024u - MetricsServer::kSpareDescriptors);
    const rlim_t need = static_cast<rlim_t>(wanted) + MetricsServer::kSpareDescriptors;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < need) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? need : std::min(need, files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= need)
        return wanted;
    // What is open already counts against the limit too; the spare covers it.
    const rlim_t room = files.rlim_cur > 2u * MetricsServer::kSpareDescriptors
        ? files.rlim_cur - MetricsServer::kSpareDescriptors
        : files.rlim_cur / 2;
    return static_cast<unsigned>(std::max<rlim_t>(room, 1));
}

} // namespace

bool MetricsServer::Start(const ListenAddress& address, std::string& error)
{
    Stop();
    std::string reason;
    const int fd = OpenListeningSocket(address, reason);
    if (fd < 0) {
        error = "cannot listen on " + address.Text() + ": " + reason;
        return false;
    }
    const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    const int wakeFd = epollFd < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd < 0 || wakeFd < 0) {
        error = "cannot listen on " + address.Text() + ": " + std::strerror(errno);
        if (epollFd >= 0)
            ::close(epollFd);
        ::close(fd);
        return false;
    }
    connectionLimit_ = FitConnections(std::max(limits_.MaxConnections, 1u));
    listenSocket_ = fd;
    loop_ = std::make_unique<Loop>(render_, limits_, connectionLimit_, fd, epollFd, wakeFd);
    return true;
}

void MetricsServer::Stop()
{
    loop_.reset(); // joins the thread and closes every socket
    listenSocket_ = -1;
}

std::uint16_t MetricsServer::Port() const
{
    if (!loop_)
        return 0;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}
