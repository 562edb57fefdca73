#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QFrame>

#include "level_replay.h"
#include "level_stats.h"
#include "time_units.h"
#include "timed_reading.h"

class HistoryWorker;
class QCheckBox;
class QLabel;
class QPushButton;
class SpinEdit;

// The history window's "Пороги…" panel: the LEVEL output's four thresholds
// and polarity tried on the shown readings before they go to the sensor.
// It follows the sensor's settings until the user changes a value; each
// change replays the readings through the sensor's own rule, and the panel
// shows the would-be duty cycle and switches per hour beside the real ones.
// "Применить" only asks (ApplyClicked); the form sends. Over weeks of rows
// a replay takes seconds: it runs on `worker` (null: at once), and the panel
// shows the figures it had till the new ones come.
class HistoryThresholdPanel : public QFrame {
    Q_OBJECT

public:
    using Readings = std::shared_ptr<const std::vector<TimedReading>>;
    // Fewer readings than this are replayed at once, on the UI thread.
    static constexpr std::size_t kAtOnceReadings = 20'000;
    // Longer ranges are replayed over their last this much.
    static constexpr std::int64_t kMaxReplayMs = 30 * kMsPerDay;

    // `worker` (null: none) must outlive the panel's use of it.
    explicit HistoryThresholdPanel(HistoryWorker* worker, QWidget* parent = nullptr);

    // The sensor's settings as last read, or none; `connected` while it is
    // read now, the only time "Применить" may send.
    void SetSensor(std::optional<LevelThresholds> sensor, bool connected);
    // The readings to replay (oldest first; some before fromMs may settle
    // the rule), the range they are replayed over, and whether that range is
    // only the last kMaxReplayMs of the one shown.
    void SetReadings(Readings readings, std::int64_t fromMs, std::int64_t toMs, bool cut);

    LevelThresholds Thresholds() const;
    const LevelReplay& Replay() const noexcept { return replay_; }
    const LevelStats& RealStats() const noexcept { return real_; }
    const ReplayCheck& Check() const noexcept { return check_; }
    std::int64_t FromMs() const noexcept { return fromMs_; }
    std::int64_t ToMs() const noexcept { return toMs_; }

    SpinEdit* TonEdit() const noexcept { return ton_; }
    SpinEdit* ToffEdit() const noexcept { return toff_; }
    SpinEdit* HonEdit() const noexcept { return hon_; }
    SpinEdit* HoffEdit() const noexcept { return hoff_; }
    QCheckBox* ActLevelBox() const noexcept { return actLevel_; }
    QPushButton* ApplyButton() const noexcept { return apply_; }
    QPushButton* ResetButton() const noexcept { return reset_; }
    QLabel* FiguresLabel() const noexcept { return figures_; }
    QLabel* CheckLabel() const noexcept { return checkLabel_; }

signals:
    // The would-be output changed: new thresholds or new readings.
    void ReplayChanged();
    // "Применить" with these values.
    void ApplyClicked(const LevelThresholds& thresholds);

private:
    // What a replay works out: the real figures only for new readings.
    struct Worked {
        Readings Of;
        bool WithReal = false;
        LevelStats Real;
        ReplayCheck Check;
        std::optional<std::int64_t> FirstRead;
        LevelReplay Replay;
    };

    void Edited();
    void Take(const Worked& worked);
    void ShowValues(const LevelThresholds& thresholds);
    void RunReplay();
    void ShowFigures();
    void ShowCheck();
    void ShowApply();

    std::optional<LevelThresholds> sensor_;
    bool connected_ = false;
    bool edited_ = false; // the user's values, no longer following the sensor's
    std::optional<LevelThresholds> sent_; // applied, until the sensor reports them
    HistoryWorker* worker_;
    Readings readings_;
    Readings realOf_; // the readings real_, check_ and firstRead_ are of
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
    bool cut_ = false;
    LevelReplay replay_;
    LevelStats real_;
    ReplayCheck check_;
    std::optional<std::int64_t> firstRead_;

    SpinEdit* ton_ = nullptr;
    SpinEdit* toff_ = nullptr;
    SpinEdit* hon_ = nullptr;
    SpinEdit* hoff_ = nullptr;
    QCheckBox* actLevel_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* checkLabel_ = nullptr;
};
