#include "settings_file_dialog.h"

#include <algorithm>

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
    table_->setRowCount(static_cast<int>(names.size()));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({QStringLiteral("Сейчас"), QStringLiteral("Из файла")});
    table_->setVerticalHeaderLabels(names);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing to pick in it: no focus frame that makes a cell look editable.
    table_->setFocusPolicy(Qt::NoFocus);
    for (int row = 0; row < names.size(); ++row) {
        auto* old = new QTableWidgetItem(before[row]);
        auto* loadedItem = new QTableWidgetItem(after[row]);
        if (before[row] != after[row]) {
            QFont bold = loadedItem->font();
            bold.setBold(true);
            loadedItem->setFont(bold);
        }
        table_->setItem(row, 0, old);
        table_->setItem(row, 1, loadedItem);
    }
    FitTable();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table_);

    warning_->setTextFormat(Qt::PlainText);
    warning_->setWordWrap(true);
    warning_->setVisible(!warning.isEmpty());
    layout->addWidget(warning_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Загрузить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Another sensor's file is loaded only on purpose.
    if (!warning.isEmpty())
        buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SettingsFileDialog::FitTable()
{
    // A table's own size hint is a fixed 256×192, which hides the last rows
    // and cuts the headers: it asks for every row and both columns whole, the
    // columns alike, in the font and scale it is shown at.
    table_->ensurePolished();
    QHeaderView* columns = table_->horizontalHeader();
    QHeaderView* rows = table_->verticalHeader();
    table_->resizeRowsToContents();
    table_->resizeColumnsToContents();
    int column = 0;
    for (int c = 0; c < table_->columnCount(); ++c)
        column = std::max(column, table_->columnWidth(c));
    const int frame = 2 * table_->frameWidth();
    table_->setMinimumWidth(rows->sizeHint().width() + table_->columnCount() * column + frame);
    // The rows are always these seven: no empty space under them.
    table_->setFixedHeight(columns->sizeHint().height() + rows->length() + frame);
}

QStringList SettingsFileDialog::RowNames()
{
    return {QStringLiteral("Смещение темп-ры, °С"), QStringLiteral("Время отображения, сек"),
        QStringLiteral("Включение, °С"), QStringLiteral("Выключение, °С"), QStringLiteral("Включение, %"),
        QStringLiteral("Выключение, %"), QStringLiteral("Активный уровень")};
}

QStringList SettingsFileDialog::Values(const Settings& s)
{
    return {QString::number(s.Toffs), QString::number(s.DispTime), QString::number(s.Ton), QString::number(s.Toff),
        QString::number(s.Hon), QString::number(s.Hoff),
        s.ActLevel ? QStringLiteral("высокий") : QStringLiteral("низкий")};
}
