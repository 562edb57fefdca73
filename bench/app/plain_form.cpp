// The monitor's window as any Qt form would make it: stock widgets with the
// geometry, fonts and texts of window/main_form.ui, labels in place of the
// seven-segment displays and the lamp, and no link behind it. The fair floor
// the demo's start-up and memory are held to. Takes the demo's benchmarking
// options.

#include <memory>

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "bench_window.h"

namespace {
constexpr int kWindowFontPx = 11;
constexpr int kUnitFontPx = 48;

struct LabelSpec {
    int Parent; // 0 the window, 1 the settings group, 2 the LEVEL output group
    QRect Geometry;
    const char* Text;
    bool Bold;
};

struct SpinSpec {
    int Parent;
    QRect Geometry;
    int Min, Max, Value;
};

const LabelSpec kLabels[] = {
    {0, {24, 13, 82, 13}, "ТЕМПЕРАТУРА", true},
    {0, {24, 109, 71, 13}, "ВЛАЖНОСТЬ", true},
    {0, {47, 205, 74, 13}, "LEVEL выход", true},
    {1, {63, 17, 116, 13}, "Смещение темп-ры, °С", false},
    {1, {63, 44, 125, 13}, "Время отображения, сек", false},
    {2, {55, 15, 70, 13}, "Температура:", false},
    {2, {8, 27, 76, 13}, "Включение, °С", false},
    {2, {104, 27, 84, 13}, "Выключение, °С", false},
    {2, {55, 71, 68, 13}, "и Влажность:", false},
    {2, {8, 83, 75, 13}, "Включение, %", false},
    {2, {104, 83, 83, 13}, "Выключение, %", false},
};

const SpinSpec kSpins[] = {
    {1, {11, 14, 46, 21}, -5, 5, 0},
    {1, {11, 41, 46, 21}, 1, 10, 5},
    {2, {16, 45, 46, 21}, 0, 50, 10},
    {2, {120, 45, 46, 21}, 0, 50, 50},
    {2, {16, 101, 46, 21}, 0, 99, 10},
    {2, {120, 101, 46, 21}, 0, 99, 90},
};

void SetTextColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

std::unique_ptr<QWidget> MakeForm()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Sotra Monitor"));
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(383, 246);

    auto* settings = new QGroupBox(QStringLiteral("Настройка"), window.get());
    settings->setGeometry(167, 8, 210, 216);
    auto* level = new QGroupBox(QStringLiteral("Выход LEVEL"), settings);
    level->setGeometry(3, 68, 204, 144);
    QWidget* const parents[] = {window.get(), settings, level};

    QFont bold;
    bold.setBold(true);
    for (const LabelSpec& spec : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(spec.Text), parents[spec.Parent]);
        label->setGeometry(spec.Geometry);
        if (spec.Bold)
            label->setFont(bold);
    }
    // The displays and the lamp.
    for (const QRect& geometry : {QRect(24, 32, 85, 60), QRect(24, 128, 85, 60)})
        (new QLabel(QStringLiteral("--"), window.get()))->setGeometry(geometry);
    auto* lamp = new QLabel(window.get());
    lamp->setGeometry(24, 201, 17, 17);

    auto* site = new QLabel(QStringLiteral("Сайт разработчика: morvena.ru"), window.get());
    site->setGeometry(100, 226, 178, 13);
    QFont link = bold;
    link.setUnderline(true);
    site->setFont(link);
    SetTextColor(*site, QColor(0, 0, 128));
    site->setCursor(Qt::PointingHandCursor);

    for (const SpinSpec& spec : kSpins) {
        auto* spin = new QSpinBox(parents[spec.Parent]);
        spin->setGeometry(spec.Geometry);
        spin->setRange(spec.Min, spec.Max);
        spin->setValue(spec.Value);
    }
    auto* active = new QCheckBox(QStringLiteral("Активный -> высокий уровень"), level);
    active->setGeometry(6, 124, 190, 17);
    active->setChecked(true);

    QFont windowFont = window->font();
    windowFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    windowFont.setPixelSize(kWindowFontPx);
    window->setFont(windowFont);

    // The units beside the displays, in the narrow face.
    QFont unitFont = windowFont;
    unitFont.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    unitFont.setPixelSize(kUnitFontPx);
    unitFont.setBold(true);
    const struct {
        QRect Geometry;
        const char* Text;
        QColor Color;
    } units[] = {{{114, 22, 47, 57}, "°С", QColor(255, 0, 0)}, {{117, 119, 35, 57}, "%", QColor(0, 128, 0)}};
    for (const auto& unit : units) {
        auto* label = new QLabel(QString::fromUtf8(unit.Text), window.get());
        label->setGeometry(unit.Geometry);
        label->setFont(unitFont);
        SetTextColor(*label, unit.Color);
    }

    for (QLabel* label : window->findChildren<QLabel*>())
        label->adjustSize();
    return window;
}
} // namespace

int main(int argc, char** argv)
{
    return bench::Run(argc, argv, "The monitor's window made of stock Qt widgets, for benchmarking.", MakeForm);
}
