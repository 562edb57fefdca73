#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

// The history window's thread for long work: reading the store over days
// and replaying thresholds over weeks of rows, so the window keeps drawing
// and answering meanwhile. A job runs there on what it was given (copies or
// shared data no one changes, and the store, whose reads take its own lock)
// and returns what the UI thread is to do with its result; that runs on the
// UI thread, and only if no later job of the same kind was posted meanwhile:
// a result for a range or thresholds no longer asked for is dropped. A job
// of a kind still waiting is replaced by the newer one, never run.
class HistoryWorker final : public QObject {
public:
    // In the order they run when several wait: what the chart draws first.
    enum class Kind : std::size_t { Range, Days, Feed, Replay };
    static constexpr std::size_t kKinds = 4;
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery()>;

    explicit HistoryWorker(QObject* parent = nullptr);
    // Waits for the job running, if any; drops those waiting and every
    // result not yet taken.
    ~HistoryWorker() override;
    HistoryWorker(const HistoryWorker&) = delete;
    HistoryWorker& operator=(const HistoryWorker&) = delete;

    // UI thread only. The thread starts with the first job.
    void Post(Kind kind, Job job);
    // Forgets the job of this kind waiting or running: its result is
    // dropped (UI thread only).
    void Drop(Kind kind);
    // Whether a result of this kind is still to come (UI thread only).
    bool Pending(Kind kind) const noexcept;
    bool Pending() const noexcept;

private:
    struct Waiting {
        Job Work;
        std::uint64_t Ticket = 0;
    };

    struct Done {
        std::size_t Kind = 0;
        std::uint64_t Ticket = 0;
        Delivery Result;
    };

    void Run();
    void TakeDone();

    // The UI thread's alone.
    std::array<std::uint64_t, kKinds> posted_{};
    std::array<std::uint64_t, kKinds> settled_{}; // the newest ticket delivered or dropped

    std::mutex lock_;
    std::condition_variable wake_;
    std::array<std::optional<Waiting>, kKinds> waiting_; // under lock_
    // Results handed over under lock_ rather than inside Qt's queued call,
    // whose locks ThreadSanitizer does not see.
    std::vector<Done> done_; // under lock_
    bool stopping_ = false; // under lock_
    std::thread thread_;
};
