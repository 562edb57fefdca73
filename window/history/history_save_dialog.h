#pragma once

#include <QFileDialog>
#include <QString>

// The "Сохранить" dialog of the history window: a CSV table or a PNG picture.
//
// A name typed without an extension gets the chosen type's before the dialog
// looks whether the file exists, so its question before replacing a file is
// about the name that will be written; nothing is appended afterwards.
class HistorySaveDialog final : public QFileDialog {
public:
    enum class FileType { Csv, Png };

    static const QString kCsvFilter;
    static const QString kPngFilter;

    // Opens in FileFolder's folder with `suggestedName` typed in and the CSV
    // filter chosen; the folder of a file chosen is remembered for the next.
    HistorySaveDialog(QWidget* parent, const QString& suggestedName);

    // The type a chosen file is written as: its own extension when that is
    // .csv or .png, else the chosen filter's.
    static FileType TypeOf(const QString& path, const QString& nameFilter);
    // The file chosen, or empty.
    QString ChosenPath() const;
    FileType ChosenType() const;

protected:
    void accept() override;
    void done(int result) override;
};
