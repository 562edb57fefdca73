#include "history_threshold_panel.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "history_worker.h"
#include "spin_edit.h"
#include "text_rows.h"

namespace {
// A replay starting this much of the range after its start says from when.
constexpr double kLateStartShare = 0.05;
// The figures' lines: the shares and switches, and what the replay covers.
constexpr int kFigureRows = 3;
constexpr int kCheckRows = 2;

QString Percent(std::optional<double> share)
{
    return share ? QLocale().toString(*share * 100, 'f', 1) + QStringLiteral(" %") : QStringLiteral("—");
}

QString PerHour(std::optional<double> perHour)
{
    return perHour ? QLocale().toString(*perHour, 'f', 1) : QStringLiteral("—");
}

QString Time(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM HH:mm:ss"));
}
} // namespace

HistoryThresholdPanel::HistoryThresholdPanel(HistoryWorker* worker, QWidget* parent)
    : QFrame(parent), worker_(worker), readings_(std::make_shared<const std::vector<TimedReading>>())
{
    setFrameShape(QFrame::StyledPanel);
    // The same ranges and captions as the main window's settings group.
    const auto spin = [this](int max) {
        auto* edit = new SpinEdit(this);
        edit->setMinValue(0);
        edit->setMaxValue(max);
        connect(edit, &SpinEdit::topClick, this, &HistoryThresholdPanel::Edited);
        connect(edit, &SpinEdit::bottomClick, this, &HistoryThresholdPanel::Edited);
        return edit;
    };
    ton_ = spin(50);
    toff_ = spin(50);
    hon_ = spin(99);
    hoff_ = spin(99);
    actLevel_ = new QCheckBox(QStringLiteral("Активный -> высокий уровень"), this);
    connect(actLevel_, &QCheckBox::clicked, this, &HistoryThresholdPanel::Edited);
    reset_ = new QPushButton(QStringLiteral("Как в датчике"), this);
    reset_->setToolTip(QStringLiteral("Вернуть пороги, заданные в датчике"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        edited_ = false;
        if (sensor_)
            ShowValues(*sensor_);
        RunReplay();
        ShowApply();
    });
    apply_ = new QPushButton(QStringLiteral("Применить"), this);
    apply_->setToolTip(QStringLiteral("Отправить эти пороги в датчик"));
    connect(apply_, &QPushButton::clicked, this, [this] {
        sent_ = Thresholds();
        ShowApply();
        emit ApplyClicked(*sent_);
    });

    auto* values = new QGridLayout;
    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    values->addWidget(label("Температура:"), 0, 0);
    values->addWidget(label("Включение, °С"), 0, 1);
    values->addWidget(ton_, 0, 2);
    values->addWidget(label("Выключение, °С"), 0, 3);
    values->addWidget(toff_, 0, 4);
    values->addWidget(label("и Влажность:"), 1, 0);
    values->addWidget(label("Включение, %"), 1, 1);
    values->addWidget(hon_, 1, 2);
    values->addWidget(label("Выключение, %"), 1, 3);
    values->addWidget(hoff_, 1, 4);
    values->addWidget(actLevel_, 0, 5, 2, 1);
    values->setColumnStretch(6, 1);
    values->addWidget(reset_, 0, 7);
    values->addWidget(apply_, 1, 7);

    figures_ = new QLabel(this);
    figures_->setWordWrap(true);
    // The figures and the warning keep their lines, said or not: a text
    // changing moves nothing under them.
    KeepTextRows(*figures_, kFigureRows);
    auto* checkHolder = new QWidget(this);
    checkLabel_ = new QLabel(checkHolder);
    checkLabel_->setWordWrap(true);
    checkLabel_->setStyleSheet(QStringLiteral("color: #b03000"));
    KeepTextRows(*checkLabel_, kCheckRows);
    KeepTextRows(*checkHolder, *checkLabel_, kCheckRows);
    auto* checkLayout = new QVBoxLayout(checkHolder);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->addWidget(checkLabel_);
    checkLabel_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(values);
    layout->addWidget(figures_);
    layout->addWidget(checkHolder);
    ShowApply();
}

LevelThresholds HistoryThresholdPanel::Thresholds() const
{
    return {SettingByte(ton_->value()), SettingByte(toff_->value()), SettingByte(hon_->value()),
        SettingByte(hoff_->value()), actLevel_->isChecked()};
}

void HistoryThresholdPanel::ShowValues(const LevelThresholds& thresholds)
{
    // Set from code: no step signal, so nothing counts as the user's change.
    ton_->setValue(thresholds.Ton);
    toff_->setValue(thresholds.Toff);
    hon_->setValue(thresholds.Hon);
    hoff_->setValue(thresholds.Hoff);
    actLevel_->setChecked(thresholds.ActLevel);
}

void HistoryThresholdPanel::SetSensor(std::optional<LevelThresholds> sensor, bool connected)
{
    connected_ = connected && sensor.has_value();
    if (sensor != sensor_) {
        sensor_ = sensor;
        // The sensor took what was sent: the panel follows it again.
        if (sent_ && sensor_ == sent_) {
            sent_.reset();
            edited_ = false;
        }
        if (!edited_ && sensor_ && Thresholds() != *sensor_) {
            ShowValues(*sensor_);
            RunReplay();
        }
    }
    ShowApply();
}

void HistoryThresholdPanel::Edited()
{
    edited_ = true;
    RunReplay();
    ShowApply();
}

void HistoryThresholdPanel::ShowApply()
{
    const LevelThresholds shown = Thresholds();
    apply_->setEnabled(connected_ && sensor_ && shown != *sensor_ && shown != sent_);
    reset_->setEnabled(sensor_ && shown != *sensor_);
}

void HistoryThresholdPanel::SetReadings(Readings readings, std::int64_t fromMs, std::int64_t toMs, bool cut)
{
    readings_ = readings ? std::move(readings) : std::make_shared<const std::vector<TimedReading>>();
    realOf_.reset(); // the real figures are of the range too
    fromMs_ = fromMs;
    toMs_ = toMs;
    cut_ = cut;
    RunReplay();
}

void HistoryThresholdPanel::RunReplay()
{
    // The readings are shared, never changed: the worker reads them while
    // the panel may already hold newer ones.
    const auto work = [readings = readings_, withReal = readings_ != realOf_, thresholds = Thresholds(),
                          fromMs = fromMs_, toMs = toMs_] {
        Worked worked;
        worked.Of = readings;
        worked.WithReal = withReal;
        if (withReal) {
            worked.Real = LevelStatsOf(*readings, fromMs, toMs);
            worked.Check = CheckReplay(*readings, fromMs, toMs);
            worked.FirstRead = FirstReadMs(*readings, fromMs, toMs);
        }
        worked.Replay = ReplayThresholds(*readings, thresholds, fromMs, toMs);
        return worked;
    };
    // A few hours of readings replay in a millisecond or two: at once, so
    // the would-be bands come with the draw's own paint, not one paint
    // later. Anything still worked out for older values is dropped.
    if (!worker_ || readings_->size() < kAtOnceReadings) {
        if (worker_)
            worker_->Drop(HistoryWorker::Kind::Replay);
        Take(work());
        return;
    }
    worker_->Post(HistoryWorker::Kind::Replay, [this, work] {
        auto worked = std::make_shared<const Worked>(work());
        return [this, worked] { Take(*worked); };
    });
}

void HistoryThresholdPanel::Take(const Worked& worked)
{
    if (worked.WithReal) {
        realOf_ = worked.Of;
        real_ = worked.Real;
        check_ = worked.Check;
        firstRead_ = worked.FirstRead;
        ShowCheck();
    }
    replay_ = worked.Replay;
    ShowFigures();
    emit ReplayChanged();
}

void HistoryThresholdPanel::ShowFigures()
{
    QStringList lines;
    if (real_.ReadMs() <= 0) {
        lines << QStringLiteral("Нет показаний за период: повторять нечего.");
    } else {
        lines << QStringLiteral("Выход LEVEL включён %1 времени, было бы %2;   переключений в час %3, было бы %4.")
                     .arg(Percent(real_.OnShare()), Percent(replay_.Stats.OnShare()), PerHour(real_.SwitchesPerHour()),
                         PerHour(replay_.Stats.SwitchesPerHour()));
    }
    // From when the figures count: the first time read, not the first row
    // (a lone reading days before the rest, or rows too far apart, count no
    // time), so a replay over only its range's last days says so.
    const std::optional<std::int64_t>& firstRead = firstRead_;
    const bool lateStart =
        firstRead && static_cast<double>(*firstRead - fromMs_) > kLateStartShare * static_cast<double>(toMs_ - fromMs_);
    if (cut_)
        lines << QStringLiteral("Повтор охватывает последние 30 дней периода.");
    if (lateStart)
        lines << QStringLiteral("Показания для повтора есть с %1.").arg(Time(*firstRead));
    figures_->setText(lines.join(QLatin1Char('\n')));
    figures_->setToolTip(figures_->text());
}

void HistoryThresholdPanel::ShowCheck()
{
    if (check_.Agrees()) {
        checkLabel_->clear();
        checkLabel_->hide();
        return;
    }
    const QLocale locale;
    checkLabel_->setText(QStringLiteral("Повтор по текущим порогам расходится с выходом датчика: %1 показаний из %2 "
                                        "(мест: %3, первое с %4). Возможно, в датчике действует другое правило "
                                        "или показания пропущены.")
                             .arg(locale.toString(check_.DisagreeingReadings), locale.toString(check_.Readings),
                                 locale.toString(static_cast<qlonglong>(check_.Disagreements.size())),
                                 Time(check_.Disagreements.front().StartMs)));
    checkLabel_->setToolTip(checkLabel_->text());
    checkLabel_->show();
}
