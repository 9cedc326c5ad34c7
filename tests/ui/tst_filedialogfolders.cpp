// The real Qt file dialogs of the program (offscreen) open in the folder last used for the
// same kind of file: a CSV saved in one folder makes the next CSV dialog start there, while a
// configuration dialog keeps its own folder.
#include "ui/main/userinteraction.h"
#include "testregistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Answers the next file dialog from inside its event loop: notes the folder it shows and
// picks File (an absolute path), or cancels when File is empty. A message box that the
// dialog raises is noted and closed; after 10 s without a dialog the watcher gives up.
struct TDialogAnswer {
    QString File;
    QString ShownFolder;
    bool Seen = false;
    QStringList Boxes;
};

void AnswerNextDialog(QObject *Context, TDialogAnswer &Answer)
{
    auto *watcher = new QTimer(Context);
    watcher->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(watcher, &QTimer::timeout, Context, [watcher, ticks, &Answer] {
        if (++*ticks > 500) {
            watcher->stop();
            watcher->deleteLater();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Answer.Boxes << box->text();
            box->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        if (!Answer.Seen) {
            Answer.Seen = true;
            Answer.ShownFolder = dialog->directory().absolutePath();
        }
        if (Answer.File.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(Answer.File);
            QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog, a slot of QDialog
        }
        watcher->stop();
        watcher->deleteLater();
    });
    watcher->start();
}

} // namespace

class TestFileDialogFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lastFolderPerKind()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath(u"settings.ini"_s);
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[options]\n");
        }
        QVERIFY(QDir(dir.path()).mkpath(u"export"_s));
        QVERIFY(QDir(dir.path()).mkpath(u"configs"_s));
        const QString exportFolder = QDir(dir.filePath(u"export"_s)).canonicalPath();
        const QString configFolder = QDir(dir.filePath(u"configs"_s)).canonicalPath();
        {
            QFile cfg(configFolder + u"/stack.cfg"_s);
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write("hostname x\n");
        }

        TQtUserInteraction user;
        user.SetFoldersFile(ini);

        // 1) A CSV is saved into the export folder.
        TDialogAnswer first;
        first.File = exportFolder + u"/ports.csv"_s;
        AnswerNextDialog(this, first);
        QCOMPARE(user.SaveFile(u"CSV exportieren"_s, u"CSV (*.csv)"_s, u"ports.csv"_s), exportFolder + u"/ports.csv"_s);
        QVERIFY(first.Seen);

        // 2) A configuration is opened from the configs folder.
        TDialogAnswer second;
        second.File = configFolder + u"/stack.cfg"_s;
        AnswerNextDialog(this, second);
        QCOMPARE(user.OpenFile(u"Config-Datei laden"_s, u"Konfiguration (*.cfg *.txt *.conf);;Alle Dateien (*)"_s,
                               QString()),
                 configFolder + u"/stack.cfg"_s);
        QVERIFY(second.Seen);
        QVERIFY(second.ShownFolder != configFolder); // nothing remembered for configurations yet

        // 3) The next CSV dialog (import: no folder given) starts in the export folder, the
        //    next configuration dialog in the configs folder; cancelling changes nothing.
        TDialogAnswer third;
        AnswerNextDialog(this, third);
        QCOMPARE(user.OpenFile(u"CSV importieren"_s, u"CSV (*.csv);;Alle Dateien (*)"_s, QString()), QString());
        QVERIFY(third.Seen);
        QCOMPARE(third.ShownFolder, exportFolder);

        TDialogAnswer fourth;
        AnswerNextDialog(this, fourth);
        QCOMPARE(user.OpenFile(u"Config-Datei laden"_s, u"Konfiguration (*.cfg *.txt *.conf);;Alle Dateien (*)"_s,
                               QString()),
                 QString());
        QCOMPARE(fourth.ShownFolder, configFolder);

        TDialogAnswer fifth;
        AnswerNextDialog(this, fifth);
        QCOMPARE(user.SaveFile(u"VLAN-Liste exportieren"_s, u"CSV (*.csv)"_s, u"vlans.csv"_s), QString());
        QCOMPARE(fifth.ShownFolder, exportFolder);
    }
};

KELMAR_TEST(TestFileDialogFolders)
#include "tst_filedialogfolders.moc"
