// The dialogs "Sicherungen" and "Verlauf" on real widgets with a scripted user: showing,
// comparing (two backups, or one with the current configuration), exporting and choosing a
// backup to return to; the change record filtered by stack and text, its details and its CSV
// export; the three table models under QAbstractItemModelTester; screenshots in the dark skin.
#include "core/csvtext.h"
#include "core/runningconfig.h"
#include "runfolder.h"
#include "scripteduser.h"
#include "shotchecks.h"
#include "simswitch.h"
#include "testregistry.h"
#include "ui/dialogs/backupsdialog.h"
#include "ui/dialogs/configcomparedialog.h"
#include "ui/dialogs/historydialog.h"
#include "ui/dialogs/textdialog.h"
#include "ui/models/backuptablemodel.h"
#include "ui/models/changerecordtablemodel.h"
#include "ui/models/configdifftablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/theme/themecolors.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QLocale>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Drives the dialogs for backups and for the change record through their real buttons and fields,
// and compares what they show, write and return. The data are short switch configurations derived
// from one base text, and three change records. Scripts queued at the scripted user run as dialogs
// open, the first for the outer dialog and the next ones for those its buttons open, so their
// order must follow the clicks. Results are mostly copied into locals and compared after Execute
// returns. The table models are also checked on their own, and the screenshots show the dialogs
// without running them.
const QString Base = uR"(vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 untagged ethe 1/1/1 to 1/1/4
!
vlan 20 name VoIP by port
 tagged ethe 1/1/1 to 1/1/4
!
interface ethernet 1/1/1
 port-name Empfang
!
end
)"_s;

// Newest first: the current state's backup, one with VLAN 30 added, the oldest as Base.
QList<TConfigBackup> Backups()
{
    // The variants are made by replacing exact pieces of Base, and replace changes nothing when a
    // piece is not found, so an edit to Base must keep these strings in step.
    QString newer = Base;
    newer.replace(u"vlan 20 name VoIP"_s, u"vlan 20 name Voice"_s);
    QString middle = Base;
    middle.replace(u"!\nend"_s, u"!\nvlan 30 name Kameras by port\n untagged ethe 1/1/4\n!\nend"_s);
    // Port 1/1/4 leaves VLAN 10 because VLAN 30 now holds it untagged. The tagged line of VLAN 20
    // is not matched, as it lacks the "un".
    middle.replace(u"untagged ethe 1/1/1 to 1/1/4"_s, u"untagged ethe 1/1/1 to 1/1/3"_s);
    // The third entry has no user, machine or file name; it covers the dash in the user column and
    // the backup title without a name in brackets.
    return {TConfigBackup{EncodeDateTime(2026, 3, 14, 9, 30, 5), newer, u"anna"_s, u"PC-7"_s, u"sw_20260314-093005.cfg"_s},
            TConfigBackup{EncodeDateTime(2026, 3, 13, 17, 2, 0), middle, u"jürgen"_s, u"NB-3"_s,
                          u"sw_20260313-170200.cfg"_s},
            TConfigBackup{EncodeDateTime(2026, 3, 1, 8, 0, 0), Base, {}, {}, {}}};
}

QString Current()
{
    QString current = Base;
    return current.replace(u" port-name Empfang"_s, u" port-name Empfang 2"_s);
}

TChangeRecord Record(const QString &Stack, const QString &StackName, TChangeResult Result, int Day,
                     const QStringList &Commands)
{
    TChangeRecord r;
    r.Id = NewId();
    r.Time = EncodeDateTime(2026, 3, Day, 10, 0, 0);
    r.User = u"anna"_s;
    r.Machine = u"PC-7"_s;
    r.StackId = Stack;
    r.StackName = StackName;
    r.Host = u"10.0.0.1"_s;
    r.Via = u"Fenster"_s;
    r.Commands = Commands;
    r.Result = Result;
    if (Result == TChangeResult::Failed) {
        // last() needs at least one command, so a Failed record must be given some; the refused
        // sample has none and does not come here.
        r.FailedLine = Commands.last();
        r.Answer = u"Error - port is in another VLAN"_s;
        r.Message = u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert."_s;
    }
    r.Backup = u"10.0.0.1_202603%1-100000.cfg"_s.arg(Day, 2, 10, QChar(u'0'));
    return r;
}

QList<TChangeRecord> SampleRecords()
{
    return {Record(u"N"_s, u"Nord"_s, TChangeResult::Saved, 2, {u"vlan 40 name Drucker by port"_s, u"exit"_s}),
            Record(u"S"_s, u"Süd"_s, TChangeResult::Failed, 5, {u"vlan 10"_s, u"untagged ethe 1/1/7"_s}),
            Record(u"N"_s, u"Nord"_s, TChangeResult::Refused, 9, {})};
}

// Reads the display text of one column from top to bottom, so one list comparison checks the order
// and number of the rows along with the text.
QStringList Column(const QAbstractItemModel &Model, int Column)
{
    QStringList cells;
    for (int r = 0; r < Model.rowCount(); ++r)
        cells << Model.index(r, Column).data().toString();
    return cells;
}

// Opened without text translation, so a byte-order mark and CR LF stay visible to the comparison.
// A file that cannot be opened gives an empty array, which then fails against the expected
// content.
QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBackupDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { ApplySkin(skLight); }

    void modelsPassTheTester()
    {
        TBackupTableModel backups;
        // Each tester is attached before Reset, so it watches the reset itself too; in this mode a
        // breach of the model rules is reported as a test failure.
        QAbstractItemModelTester t1(&backups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        backups.Reset(Backups());
        QCOMPARE(Column(backups, bcTime),
                 (QStringList{u"14.03.2026 09:30:05"_s, u"13.03.2026 17:02:00"_s, u"01.03.2026 08:00:00"_s}));
        QCOMPARE(Column(backups, bcUser), (QStringList{u"anna"_s, u"jürgen"_s, u"–"_s}));
        // The size counts UTF-8 bytes and is written in German notation: Base has 202 bytes, 202 /
        // 1024 = 0.197, shown as "0,2 KB".
        QCOMPARE(backups.index(2, bcSize).data().toString(),
                 QLocale(QLocale::German).toString(Base.toUtf8().size() / 1024.0, 'f', 1) + u" KB"_s);

        TConfigDiffTableModel diffs;
        QAbstractItemModelTester t2(&diffs, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto before = ParseRunningConfig(Backups()[1].Text);
        const auto after = ParseRunningConfig(Current());
        // From the backup with VLAN 30 to the current state, that VLAN disappears, 1/1/4 goes back
        // from VLAN 30 to 10 and the name of 1/1/1 changes. VLAN 10 gets no row of its own, since
        // the move is shown at the port.
        diffs.Reset(BuildDiffRows(DiffStates(*before, *after), *before, *after));
        QStringList rows;
        for (int r = 0; r < diffs.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < DiffColumnCount; ++c)
                cells << diffs.index(r, c).data().toString();
            rows << cells.join(u" | "_s);
        }
        QCOMPARE(rows, (QStringList{u"VLAN 30 | vorhanden | ja – Kameras | nein"_s,
                                    u"1/1/1 | Port-Name | Empfang | Empfang 2"_s,
                                    u"1/1/4 | Untagged | 30 (Kameras) | 10 (Clients)"_s}));
        // Row 0 is the VLAN that is missing afterwards, hence red in its After cell; row 1 is a
        // changed value, hence amber.
        QCOMPARE(diffs.index(0, dcAfter).data(Qt::BackgroundRole).value<QBrush>().color(), TintColor(TTint::Red, true));
        QCOMPARE(diffs.index(1, dcObject).data(Qt::BackgroundRole).value<QBrush>().color(),
                 TintColor(TTint::Amber, false));

        TChangeRecordTableModel records;
        QAbstractItemModelTester t3(&records, QAbstractItemModelTester::FailureReportingMode::QtTest);
        records.Reset(FilterChangeRecords(SampleRecords(), QString(), QString()));
        // The samples are built oldest first and come out newest first: row 1 is the failed record
        // of day 5, row 2 the saved one of day 2, which the colour checks below rely on.
        QCOMPARE(Column(records, rcResult), (QStringList{u"abgelehnt"_s, u"fehlgeschlagen"_s, u"gespeichert"_s}));
        QCOMPARE(Column(records, rcCommands), (QStringList{u"0"_s, u"2"_s, u"2"_s}));
        QCOMPARE(records.index(1, rcResult).data(Qt::BackgroundRole).value<QBrush>().color(),
                 TintColor(TTint::Red, true));
        QCOMPARE(records.index(2, rcResult).data(Qt::BackgroundRole).value<QBrush>().color(),
                 TintColor(TTint::Green, true));
    }

    // One backup in the viewer; two compared (the older one as "before"); one compared with
    // the current configuration; nothing read yet refuses that comparison.
    void showAndCompare()
    {
        TScriptedUser user;
        QString shown, compared, comparedCurrent;
        QStringList objects;
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TBackupsDialog &>(D);
            // Each of the three clicks that follow opens a dialog, for which the next queued
            // script is waiting: the viewer, then the two comparisons.
            d.SelectRows({1});
            d.ShowButton()->click();
            d.SelectRows({0, 2});
            d.CompareButton()->click();
            d.SelectRows({1});
            d.CompareButton()->click();
            d.OkButton()->click();
        };
        user.DialogScripts << [&](QDialog &D) { shown = dynamic_cast<TTextDialog &>(D).Memo()->toPlainText(); };
        user.DialogScripts << [&](QDialog &D) {
            auto &c = dynamic_cast<TConfigCompareDialog &>(D);
            compared = c.TextView()->toPlainText();
            objects = Column(*c.Model(), dcObject);
            // A failed check inside a script leaves only the script; the test is marked as failed
            // but runs on.
            QCOMPARE(c.Tabs()->tabText(0), u"VLAN-Ebene: 1 Unterschied(e)"_s);
        };
        user.DialogScripts << [&](QDialog &D) {
            auto &c = dynamic_cast<TConfigCompareDialog &>(D);
            comparedCurrent = c.SummaryLabel()->text();
            // Appended to the first comparison's objects, so the list checked below starts with
            // VLAN 20 and goes on with the three of the second comparison.
            objects += Column(*c.Model(), dcObject);
        };
        TBackupsDialog dialog(user, u"Nord"_s, Backups(), Current(), u"Aktueller Stand – Switch 10.0.0.1"_s);
        QVERIFY(dialog.Execute());
        // Execute also returns true after OK, so the index of -1 is what tells that no backup was
        // chosen to return to.
        QCOMPARE(dialog.RestoreIndex(), -1);
        QCOMPARE(user.Messages, (QStringList{u"dialog: Sicherungen – Nord"_s, u"dialog: Sicherung vom 13.03.2026 17:02:00 (jürgen)"_s,
                                             u"dialog: Vergleich"_s, u"dialog: Vergleich"_s}));
        QCOMPARE(shown, Backups()[1].Text);
        QCOMPARE(compared, u"--- Sicherung vom 01.03.2026 08:00:00\n+++ Sicherung vom 14.03.2026 09:30:05 (anna)\n"
                           u"@@ -3,7 +3,7 @@\n vlan 10 name Clients by port\n  untagged ethe 1/1/1 to 1/1/4\n !\n"
                           u"-vlan 20 name VoIP by port\n+vlan 20 name Voice by port\n  tagged ethe 1/1/1 to 1/1/4\n !\n"
                           u" interface ethernet 1/1/1"_s);
        QCOMPARE(comparedCurrent,
                 u"Vorher: Sicherung vom 13.03.2026 17:02:00 (jürgen)   →   Nachher: Aktueller Stand – Switch 10.0.0.1"_s);
        QCOMPARE(objects, (QStringList{u"VLAN 20"_s, u"VLAN 30"_s, u"1/1/1"_s, u"1/1/4"_s}));

        TScriptedUser unread;
        unread.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TBackupsDialog &>(D);
            d.CompareButton()->click(); // the newest is selected at the start
            d.SelectRows({});
            d.ShowButton()->click();
        };
        TBackupsDialog noCurrent(unread, u"Süd"_s, Backups(), QString(), QString());
        // The script ends without accepting the dialog, so Execute returns false.
        QVERIFY(!noCurrent.Execute());
        QCOMPARE(unread.Messages.mid(1),
                 (QStringList{u"info: Für den Vergleich mit dem aktuellen Stand bitte zuerst \"Vom Switch lesen\"."_s,
                              u"info: Bitte genau eine Sicherung markieren."_s}));
    }

    // Export writes the backup as a backup file (byte-order mark, CR LF); "zurückführen"
    // closes with the one backup chosen and refuses two.
    void exportAndRestoreChoice()
    {
        TTempFolder folder;
        TScriptedUser user;
        // The chosen path has no suffix; the dialog must add .cfg, as the file is read back from
        // export.cfg.
        user.Files << folder.FilePath(u"export"_s);
        user.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TBackupsDialog &>(D);
            d.SelectRows({2});
            d.ExportButton()->click();
            d.SelectRows({0, 1});
            d.RestoreButton()->click();
            QCOMPARE(d.RestoreIndex(), -1); // refused: still open
            d.SelectRows({1});
            d.RestoreButton()->click();
        };
        TBackupsDialog dialog(user, u"Nord/Süd"_s, Backups(), Current(), u"Aktuell"_s);
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.RestoreIndex(), 1);
        QCOMPARE(ReadAll(folder.FilePath(u"export.cfg"_s)),
                 QByteArray("\xEF\xBB\xBF") + QString(Base).replace(u"\n"_s, u"\r\n"_s).toUtf8());
        QCOMPARE(user.Messages.mid(1),
                 (QStringList{u"info: Sicherung gespeichert:\r\n"_s + QDir::toNativeSeparators(folder.FilePath(u"export.cfg"_s)),
                              u"info: Bitte genau eine Sicherung markieren."_s}));
        // The slash in the stack name would split the path and becomes an underscore, while the
        // umlaut stays.
        QCOMPARE(StackBackupFileName(u"Nord/Süd"_s, EncodeDateTime(2026, 3, 1, 8, 0, 0)),
                 u"Nord_Süd_vor-Anwenden_20260301-080000.cfg"_s);
    }

    void historyFiltersDetailsAndExport()
    {
        TTempFolder folder;
        TScriptedUser user;
        QStringList seen;
        QString details;
        user.Files << folder.FilePath(u"verlauf"_s);
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<THistoryDialog &>(D);
            seen << Column(*d.Model(), rcTime).join(u", "_s) << d.CountLabel()->text();
            d.StackFilter()->setCurrentIndex(d.StackFilter()->findData(u"N"_s));
            seen << Column(*d.Model(), rcResult).join(u", "_s) << d.CountLabel()->text();
            // The lower-case text finds "Drucker" in a command of the saved record. The stack
            // filter is still on, so both conditions apply together.
            d.TextFilter()->setText(u"drucker"_s);
            seen << Column(*d.Model(), rcResult).join(u", "_s);
            // Entry 0 lifts the stack filter; with "Nord" still chosen, the record of "Süd"
            // expected next could not appear.
            d.StackFilter()->setCurrentIndex(0);
            // In the samples this text occurs only in the switch's answer to the failed command,
            // so the search must cover answers as well and ignore case.
            d.TextFilter()->setText(u"ANOTHER vlan"_s);
            seen << Column(*d.Model(), rcStack).join(u", "_s);
            // The filters leave one row, and both buttons work on it: the details are those of the
            // "Süd" record, and the exported file holds that row alone.
            d.DetailsButton()->click();
            d.ExportButton()->click();
        };
        user.DialogScripts << [&](QDialog &D) { details = dynamic_cast<TTextDialog &>(D).Memo()->toPlainText(); };
        THistoryDialog dialog(user, u"Campus"_s, SampleRecords(), {{u"N"_s, u"Nord"_s}, {u"S"_s, u"Süd"_s}}, 1);
        dialog.Execute();
        QCOMPARE(seen, (QStringList{u"09.03.2026 10:00:00, 05.03.2026 10:00:00, 02.03.2026 10:00:00"_s,
                                    u"3 Einträge – 1 unlesbare Zeile(n) der Datei übersprungen"_s,
                                    u"abgelehnt, gespeichert"_s,
                                    u"2 von 3 Einträgen – 1 unlesbare Zeile(n) der Datei übersprungen"_s,
                                    u"gespeichert"_s, u"Süd"_s}));
        QCOMPARE(details, ChangeRecordDetails(SampleRecords()[1]));
        QVERIFY(details.contains(u"Fehlerzeile: untagged ethe 1/1/7\nAntwort:     Error - port is in another VLAN"_s));
        const QByteArray csv = ReadAll(folder.FilePath(u"verlauf.csv"_s));
        // The last hex escape ends before the z because z is no hex digit; a heading starting with
        // a letter from a to f would be read as part of it.
        QVERIFY(csv.startsWith("\xEF\xBB\xBFzeit;benutzer;rechner;stack;"));
        QCOMPARE(ReadCsv(folder.FilePath(u"verlauf.csv"_s)).Rows.size(), 1); // only the record shown
    }

    void screenshots()
    {
        ApplySkin(skDark);
        const QString folder = ScreenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        const auto save = [&folder](QWidget &W, const QString &Name) {
            // show returns at once, unlike Execute, so these dialogs need no scripts; the wait
            // below gives the window time to appear before it is grabbed.
            W.show();
            QVERIFY(QTest::qWaitForWindowExposed(&W));
            const QPixmap shot = W.grab();
            // grab returns a pixmap in device pixels, so this equality holds at a device pixel
            // ratio of 1.
            QCOMPARE(shot.size(), W.size());
            // The dark skin reaches the dialog.
            QVERIFY2(MeanLightness(shot.toImage()) < 0.4, qPrintable(Name));
            QVERIFY(shot.save(folder + u'/' + Name));
        };
        TScriptedUser user;
        TBackupsDialog backups(user, u"Nord"_s, Backups(), Current(), u"Aktuell"_s);
        save(backups, u"dialog-backups-dark.png"_s);
        TConfigCompareDialog compare(user, u"Sicherung vom 13.03.2026 17:02:00 (jürgen)"_s, Backups()[1].Text,
                                     u"Aktueller Stand – Switch 10.0.0.1"_s, Current());
        save(compare, u"dialog-compare-dark.png"_s);
        compare.Tabs()->setCurrentIndex(1);
        save(compare, u"dialog-compare-text-dark.png"_s);
        THistoryDialog history(user, u"Campus"_s, SampleRecords(), {{u"N"_s, u"Nord"_s}, {u"S"_s, u"Süd"_s}}, 0);
        save(history, u"dialog-history-dark.png"_s);
    }
};

TALMERO_TEST(TestBackupDialogs)
#include "tst_backupdialogs.moc"
