#include "mqtt_publisher.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <unistd.h>

#include "mqtt_errors.h"

namespace {

constexpr int kLoopTimeoutMs = 100;
constexpr double kSnapshotSeconds = 0.2;
// A server that takes the connection but never answers as a broker would
// (another service on the port) is left after this long.
constexpr double kAnswerSeconds = 10.0;
// A connection that lasted this long was a working one: the backoff starts
// again from 1 s. One dropped sooner (another client with our id, a broker
// that takes and drops) keeps doubling it.
constexpr double kSteadySeconds = 10.0;
// So many such drops in a row are taken for a second client with our id.
constexpr int kShortDropsSaid = 2;
// The daemon's status when it is gone: its last will, and said on leaving.
constexpr std::string_view kOffline = "offline";

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::string MqttClientId()
{
    char host[256] = {};
    std::string id = "sotra-exporter-";
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        for (const char* c = host; *c != '\0' && id.size() < 48; ++c) {
            const bool keep = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                *c == '-' || *c == '.';
            id += keep ? *c : '_';
        }
        id += '-';
    }
    return id + std::to_string(::getpid());
}

MqttPublisher::MqttPublisher(MqttOptions options, std::string clientId, std::string version, SnapshotSource source,
    LogLine log, Clock clock)
    : options_(std::move(options)), clientId_(std::move(clientId)), source_(std::move(source)), log_(std::move(log)),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds))
{
    topics_.Prefix = options_.TopicPrefix;
    topics_.DiscoveryPrefix = options_.DiscoveryPrefix;
    topics_.Version = std::move(version);
}

MqttPublisher::~MqttPublisher()
{
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (client_ != nullptr)
        mosquitto_destroy(client_);
}

bool MqttPublisher::Start(std::string& error)
{
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    client_ = mosquitto_new(clientId_.c_str(), true, this);
    if (client_ == nullptr) {
        error = "MQTT: cannot make a client: " + std::string(std::strerror(errno));
        return false;
    }
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    mosquitto_message_callback_set(client_, OnMessage);
    mosquitto_log_callback_set(client_, OnLog);
    if (!options_.Username.empty() &&
        mosquitto_username_pw_set(client_, options_.Username.c_str(), options_.Password.c_str()) != MOSQ_ERR_SUCCESS) {
        error = "MQTT: the user name or password is not valid UTF-8";
        return false;
    }
    const std::string status = topics_.DaemonStatus();
    if (mosquitto_will_set(client_, status.c_str(), static_cast<int>(kOffline.size()), kOffline.data(), /*qos*/ 1, /*retain*/ true) !=
        MOSQ_ERR_SUCCESS) {
        error = "MQTT: the topic prefix '" + options_.TopicPrefix + "' is not a valid topic";
        return false;
    }
    if (options_.Tls) {
        const int code = options_.CaFile.empty()
            ? mosquitto_tls_set(client_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
            : mosquitto_tls_set(client_, options_.CaFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            error = "MQTT: cannot use " +
                (options_.CaFile.empty() ? std::string("the system's CA store")
                                         : "the CA file '" + options_.CaFile + "'") +
                ": " + MqttErrorText(code);
            return false;
        }
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

std::string MqttPublisher::Reason(int code) const
{
    // The library's own error line carries the detail (which TLS check failed).
    return MqttErrorText(code) + (libraryError_.empty() ? "" : " (" + libraryError_ + ")");
}

double MqttPublisher::Now() const
{
    return clock_();
}

void MqttPublisher::Problem(const std::string& reason, const std::string& text)
{
    if (reason == lastProblem_)
        return; // the same failure again at each retry, at whatever step: said once
    lastProblem_ = reason;
    log_(true, text);
}

void MqttPublisher::WaitSeconds(int seconds)
{
    std::unique_lock lock(waitLock_);
    wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_.load(); });
}

void MqttPublisher::Run()
{
    const std::string where = options_.Host + ":" + std::to_string(options_.Port);
    bool socketUp = false;
    bool firstTry = true;
    int backoff = 1;
    // Waits, then doubles the next wait up to kMaxBackoffSeconds.
    // (libmosquitto's own mosquitto_reconnect_delay_set paces only its
    // loop_forever and loop_start, not a loop driven as here, which also
    // decides when a session that lasted starts the backoff again.)
    const auto retryLater = [this, &backoff] {
        WaitSeconds(backoff);
        backoff = backoff * 2 > kMaxBackoffSeconds ? kMaxBackoffSeconds : backoff * 2;
    };
    double triedAt = 0.0;
    while (!stopping_) {
        if (!socketUp) {
            libraryError_.clear();
            // MQTT 5, so the broker may say why it ends a session and so the
            // birth topic can be taken without its retained message (see
            // OnConnect); 3.1.1 once the broker refused 5 (set before every
            // try, as the refusal comes on a try).
            mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
            const int code = firstTry
                ? mosquitto_connect_async(client_, options_.Host.c_str(), options_.Port, options_.KeepAliveSeconds)
                : mosquitto_reconnect_async(client_);
            if (code != MOSQ_ERR_SUCCESS) {
                // A failed first try leaves the host set, so later ones reconnect.
                firstTry = firstTry && code == MOSQ_ERR_INVAL;
                const std::string reason = Reason(code);
                Problem(reason, "MQTT: cannot connect to " + where + ": " + reason + "; trying again");
                shortDrops_ = 0;
                retryLater();
                continue;
            }
            firstTry = false;
            socketUp = true;
            refused_ = false;
            brokerReason_ = 0;
            sessionWorked_ = false;
            triedAt = Now();
        }
        const int code = mosquitto_loop(client_, kLoopTimeoutMs, 1);
        const bool silent = code == MOSQ_ERR_SUCCESS && !connected_ && Now() - triedAt > kAnswerSeconds;
        if (code != MOSQ_ERR_SUCCESS || refused_ || silent) {
            const bool steady = sessionWorked_ && Now() - connectedAt_ >= kSteadySeconds;
            // A broker that takes every new session and closes each soon
            // after without a word: what MQTT 3.1.1 brokers, and mosquitto
            // 2.0 in MQTT 5 too, do to the older of two clients with one id.
            const bool closedSoon = sessionWorked_ && !steady && brokerReason_ == 0 && code == MOSQ_ERR_CONN_LOST;
            shortDrops_ = closedSoon ? shortDrops_ + 1 : 0;
            if (silent) {
                Problem("no answer",
                    "MQTT: " + where + " takes the connection but does not answer as an MQTT broker; trying again");
            } else if (brokerReason_ != 0) {
                const std::string reason = MqttDisconnectText(brokerReason_);
                const bool takenOver = brokerReason_ == MQTT_RC_SESSION_TAKEN_OVER;
                Problem(reason,
                    "MQTT: " + where + " ended the session: " + reason +
                        (takenOver ? " '" + clientId_ + "' (give each exporter its own --mqtt.client-id)" : "") +
                        "; trying again");
            } else if (shortDrops_ >= kShortDropsSaid) {
                Problem("closed soon",
                    "MQTT: " + where + " closed the session soon after taking it, " + std::to_string(shortDrops_) +
                        " times in a row: most likely another client connects with the same client id '" +
                        clientId_ + "' (give each exporter its own --mqtt.client-id); trying again");
            } else if (!refused_) {
                const std::string reason = Reason(code);
                Problem(reason, "MQTT: connection to " + where + " lost: " + reason + "; trying again");
            }
            if (steady)
                backoff = 1;
            socketUp = false;
            connected_ = false;
            mosquitto_disconnect(client_);
            retryLater();
            continue;
        }
        if (connected_)
            PublishDue(Now());
    }
    if (connected_) {
        // A clean disconnect sends no will: say it ourselves.
        Publish({topics_.DaemonStatus(), std::string(kOffline)});
        mosquitto_disconnect(client_);
        // "offline" and the DISCONNECT are given 100 ms to leave: a broker
        // that takes longer learns it from the will instead.
        constexpr int kFlushTurns = 10;
        constexpr int kFlushTurnMs = 10;
        for (int i = 0; i < kFlushTurns && mosquitto_want_write(client_); ++i)
            mosquitto_loop(client_, kFlushTurnMs, 1);
    }
}

void MqttPublisher::Publish(const MqttMessage& message)
{
    const int code = mosquitto_publish(client_, nullptr, message.Topic.c_str(),
        static_cast<int>(message.Payload.size()), message.Payload.data(), 0, true);
    if (code != MOSQ_ERR_SUCCESS)
        Problem(
            "publish " + MqttErrorText(code), "MQTT: cannot publish to " + message.Topic + ": " + MqttErrorText(code));
}

void MqttPublisher::PublishDue(double now)
{
    if (birthPending_ && now - lastAllSeconds_ >= kBirthAnswerSeconds)
        sendAll_ = true;
    const bool all = sendAll_;
    sendAll_ = false;
    if (all) {
        birthPending_ = false;
        lastAllSeconds_ = now;
        Publish({topics_.DaemonStatus(), "online"});
    }
    if (!all && now - lastSnapshot_ < kSnapshotSeconds)
        return;
    lastSnapshot_ = now;
    for (const SensorSnapshot& sensor : source_()) {
        Published& sent = published_[sensor.Id];
        if (options_.Discovery && (all || !sent.Configs)) {
            for (const MqttMessage& config : DiscoveryConfigs(sensor, topics_))
                Publish(config);
            sent.Configs = true;
        }
        // Online as sotra_sensor_up is 1: held, with a current reading.
        const bool up = sensor.Held && sensor.Last.has_value();
        if (all || !sent.AvailabilitySent || sent.Available != up) {
            Publish({topics_.Availability(sensor.Id), up ? "online" : "offline"});
            sent.Available = up;
            sent.AvailabilitySent = true;
        }
        if (sensor.Last && sensor.Readings != sent.Readings) {
            sent.Readings = sensor.Readings;
            sent.Pending = true;
        }
        if (sensor.Last && (all || (sent.Pending && now - sent.LastStateSeconds >= options_.IntervalSeconds))) {
            Publish({topics_.State(sensor.Id), StatePayload(sensor.Id, *sensor.Last)});
            sent.Pending = false;
            sent.LastStateSeconds = now;
        }
    }
}

void MqttPublisher::OnConnect(mosquitto* client, void* self, int code)
{
    auto& publisher = *static_cast<MqttPublisher*>(self);
    const std::string where = publisher.options_.Host + ":" + std::to_string(publisher.options_.Port);
    if (code == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && publisher.protocol_ == MQTT_PROTOCOL_V5) {
        publisher.refused_ = true;
        publisher.protocol_ = MQTT_PROTOCOL_V311;
        publisher.log_(false,
            "MQTT: " + where + " speaks MQTT 3.1.1 only; connecting with it (such a broker says no reason "
            "when it drops a session, and sends the birth topic's retained message)");
        return;
    }
    if (code != 0) {
        publisher.refused_ = true;
        // MQTT 5's CONNACK reasons are 0x80 and up; 3.1.1's return codes 1 to 5.
        std::string reason = publisher.protocol_ == MQTT_PROTOCOL_V5 ? mosquitto_reason_string(code)
                                                                     : mosquitto_connack_string(code);
        if (reason.ends_with('.'))
            reason.pop_back();
        publisher.Problem(reason, "MQTT: " + where + " refused the connection (" + reason + "); trying again");
        return;
    }
    publisher.connected_ = true;
    publisher.connectedAt_ = publisher.Now();
    publisher.sessionWorked_ = true;
    publisher.sendAll_ = true;
    publisher.lastProblem_.clear();
    publisher.log_(false, "MQTT: connected to " + where + " as " + publisher.clientId_);
    const std::string birth = publisher.topics_.DiscoveryPrefix + "/status";
    // Not the topic's retained message: Home Assistant's birth is sent
    // unretained, every config goes out on connecting anyway, and whatever
    // another client left retained there (of any size) is not ours to take.
    if (publisher.options_.Discovery && publisher.protocol_ == MQTT_PROTOCOL_V5)
        mosquitto_subscribe_v5(client, nullptr, birth.c_str(), 0, MQTT_SUB_OPT_SEND_RETAIN_NEVER, nullptr);
    else if (publisher.options_.Discovery)
        mosquitto_subscribe(client, nullptr, birth.c_str(), 0);
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int code)
{
    auto& publisher = *static_cast<MqttPublisher*>(self);
    // The broker's own reason (its DISCONNECT packet) comes as an MQTT 5
    // reason code, 0x80 and up; the library's own as a MOSQ_ERR_* below it.
    if (code >= 0x80)
        publisher.brokerReason_ = code;
    publisher.connected_ = false;
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto& publisher = *static_cast<MqttPublisher*>(self);
    // Home Assistant's birth: it has (re)started and forgotten the configs
    // it had not stored. Answered at most once per kBirthAnswerSeconds (see
    // PublishDue), however many come: anyone who may publish there could
    // otherwise have every config sent again for each message. Anything
    // else that comes is ignored.
    const std::string birth = publisher.topics_.DiscoveryPrefix + "/status";
    if (message->topic != nullptr && birth == message->topic && message->payloadlen == 6 &&
        std::memcmp(message->payload, "online", 6) == 0)
        publisher.birthPending_ = true;
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR && text != nullptr)
        static_cast<MqttPublisher*>(self)->libraryError_ = text;
}
