// The exporter's MqttPublisher assembled, against Debian's mosquitto broker
// on loopback, with a clock of the test's own: Home Assistant's birth
// answered at most once per kBirthAnswerSeconds however many come, a broker
// frozen mid-session and sessions taken over again and again by a second
// client with the same id each named in the log; a broker of MQTT 3.1.1
// alone spoken to in it. Skipped where mosquitto is missing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "mqtt_publisher.h"

namespace {

using namespace std::chrono_literals;

// Returns the first of three fixed install paths that the current user may execute, or an empty
// string when none is, which SetUp takes as the cue to skip.
std::string FindBroker()
{
    for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"}) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return {};
}

// Serves as a readiness probe: one TCP connect to the loopback port, with the socket closed
// whether it succeeded or not, so repeated polling leaves no descriptors behind.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Binds to port 0 (sin_port stays zero from the value-initialised address), so the kernel picks a
// free loopback port. getsockname reads that number back, and the socket is closed so mosquitto
// can bind the same number.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// mosquitto on 127.0.0.1 with a config of its own in a temporary folder.
class Broker {
public:
    // Writes the config, forks, and execs mosquitto in the child with its output appended to
    // broker.log in dir. The parent then polls until the port accepts, giving up after 100 tries
    // 50 ms apart, about 5 s.
    bool Start(const std::string& program, const std::filesystem::path& dir)
    {
        port_ = FreePort();
        const std::string config = (dir / "mosquitto.conf").string();
        // As root it would switch to a user of its own, who may not read dir.
        const passwd* user = ::getpwuid(::getuid());
        std::ofstream(config) << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence false\n"
                              << "user " << (user != nullptr ? user->pw_name : "root") << "\n";
        const std::string log = (dir / "broker.log").string();
        pid_ = ::fork();
        // Child side. _exit(127) is reached only if execl fails, so the child never runs on into
        // the test's own code.
        if (pid_ == 0) {
            std::freopen(log.c_str(), "a", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl(program.c_str(), program.c_str(), "-c", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (Accepts(port_))
                return true;
            std::this_thread::sleep_for(50ms); // the broker's own start, no clock of ours
        }
        return false;
    }
    // SIGCONT comes before SIGTERM because a broker stopped by Freeze would not act on SIGTERM
    // while stopped. Without it, waitpid would block and the test would hang.
    ~Broker()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // SIGSTOP halts the broker but leaves its sockets open. Clients therefore see silence rather
    // than a closed connection, and only keep-alive can notice it.
    void Freeze() { ::kill(pid_, SIGSTOP); }
    void Thaw() { ::kill(pid_, SIGCONT); }
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A client of the test's own: counts what arrives on each topic, and
// publishes as Home Assistant would.
class Watcher {
public:
    // Creates a clean-session client whose userdata is this Watcher, so the captureless callbacks
    // can find it. The connect and subscribe are queued before the network loop thread starts.
    // Start then waits up to 5 s for the SUBACK, so nothing the publisher sends after Start
    // returns goes unseen.
    bool Start(int port, const std::string& topic)
    {
        client_ = mosquitto_new(nullptr, true, this);
        // Runs on libmosquitto's loop thread. Every arriving topic is appended under lock_ and
        // waiters are woken, which is why Count and WaitCount lock too.
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto& watcher = *static_cast<Watcher*>(self);
            std::lock_guard guard(watcher.lock_);
            watcher.topics_.emplace_back(message->topic);
            watcher.arrived_.notify_all();
        });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            auto& watcher = *static_cast<Watcher*>(self);
            std::lock_guard guard(watcher.lock_);
            watcher.subscribed_ = true;
            watcher.arrived_.notify_all();
        });
        // Any failing call returns false before the wait. The destructor still cleans up, because
        // client_ is already set.
        if (mosquitto_connect(client_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_subscribe(client_, nullptr, topic.c_str(), 0) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS)
            return false;
        std::unique_lock lock(lock_);
        return arrived_.wait_for(lock, 5s, [this] { return subscribed_; });
    }
    // Disconnect is sent first, then loop_stop(force = true) ends the loop thread, and only then
    // is the client destroyed, so no callback runs on a freed Watcher.
    ~Watcher()
    {
        if (client_ != nullptr) {
            mosquitto_disconnect(client_);
            mosquitto_loop_stop(client_, true);
            mosquitto_destroy(client_);
        }
    }
    // Takes a snapshot without waiting. Tests use it after a sleep to show that nothing more
    // arrived.
    int Count(const std::string& topic)
    {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(topics_.begin(), topics_.end(), topic));
    }
    // Waits up to 8 s until at least count messages have arrived on topic, so a test can wait on
    // the publisher's own answer without knowing its timing.
    bool WaitCount(const std::string& topic, int count)
    {
        std::unique_lock lock(lock_);
        return arrived_.wait_for(lock, 8s, [&] {
            return std::count(topics_.begin(), topics_.end(), topic) >= count;
        });
    }
    // QoS 1, so none is dropped on the way to the broker.
    void Publish(const std::string& topic, const std::string& payload, int times)
    {
        // Each call only queues the message; the loop thread sends it. The retain flag is false,
        // so the births are not kept by the broker for later subscribers.
        for (int i = 0; i < times; ++i)
            mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                false);
    }

private:
    mosquitto* client_ = nullptr;
    std::mutex lock_;
    std::condition_variable arrived_;
    bool subscribed_ = false;
    // Every topic received, in order and with repeats kept, so that Count tells how many times
    // each was sent.
    std::vector<std::string> topics_;
};

// A broker of MQTT 3.1.1 alone, as older ones are, scripted byte by byte
// (no such broker is at hand): a CONNECT of MQTT 5 is answered with 3.1.1's
// "unacceptable protocol version" and closed; one of 3.1.1 is taken, a
// SUBSCRIBE answered, each PUBLISH counted.
class OldBroker {
public:
    // Binds an ephemeral loopback port, reads the number back, and only then starts Serve.
    // listener_ and port_ must be set before the thread reads them.
    OldBroker()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stopping_ makes every Wait return within one 50 ms poll, so join returns even while
    // a client is still connected.
    ~OldBroker()
    {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    int Refused() const { return refused_; }
    int Published() const { return published_; }

private:
    // Polls in 50 ms steps until fd is readable or stopping_ is set. Poll errors and timeouts
    // simply loop again.
    bool Wait(int fd)
    {
        pollfd ready{fd, POLLIN, 0};
        while (!stopping_) {
            if (::poll(&ready, 1, 50) > 0)
                return true;
        }
        return false;
    }
    // Reads exactly size bytes across short reads. Returns false on stop, end of stream (0) or a
    // read error, which ends the current connection.
    bool Read(int fd, unsigned char* into, std::size_t size)
    {
        for (std::size_t got = 0; got < size;) {
            if (!Wait(fd))
                return false;
            const ssize_t n = ::read(fd, into + got, size - got);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    // One packet: its first byte and what follows the remaining length.
    bool Packet(int fd, unsigned char& type, std::vector<unsigned char>& body)
    {
        if (!Read(fd, &type, 1))
            return false;
        std::size_t length = 0;
        unsigned char byte = 0;
        // The MQTT remaining length is read 7 bits per byte, lowest group first, for at most four
        // bytes. For example, 0xC1 0x02 gives 0x41 | (2 << 7) = 321.
        for (int shift = 0; shift < 28; shift += 7) {
            if (!Read(fd, &byte, 1))
                return false;
            length |= static_cast<std::size_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        body.resize(length);
        // Zero-length packets such as PINGREQ and DISCONNECT have no body to read.
        return length == 0 || Read(fd, body.data(), length);
    }
    // One write per reply, with the result deliberately ignored. Replies are at most five bytes.
    void Send(int fd, std::initializer_list<unsigned char> bytes)
    {
        const std::vector<unsigned char> data(bytes);
        [[maybe_unused]] const ssize_t sent = ::write(fd, data.data(), data.size());
    }
    // Serves one connection at a time, to its end, before accepting the next. This matches a
    // publisher that reconnects after a refusal.
    void Serve()
    {
        while (Wait(listener_)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            unsigned char type = 0;
            std::vector<unsigned char> body;
            // CONNECT: "\0\4MQTT", then the protocol level.
            if (fd >= 0 && Packet(fd, type, body) && type == 0x10 && body.size() > 6) {
                // Any protocol level other than 4 (MQTT 3.1.1) is counted and answered with a
                // refusing CONNACK. The connection is then closed below.
                if (body[6] != 4) {
                    ++refused_;
                    Send(fd, {0x20, 0x02, 0x00, 0x01});
                } else {
                    Send(fd, {0x20, 0x02, 0x00, 0x00});
                    // In an accepted session, every PUBLISH is counted whatever its flag bits. A
                    // SUBSCRIBE gets a SUBACK echoing its packet id and granting QoS 0, a PINGREQ
                    // gets a PINGRESP so keep-alive holds, a DISCONNECT ends the loop, and
                    // anything else is ignored.
                    while (Packet(fd, type, body)) {
                        if ((type & 0xf0) == 0x30)
                            ++published_;
                        else if (type == 0x82 && body.size() >= 2)
                            Send(fd, {0x90, 0x03, body[0], body[1], 0x00});
                        else if (type == 0xc0)
                            Send(fd, {0xd0, 0x00});
                        else if (type == 0xe0)
                            break;
                    }
                }
            }
            // The descriptor is closed on every path, refused or served.
            if (fd >= 0)
                ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    // These atomics are written by Serve's thread and read by the test thread through Refused and
    // Published.
    std::atomic<bool> stopping_{false};
    std::atomic<int> refused_{0};
    std::atomic<int> published_{0};
};

class MqttPublisherTest : public ::testing::Test {
protected:
    // Skips when no broker is found. mosquitto_lib_init must run before Watcher creates any
    // client. The options aim the publisher at the started broker with the prefixes the tests'
    // expected topics are built from.
    void SetUp() override
    {
        const std::string program = FindBroker();
        if (program.empty())
            GTEST_SKIP() << "mosquitto not installed";
        mosquitto_lib_init();
        // The process id in the folder name keeps concurrent test processes from sharing a config
        // or log.
        dir_ = std::filesystem::temp_directory_path() / ("sotra-mqtt-publisher-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(broker_.Start(program, dir_)) << "mosquitto did not start";
        options_.Host = "127.0.0.1";
        options_.Port = static_cast<std::uint16_t>(broker_.Port());
        options_.TopicPrefix = "cellar/sotra";
        options_.DiscoveryPrefix = "ha";
        options_.IntervalSeconds = 7;
    }
    void TearDown() override
    {
        // dir_ is still empty when SetUp skipped before setting it, so nothing is removed then.
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // Builds and starts a publisher with one fixed sensor snapshot. Log lines are collected with
    // an "error: " prefix for errors, and the time source is clock_, so tests move time by hand
    // instead of sleeping. A failed Start is reported but the publisher is still returned.
    std::unique_ptr<MqttPublisher> Publisher(const std::string& clientId)
    {
        auto publisher = std::make_unique<MqttPublisher>(
            options_, clientId, "9.8.7",
            [] {
                SensorSnapshot sensor;
                sensor.Id = "3-1.4";
                sensor.Serial = "SN-0417";
                sensor.Held = true;
                TimedReading reading;
                reading.Report.Temp = 17;
                reading.Report.Hum = 83;
                reading.TimeMs = 1'797'000'123'250;
                sensor.Last = reading;
                sensor.Readings = 41;
                return std::vector<SensorSnapshot>{sensor};
            },
            [this](bool error, const std::string& text) {
                std::lock_guard guard(logLock_);
                log_.push_back((error ? "error: " : "") + text);
                logged_.notify_all();
            },
            [this] { return clock_.load(); });
        std::string error;
        EXPECT_TRUE(publisher->Start(error)) << error;
        return publisher;
    }

    // Waits until any collected line contains part, or until within runs out.
    bool WaitLog(const std::string& part, std::chrono::seconds within)
    {
        std::unique_lock lock(logLock_);
        return logged_.wait_for(lock, within, [&] {
            return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
                return line.find(part) != std::string::npos;
            });
        });
    }
    // Joins all lines for failure messages, so an assertion shows what the publisher said.
    std::string Log()
    {
        std::lock_guard guard(logLock_);
        std::string all;
        for (const std::string& line : log_)
            all += line + "\n";
        return all;
    }

    std::filesystem::path dir_;
    Broker broker_;
    MqttOptions options_;
    // The test's clock in seconds, advanced only by the tests. It is atomic because the publisher
    // reads it through the clock callback while tests write it.
    std::atomic<double> clock_{86400.75};
    std::mutex logLock_;
    std::condition_variable logged_;
    std::vector<std::string> log_;
};

TEST_F(MqttPublisherTest, BirthIsAnsweredAtMostOncePerFewSeconds)
{
    // The sensor id "3-1.4" from the fixture's snapshot is expected to appear as "sotra_3-1_4"
    // under the "ha" discovery prefix.
    const std::string config = "ha/sensor/sotra_3-1_4/temperature_c/config";
    Watcher watcher;
    ASSERT_TRUE(watcher.Start(broker_.Port(), config));
    auto publisher = Publisher("sotra-test-birth");
    // The first config comes from connecting, which also starts the birth-answer window.
    ASSERT_TRUE(watcher.WaitCount(config, 1)) << Log();

    // A burst right after connecting: every config went out just now.
    watcher.Publish("ha/status", "online", 2000);
    // The window is left 0.5 s short, so none of the 2000 births may be answered yet.
    clock_ = clock_ + MqttPublisher::kBirthAnswerSeconds - 0.5;
    std::this_thread::sleep_for(500ms); // delivery of the burst, not a clock
    EXPECT_EQ(watcher.Count(config), 1);

    // Its time up: answered once, for the whole burst.
    clock_ = clock_ + 0.75;
    ASSERT_TRUE(watcher.WaitCount(config, 2)) << Log();

    // A single birth soon after waits for its turn, then comes once.
    watcher.Publish("ha/status", "online", 1);
    // Only 1 s after the last answer, this single birth must wait. One more full window then lets
    // it through, once.
    clock_ = clock_ + 1.0;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watcher.Count(config), 2);
    clock_ = clock_ + MqttPublisher::kBirthAnswerSeconds;
    ASSERT_TRUE(watcher.WaitCount(config, 3)) << Log();
    // Gives time for any second answer to show up, which the count then rules out.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watcher.Count(config), 3);

    // Other payloads on the topic are not a birth.
    watcher.Publish("ha/status", "offline", 50);
    watcher.Publish("ha/status", "online\n", 50);
    // Even three windows later, neither "offline" nor "online" followed by a newline may bring an
    // answer; only the exact payload does.
    clock_ = clock_ + 3 * MqttPublisher::kBirthAnswerSeconds;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watcher.Count(config), 3);
}

TEST_F(MqttPublisherTest, AFrozenBrokerIsNamed)
{
    // With keep-alive at 5 s, libmosquitto notices the frozen broker on its own timer, hence the
    // 20 s wait.
    options_.KeepAliveSeconds = 5; // libmosquitto's least; its own clock
    auto publisher = Publisher("sotra-test-frozen");
    ASSERT_TRUE(WaitLog("connected to", 8s)) << Log();
    broker_.Freeze();
    ASSERT_TRUE(WaitLog("lost", 20s)) << Log();
    // The broker is thawed before the log is checked, so it is not left stopped for the
    // destructor.
    broker_.Thaw();
    const std::string log = Log();
    EXPECT_NE(log.find("lost: the broker stopped answering"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unknown error"), std::string::npos) << log;
}

TEST_F(MqttPublisherTest, ASessionTakenOverNamesTheClientId)
{
    // Two publishers with one client id keep taking the session from each other. The log must name
    // that id after two quick drops in a row.
    auto first = Publisher("sotra-test-twin");
    ASSERT_TRUE(WaitLog("connected to", 8s)) << Log();
    auto second = Publisher("sotra-test-twin");
    // mosquitto 2.0 closes the older session without a reason, so the cause
    // is told by the drops that follow each new session.
    ASSERT_TRUE(WaitLog("same client id", 15s)) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("closed the session soon after taking it, 2 times in a row: most likely another client "
                       "connects with the same client id 'sotra-test-twin' (give each exporter its own "
                       "--mqtt.client-id); trying again"),
        std::string::npos)
        << log;
}

TEST_F(MqttPublisherTest, ABrokerOfMqtt311AloneIsSpokenToInIt)
{
    // The publisher's first CONNECT, of MQTT 5, is refused once. It must then reconnect in 3.1.1
    // without logging an error.
    OldBroker old;
    options_.Port = static_cast<std::uint16_t>(old.Port());
    auto publisher = Publisher("sotra-test-old");
    ASSERT_TRUE(WaitLog("connected to", 8s)) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("speaks MQTT 3.1.1 only; connecting with it"), std::string::npos) << log;
    EXPECT_EQ(log.find("error: "), std::string::npos) << log;
    EXPECT_EQ(old.Refused(), 1);
    // Waits up to 100 × 50 ms for the twelve publishes named in the message below.
    for (int i = 0; i < 100 && old.Published() < 12; ++i)
        std::this_thread::sleep_for(50ms); // delivery, not a clock
    EXPECT_GE(old.Published(), 12) << "the daemon's status, 10 configs, availability and state";
    // Ends the publisher's session while old is still serving.
    publisher.reset();
}

// The id must carry the fixed prefix and end in this process's id, so two exporters on one host do
// not collide.
TEST(MqttClientIdTest, EachProcessHasItsOwn)
{
    const std::string id = MqttClientId();
    EXPECT_TRUE(id.starts_with("sotra-exporter-")) << id;
    EXPECT_TRUE(id.ends_with("-" + std::to_string(::getpid()))) << id;
    EXPECT_TRUE(IsClientId(id)) << id;
}

} // namespace
