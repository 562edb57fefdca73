#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqtt_messages.h"
#include "mqtt_options.h"
#include "sensor_fleet.h"

struct mosquitto;
struct mosquitto_message;

// Publishes the fleet's readings to an MQTT broker, with Home Assistant's
// discovery configs, from a thread of its own: the fleet and the HTTP side
// never wait for the broker. The thread takes a snapshot of the fleet a few
// times a second (as a scrape does) and publishes, per sensor, its newest
// state at most once per interval; while the broker is away nothing queues:
// on return each sensor's latest state is sent once. Connects again with a
// backoff of 1 s doubling to 60 s. Every message is retained; the daemon's
// own "offline" is its last will. Subscribes only to Home Assistant's
// status topic (its birth answered at most once per kBirthAnswerSeconds,
// its retained message never taken), and what comes from the broker never
// reaches a sensor. Speaks MQTT 5 (3.1.1 with a broker that refuses 5), so
// a broker's reason for ending the session (another client with the same
// id) is named in the log; sessions closed soon after they were taken,
// again and again, are named as that too, as brokers that give no reason do
// it. The backoff starts again from 1 s only after a session that lasted.
class MqttPublisher {
public:
    using SnapshotSource = std::function<std::vector<SensorSnapshot>()>;
    // One line for the log: error or information. Called on the
    // publisher's thread.
    using LogLine = std::function<void(bool error, const std::string& text)>;
    // Seconds on a steady clock, read on the publisher's thread; the
    // snapshot cadence, the interval and the birth's answer follow it (the
    // backoff and libmosquitto's keepalive follow the real one).
    using Clock = std::function<double()>;

    static constexpr int kMaxBackoffSeconds = 60;
    // Home Assistant's birth is answered with every config at most this
    // often; one that comes sooner is answered when the time is up.
    static constexpr double kBirthAnswerSeconds = 5.0;

    // clock empty: std::chrono::steady_clock.
    MqttPublisher(MqttOptions options, std::string clientId, std::string version, SnapshotSource source, LogLine log,
        Clock clock = {});
    ~MqttPublisher(); // publishes "offline" if connected, disconnects and joins
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Makes the client and starts the thread; false with a reason when the
    // library refuses the options (a CA file it cannot use).
    bool Start(std::string& error);

private:
    struct Published {
        bool Configs = false;
        bool Available = false;
        bool AvailabilitySent = false;
        std::uint64_t Readings = 0;
        bool Pending = false; // a reading not yet published
        double LastStateSeconds = -1e9;
    };

    void Run();
    void PublishDue(double now);
    void Publish(const MqttMessage& message);
    void WaitSeconds(int seconds);
    // Logs text unless reason is the one said last (cleared by a connection
    // that works).
    void Problem(const std::string& reason, const std::string& text);
    std::string Reason(int code) const;
    double Now() const;

    static void OnConnect(mosquitto* client, void* self, int code);
    static void OnDisconnect(mosquitto* client, void* self, int code);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void OnLog(mosquitto* client, void* self, int level, const char* text);

    MqttOptions options_;
    std::string clientId_;
    MqttTopics topics_;
    SnapshotSource source_;
    LogLine log_;
    Clock clock_;
    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex waitLock_;
    std::condition_variable wake_;

    // The publisher's thread only (the callbacks run on it, inside the loop).
    int protocol_ = 5; // MQTT_PROTOCOL_V5; 4 (3.1.1) once the broker refused 5
    bool connected_ = false;
    double connectedAt_ = 0.0;
    bool sessionWorked_ = false; // the broker took this attempt's session
    int shortDrops_ = 0; // sessions in a row the broker closed soon after taking them
    bool sendAll_ = false; // just connected, or Home Assistant's birth due an answer
    bool birthPending_ = false; // a birth not answered yet
    double lastAllSeconds_ = -1e9; // when every message was last sent
    bool refused_ = false;
    int brokerReason_ = 0; // the MQTT 5 reason of the broker's DISCONNECT, 0: none
    std::string lastProblem_; // said once until it changes or a connection works
    std::string libraryError_; // the library's own last error line (TLS detail)
    double lastSnapshot_ = -1e9;
    std::map<std::string, Published> published_;
};

// "sotra-exporter-<host name>-<process id>": the broker keeps one session
// per client id and drops the older, so no two exporters, on one machine or
// two, may share one.
std::string MqttClientId();
