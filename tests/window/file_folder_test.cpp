// Where the file dialogs open: the last folder a file was chosen in, kept,
// else the user's documents, else home; never the working folder.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "file_folder.h"
#include "test_application.h"
#ifdef SOTRA_HISTORY_CHART
#include "history_save_dialog.h"
#endif

// Each row of startsWhereTheUserWas sets a kept value and a documents folder and checks where
// Start points. historySaveDialogOpensThereAndRemembers checks that the save dialog opens in the
// remembered folder and that only an accepted choice replaces it.
class FileFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWhereTheUserWas_data();
    void startsWhereTheUserWas();
    void historySaveDialogOpensThereAndRemembers();

private:
    QTemporaryDir working_;
    QString started_;
};

void FileFolderTest::init()
{
    // Started from a folder of no use: a dialog there would show it.
    QVERIFY(working_.isValid());
    // The starting folder is kept so cleanup can return to it. The working folder becomes an empty
    // temporary one, so a Start that fell back to it would fail the check at the end of
    // startsWhereTheUserWas.
    started_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working_.path()));
    // Dropping the whole files group clears any folder an earlier row or test remembered, so each
    // test sees only what it sets itself.
    QSettings().remove(QStringLiteral("files"));
}

void FileFolderTest::cleanup()
{
    // Restores the working folder that init saved before moving into the temporary one.
    QVERIFY(QDir::setCurrent(started_));
}

void FileFolderTest::startsWhereTheUserWas_data()
{
    QTest::addColumn<QString>("kept"); // the value QSettings holds; "FOLDER": a folder that is there
    QTest::addColumn<bool>("documents"); // the documents folder is there
    QTest::addColumn<QString>("starts"); // "KEPT", "DOCUMENTS" or "HOME"

    QTest::newRow("nothing kept") << QString() << true << QStringLiteral("DOCUMENTS");
    QTest::newRow("nothing kept, no documents") << QString() << false << QStringLiteral("HOME");
    QTest::newRow("a folder kept") << QStringLiteral("FOLDER") << true << QStringLiteral("KEPT");
    QTest::newRow("a folder kept, no documents") << QStringLiteral("FOLDER") << false << QStringLiteral("KEPT");
    // In this row and the two below, the kept value is refused: a folder that does not exist, a
    // relative path, and a file rather than a folder. In each, Start falls back to the documents
    // folder.
    QTest::newRow("the folder is gone") << QStringLiteral("FOLDER/gone") << true << QStringLiteral("DOCUMENTS");
    QTest::newRow("a relative path") << QStringLiteral(".") << true << QStringLiteral("DOCUMENTS");
    QTest::newRow("a file, not a folder") << QStringLiteral("FOLDER/file.json") << true << QStringLiteral("DOCUMENTS");
}

void FileFolderTest::startsWhereTheUserWas()
{
    QFETCH(QString, kept);
    QFETCH(bool, documents);
    QFETCH(QString, starts);

    QTemporaryDir folder;
    QTemporaryDir documentsFolder;
    QVERIFY(folder.isValid() && documentsFolder.isValid());
    QFile file(folder.filePath(QStringLiteral("file.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings settings;
    // An empty kept value writes nothing, so the key stays absent after init removed the group.
    if (!kept.isEmpty())
        settings.setValue(
            QStringLiteral("files/lastFolder"), QString(kept).replace(QStringLiteral("FOLDER"), folder.path()));
    // Without documents, the path is a child "none" that is never created, so it does not exist
    // and Start must go on to home.
    const QString documentsPath = documents ? documentsFolder.path() : documentsFolder.filePath(QStringLiteral("none"));

    const QString expected = starts == QStringLiteral("KEPT") ? folder.path()
        : starts == QStringLiteral("DOCUMENTS")               ? documentsPath
                                                              : QDir::homePath();
    QCOMPARE(FileFolder::Start(settings, documentsPath), expected);
    // Start is called again to check that in every row the result differs from the working folder.
    QVERIFY(FileFolder::Start(settings, documentsPath) != QDir::currentPath());
}

void FileFolderTest::historySaveDialogOpensThereAndRemembers()
{
#ifdef SOTRA_HISTORY_CHART
    QTemporaryDir kept;
    QTemporaryDir chosen;
    QVERIFY(kept.isValid() && chosen.isValid());
    {
        QSettings settings;
        // Remember is given a file's path. The dialog below must open in that file's folder, so
        // settings goes out of scope before the dialog reads them.
        FileFolder::Remember(settings, kept.filePath(QStringLiteral("history-20260101-1200.csv")));
    }
    HistorySaveDialog dialog(nullptr, QStringLiteral("history-20260314-0926"));
    QCOMPARE(dialog.directory().absolutePath(), kept.path());

    dialog.open();
    dialog.setDirectory(chosen.path());
    dialog.selectFile(chosen.filePath(QStringLiteral("h")));
    static_cast<QDialog&>(dialog).accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The name "h", chosen without an extension, comes back with ".csv" added, and its folder
    // becomes the remembered one.
    QCOMPARE(dialog.ChosenPath(), chosen.filePath(QStringLiteral("h.csv")));
    QSettings settings;
    QCOMPARE(FileFolder::Start(settings), chosen.path());

    // Cancelled: the folder stays.
    HistorySaveDialog next(nullptr, QStringLiteral("history-20260314-0927"));
    QCOMPARE(next.directory().absolutePath(), chosen.path());
    next.open();
    next.setDirectory(kept.path());
    // The dialog is moved to kept and then rejected, so the remembered folder must stay chosen.
    next.reject();
    QCOMPARE(FileFolder::Start(settings), chosen.path());
#else
    QSKIP("built without the history window");
#endif
}

SOTRA_WINDOW_TEST_MAIN(FileFolderTest)

#include "file_folder_test.moc"
