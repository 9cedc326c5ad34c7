// Nothing the window holds or the site file holds gets lost: a window without a change of its
// own never writes the site (a colleague's newer save survives closing, switching and the
// save timer); a site that cannot be saved is left only when the user agrees; planning
// dialogs refuse while a switch action runs, and a dialog's result lands on its ports even
// when the rows were rebuilt while it was open; other stacks' states follow their status;
// opening a damaged site names what was left out.
#include "core/errors.h"
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/vlanmembersdialog.h"
#include "ui/models/vlantablemodel.h"
#include "ui/widgets/checklist.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString BusyError = u"error: Bitte warten, bis die laufende Switch-Aktion beendet ist."_s;

QByteArray Bytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sites written before the window starts, in a site folder of a temporary settings file.
struct TKeepKit : TWindowKit {
    TKeepKit() : TWindowKit(OpenLater) {}

    // A site whose stacks all hold the fixture configuration; Edit changes it before it is written.
    QString MakeSite(const QString &Name, const QStringList &Stacks, const std::function<void(TSite &)> &Edit = {})
    {
        TSite site;
        site.Name = Name;
        for (const QString &stack : Stacks) {
            TSiteStack *s = site.AddStack(stack);
            s->Host = u"10.0.0.%1"_s.arg(site.Stacks.size());
            s->ConfigText = Fixture(u"two-unit-config.txt"_s);
            s->ConfigSource = u"Datei test.cfg"_s;
        }
        if (Edit)
            Edit(site);
        return SaveSite(site);
    }
};

// Every later save of File fails after its temporary file is written, as on a lost share.
struct TSaveBreaker {
    explicit TSaveBreaker(const QString &File)
    {
        SetSaveStepHook([File](TSaveStep Step, const QString &Temp) {
            if (Step == TSaveStep::TempSynced && Temp.startsWith(File))
                throw EFileError(u"Netzlaufwerk getrennt (Test)."_s);
        });
    }
    ~TSaveBreaker() { SetSaveStepHook({}); }
};

// The planned untagged VLAN of Port as the port export writes it; -1 without a row.
int PlannedUntagged(const TFormMain &W, const QString &Port)
{
    for (const QString &line : W.Plan().PortCsvLines())
        if (line.section(u';', 0, 0) == Port)
            return line.section(u';', 1, 1).toInt();
    return -1;
}

void SelectTableRow(QTableView *View, int Row)
{
    View->selectionModel()->select(View->model()->index(Row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

class TestFormMainKeepWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---------------------------------------------------------------- no change, no write

    // A colleague saves the site while this window has it open (a second stack, a backup,
    // notes, a planned port). Without a change of its own the window leaves their file as it
    // is, whatever it does; with one, it writes. The site also holds a stored plan the switch
    // already carries, which the window tidies away without counting it as a change.
    void unchangedWindowLeavesTheFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ownChange");
        QTest::newRow("closing the window") << u"close"_s << false;
        QTest::newRow("switching to another site") << u"site"_s << false;
        QTest::newRow("switching stacks") << u"stack"_s << false;
        QTest::newRow("a refresh and the save timer") << u"timer"_s << false;
        QTest::newRow("a change of its own, closing") << u"close"_s << true;
    }
    void unchangedWindowLeavesTheFile()
    {
        QFETCH(QString, action);
        QFETCH(bool, ownChange);
        TKeepKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s, {u"A"_s, u"B"_s}, [](TSite &Site) {
            Site.Stacks[0]->PendingPorts.append(TPendingPort{P(1, 1, 1), true, 10, {20}, false, {}});
        });
        kit.MakeSite(u"Beta"_s, {u"C"_s});
        TFormMain &w = kit.Open();
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        QCOMPARE(w.Stack()->Name, u"A"_s);

        auto theirs = TSite::LoadFromFile(alpha);
        theirs->Notes = u"Notiz von B"_s;
        theirs->AddStack(u"Neu von B"_s)->Host = u"10.0.0.77"_s;
        theirs->Stacks[0]->AddBackup(EncodeDateTime(2026, 1, 2, 3, 4), Fixture(u"two-unit-config.txt"_s));
        theirs->Stacks[0]->PendingPorts = {TPendingPort{P(1, 1, 9), true, 99, {}, true, u"von B"_s}};
        theirs->SaveToFile(alpha);
        const QByteArray colleague = Bytes(alpha);

        if (ownChange)
            w.edHost->setText(u"10.9.9.9"_s);
        if (action == u"close") {
            QVERIFY(w.close());
            kit.Window.reset();
        } else if (action == u"site") {
            w.cbSite->setCurrentIndex(1);
            QCOMPARE(w.Site()->Name, u"Beta"_s);
        } else if (action == u"stack") {
            w.cbStack->setCurrentIndex(1);
            QCOMPARE(w.Stack()->Name, u"B"_s);
        } else {
            w.RefreshAll();
            QVERIFY(w.SaveScheduled());
            QTRY_VERIFY_WITH_TIMEOUT(!w.SaveScheduled(), 30000);
        }

        if (ownChange) {
            QCOMPARE(TSite::LoadFromFile(alpha)->Stacks[0]->Host, u"10.9.9.9"_s);
        } else {
            QCOMPARE(Bytes(alpha), colleague);
            if (kit.Window)
                QVERIFY2(!kit.Log().contains(u"FEHLER"_s), qPrintable(kit.Log()));
        }
        QCOMPARE(kit.User.Messages, QStringList());
    }

    // ---------------------------------------------------------------- a save that fails

    // A site with a change that cannot be written is left only after a question: "Nein"
    // keeps the window and the site (and the change, which a later save writes), "Ja" goes on.
    // The save fails after its temporary file, or because the share with the site folder
    // is gone (the folder's place then holds a file): the selector still lists the sites.
    void failedSaveAsksBeforeLeaving_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("shareGone");
        QTest::addColumn<QString>("question");
        const QString closing = u"Trotzdem beenden?"_s;
        const QString switching = u"Trotzdem den Standort wechseln?"_s;
        QTest::newRow("closing, Nein") << u"close"_s << false << false << closing;
        QTest::newRow("closing, Ja") << u"close"_s << true << false << closing;
        QTest::newRow("switching sites, Nein") << u"site"_s << false << false << switching;
        QTest::newRow("switching sites, Ja") << u"site"_s << true << false << switching;
        QTest::newRow("share gone, switching sites, Nein") << u"site"_s << false << true << switching;
        QTest::newRow("share gone, closing, Nein") << u"close"_s << false << true << closing;
    }
    void failedSaveAsksBeforeLeaving()
    {
        QFETCH(QString, action);
        QFETCH(bool, agree);
        QFETCH(bool, shareGone);
        QFETCH(QString, question);
        TKeepKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s, {u"A"_s});
        kit.MakeSite(u"Beta"_s, {u"B"_s});
        TFormMain &w = kit.Open();
        w.edHost->setText(u"10.7.7.7"_s);
        {
            std::unique_ptr<TSaveBreaker> breaker;
            if (shareGone) {
                QVERIFY(QDir().rename(kit.SitesDir(), kit.SitesDir() + u".weg"_s));
                QVERIFY(!kit.Folder.WriteFile(u"Standorte"_s, u"kein Ordner"_s).isEmpty());
            } else {
                breaker = std::make_unique<TSaveBreaker>(alpha);
            }
            kit.User.ConfirmAnswers = {agree};
            if (action == u"close") {
                QCOMPARE(w.close(), agree);
            } else {
                w.cbSite->setCurrentIndex(1);
                QCOMPARE(w.Site()->Name, agree ? u"Beta"_s : u"Alpha"_s);
                QCOMPARE(w.cbSite->currentText(), w.Site()->Name);
                QCOMPARE(w.cbSite->count(), 2);
            }
            if (shareGone) {
                QVERIFY(QFile::remove(kit.SitesDir()));
                QVERIFY(QDir().rename(kit.SitesDir() + u".weg"_s, kit.SitesDir()));
            }
        }
        QCOMPARE(kit.User.Messages,
                 QStringList{u"confirm: Der Standort \"Alpha\" kann nicht gespeichert werden (siehe Log). "_s + question
                             + u" Nicht gespeicherte Änderungen gehen dabei verloren."_s});
        QVERIFY(kit.Log().contains(u"FEHLER beim Speichern des Standorts: "_s));
        if (agree)
            return;
        QCOMPARE(w.Stack()->Host, u"10.7.7.7"_s);
        QVERIFY(w.close()); // the share is back: the change is written
        QCOMPARE(TSite::LoadFromFile(alpha)->Stacks[0]->Host, u"10.7.7.7"_s);
    }

    // ---------------------------------------------------------------- dialogs and switch actions

    // While a switch action runs, every command that opens a planning dialog (or asks before
    // changing the plans) refuses with the busy message and opens nothing, whichever way it
    // is reached: double clicks, buttons, menu items.
    void planningCommandsRefuseWhileBusy_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"VLAN double click", "VLAN Bearbeiten", "VLAN Neu", "VLAN Löschen", "VLAN CSV",
                              "Port double click", "Port button", "front view double click", "bulk VLANs",
                              "bulk apply", "port CSV", "Alles zurücksetzen", "new group", "assign group"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void planningCommandsRefuseWhileBusy()
    {
        QFETCH(QString, command);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const QModelIndex vlan20 = w.VlanModel()->index(w.VlanModel()->TableRowOf(20), vcName);
        SelectTableRow(w.VlanGrid, vlan20.row());
        w.SelectPort(P(1, 1, 5));
        const QModelIndex port = w.PortGrid->selectionModel()->selectedRows().value(0);
        QVERIFY(port.isValid());
        w.edBulkPorts->setText(u"1/1/5"_s);
        w.edBulkName->setText(u"neu"_s);

        auto release = std::make_shared<QSemaphore>();
        auto releaseOnExit = qScopeGuard([release] { release->release(); });
        w.RunAsync(u"Test"_s, [release] { release->acquire(); });
        QVERIFY(w.Busy());

        if (command == u"VLAN double click")
            Q_EMIT w.VlanGrid->activated(vlan20);
        else if (command == u"VLAN Bearbeiten")
            Q_EMIT w.btnVlanEdit->clicked();
        else if (command == u"VLAN Neu")
            Q_EMIT w.btnVlanNew->clicked();
        else if (command == u"VLAN Löschen")
            Q_EMIT w.btnVlanDelete->clicked();
        else if (command == u"VLAN CSV")
            Q_EMIT w.btnVlanCsvImport->clicked();
        else if (command == u"Port double click")
            Q_EMIT w.PortGrid->activated(port);
        else if (command == u"Port button")
            Q_EMIT w.btnEditPort->clicked();
        else if (command == u"front view double click")
            Q_EMIT w.FFace->OnPortDblClick(w.FFace, P(1, 1, 5));
        else if (command == u"bulk VLANs")
            Q_EMIT w.btnBulkTagged->clicked();
        else if (command == u"bulk apply")
            Q_EMIT w.btnBulkApply->clicked();
        else if (command == u"port CSV")
            Q_EMIT w.btnCsvImport->clicked();
        else if (command == u"Alles zurücksetzen")
            Q_EMIT w.btnResetAll->clicked();
        else if (command == u"new group")
            w.miGroupNew->trigger();
        else if (command == u"assign group")
            w.miGroupAssign->trigger();
        else
            QFAIL(qPrintable(command));

        QCOMPARE(kit.User.Messages, QStringList{BusyError});
        QCOMPARE(PlannedUntagged(w, u"1/1/5"_s), 10);
        releaseOnExit.dismiss();
        release->release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 60000);
    }

    // The VLAN members dialog's result goes to the ports it names, even when the rows were
    // rebuilt while it was open (here: the configuration loaded again without port status,
    // so fewer rows at other positions); a VLAN that is gone by then gets no plan at all.
    void membersResultFollowsThePorts()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const int before = int(w.Plan().PortCsvLines().size());
        kit.User.DialogScripts << [&w](QDialog &D) {
            auto &dialog = static_cast<TVlanMembersDialog &>(D);
            TCheckList &untagged = *dialog.UntaggedList();
            for (int i = 0; i < untagged.Count(); ++i)
                if (untagged.Caption(i).section(u' ', 0, 0) == u"2/1/1"_s)
                    untagged.SetChecked(i, true);
            w.LoadConfigFile(FixturePath(u"two-unit-config.txt"_s), false);
            dialog.accept();
        };
        Q_EMIT w.VlanGrid->activated(w.VlanModel()->index(w.VlanModel()->TableRowOf(30), vcName));
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: VLAN 30 bearbeiten"_s});
        QVERIFY(w.Plan().PortCsvLines().size() < before);
        QCOMPARE(PlannedUntagged(w, u"2/1/1"_s), 30);
        QStringList changed;
        for (const QString &line : w.Plan().PortCsvLines().mid(1)) {
            const QString port = line.section(u';', 0, 0);
            if (port != u"2/1/1"_s && PlannedUntagged(w, port) == 30)
                changed << port;
        }
        QCOMPARE(changed, (QStringList{u"1/1/9"_s, u"1/1/10"_s, u"2/1/5"_s})); // VLAN 30's own ports

        // VLAN 30 vanishes while its dialog is open.
        QString withoutVlan30 = Fixture(u"two-unit-config.txt"_s);
        withoutVlan30.replace(u"vlan 30 name \"Server LAN\" by port\n tagged lag 1 \n untagged ethe 1/1/9 to 1/1/10 "
                              u"ethe 2/1/5 \n!\n"_s,
                              QString());
        QVERIFY(!withoutVlan30.contains(u"vlan 30"_s));
        const QString file = kit.Folder.WriteFile(u"ohne30.cfg"_s, withoutVlan30);
        kit.User.DialogScripts << [&w, file](QDialog &D) {
            w.LoadConfigFile(file, false);
            static_cast<TVlanMembersDialog &>(D).accept();
        };
        Q_EMIT w.VlanGrid->activated(w.VlanModel()->index(w.VlanModel()->TableRowOf(30), vcName));
        QCOMPARE(kit.User.Messages.size(), 3);
        QVERIFY2(kit.User.Messages[2].startsWith(u"error: VLAN 30 gibt es nicht mehr"_s),
                 qPrintable(kit.User.Messages[2]));
        for (const TVlanItem &item : w.VlanItems())
            QVERIFY(item.Id != 30);
    }

    // ---------------------------------------------------------------- opening a site

    // A damaged site opens without its bad entry, and the log names it; temporary files of
    // other machines' saves in the site folder are named in the log too.
    void openingSaysWhatWasLeftOut()
    {
        TKeepKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s, {u"A"_s}, [](TSite &Site) {
            Site.Stacks[0]->PendingPorts = {TPendingPort{P(1, 1, 9), true, 99, {}, false, {}},
                                            TPendingPort{P(1, 1, 2), true, 30, {}, false, {}}};
        });
        QByteArray data = Bytes(alpha);
        QVERIFY(data.contains("\"port\":\"1/1/9\""));
        data.replace("\"port\":\"1/1/9\"", "\"port\":\"1/1/x\"");
        QFile damaged(alpha);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(data);
        damaged.close();
        QFile foreign(alpha + u".0000abcd-77-0123456789abcdef.tmp"_s);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write(QByteArray(2 * 1024 * 1024, 'x'));
        foreign.close();

        TFormMain &w = kit.Open();
        QVERIFY2(w.Site(), qPrintable(kit.Log()));
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        QCOMPARE(PlannedUntagged(w, u"1/1/2"_s), 30);
        const QString log = kit.Log();
        QVERIFY2(log.contains(u"Hinweis: Stack \"A\": vorgemerkte Änderung für Port \"1/1/x\" verworfen – Ungültiger "
                              u"Port: \"1/1/x\" (erwartet z.B. 1/1/5 oder lag1)"_s),
                 qPrintable(log));
        QVERIFY2(log.contains(u"Hinweis: Im Standort-Ordner liegen 1 temporäre Datei(en) anderer Rechner (2.0 MB), übrig "
                              u"von dort abgebrochenen oder noch laufenden Speichervorgängen: "
                              u"Alpha.kmsite.0000abcd-77-0123456789abcdef.tmp."_s),
                 qPrintable(log));
        QCOMPARE(Bytes(alpha), data); // tidied in memory only
    }

    // ---------------------------------------------------------------- other stacks

    // A status query of another stack moves its status time on while its configuration
    // stays: what the window knows of that stack (the group dialog judges its ports by it)
    // is renewed.
    void otherStacksStatusIsRenewed()
    {
        TCampusKit campus;
        TFormMain &w = *campus.Kit.Window;
        QCOMPARE(w.StackState(campus.South)->PortStatus.value(P(1, 1, 1)).Link, u"Down"_s);
        const QString down = u"1/1/1      Down    None    None None  None"_s;
        QVERIFY(campus.South->StatusText.contains(down));
        campus.South->StatusText.replace(down, u"1/1/1      Up      Forward Full 1G    None"_s);
        campus.South->StatusTime = EncodeDateTime(2026, 12, 2, 9, 0);
        QCOMPARE(w.StackState(campus.South)->PortStatus.value(P(1, 1, 1)).Link, u"Up"_s);
    }
};

TALMERO_TEST(TestFormMainKeepWork)
#include "tst_formmain_keepwork.moc"
