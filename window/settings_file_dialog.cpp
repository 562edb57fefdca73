/*
 * Builds a confirmation dialog that sets the current settings beside those read from a file, one
 * row per setting, before they are loaded. RowNames and Values must list the same settings in the
 * same order, because the constructor pairs them by row index. A loaded value is shown bold
 * wherever its text differs from the current one. An optional warning appears under the table, and
 * when it is given, Cancel becomes the default button. The dialog ends through accept or reject,
 * depending on the button chosen.
 */
#include "settings_file_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SettingsFileDialog::SettingsFileDialog(
    const Settings& now, const Settings& loaded, const QString& source, const QString& warning, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(this)), warning_(new QLabel(warning, this))
{
    setWindowTitle(QStringLiteral("Загрузка настроек"));
    auto* layout = new QVBoxLayout(this);
    // The file's name and the sensor's id in the warning come from outside:
    // shown as plain text, never as markup.
    auto* from = new QLabel(QStringLiteral("Из файла: ") + source, this);
    from->setTextFormat(Qt::PlainText);
    layout->addWidget(from);

    const QStringList names = RowNames();
    const QStringList before = Values(now);
    const QStringList after = Values(loaded);
    // The row count follows RowNames, and before and after are indexed by the same row, so Values
    // must return at least as many entries, in the same order.
    table_->setRowCount(static_cast<int>(names.size()));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({QStringLiteral("Сейчас"), QStringLiteral("Из файла")});
    table_->setVerticalHeaderLabels(names);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < names.size(); ++row) {
        auto* old = new QTableWidgetItem(before[row]);
        auto* loadedItem = new QTableWidgetItem(after[row]);
        // The comparison is of the formatted text, so two values that print alike count as
        // unchanged; only the file's column is made bold.
        if (before[row] != after[row]) {
            QFont bold = loadedItem->font();
            bold.setBold(true);
            loadedItem->setFont(bold);
        }
        table_->setItem(row, 0, old);
        table_->setItem(row, 1, loadedItem);
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table_);

    warning_->setTextFormat(Qt::PlainText);
    warning_->setWordWrap(true);
    // Hidden when empty, so an ordinary load shows no blank line under the table.
    warning_->setVisible(!warning.isEmpty());
    layout->addWidget(warning_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Загрузить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Another sensor's file is loaded only on purpose.
    if (!warning.isEmpty())
        buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    // The renamed Ok button accepts and Cancel rejects, so the dialog's result tells the caller
    // whether to load.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// This order is the row order and must match Values: offset, display time, the two temperature
// thresholds, the two humidity thresholds, then the active level.
QStringList SettingsFileDialog::RowNames()
{
    return {QStringLiteral("Смещение темп-ры, °С"), QStringLiteral("Время отображения, сек"),
        QStringLiteral("Включение, °С"), QStringLiteral("Выключение, °С"), QStringLiteral("Включение, %"),
        QStringLiteral("Выключение, %"), QStringLiteral("Активный уровень")};
}

// Numbers use QString::number and ignore the locale; ActLevel shows as one of two words for true
// and false.
QStringList SettingsFileDialog::Values(const Settings& s)
{
    return {QString::number(s.Toffs), QString::number(s.DispTime), QString::number(s.Ton), QString::number(s.Toff),
        QString::number(s.Hon), QString::number(s.Hoff),
        s.ActLevel ? QStringLiteral("высокий") : QStringLiteral("низкий")};
}
