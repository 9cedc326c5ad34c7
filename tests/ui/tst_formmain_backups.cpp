// The window's menu "Switch" with a scripted user filling the real dialogs: returning a stack
// to a backup (the preview's commands, the ports the planner refuses, a read required first,
// plans of the stack replaced only after a Yes), the change record of the site, and the
// refusals without backups or records. Real site files in a temporary folder, real widgets.
#include "sites/changerecord.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/backupsdialog.h"
#include "ui/dialogs/historydialog.h"
#include "ui/models/changerecordtablemodel.h"

#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const TDateTime ReadTime = EncodeDateTime(2026, 3, 14, 10, 0, 0);
const TDateTime BackupTime = EncodeDateTime(2026, 3, 14, 9, 0, 0);

// The fixture as it was before: VLAN 20 named "Voice", 2/1/5 in a VLAN 40 "Drucker" since
// removed, 1/1/1 named "Empfang", and the LAG member 2/2/1 tagged in VLAN 20 on its own.
QString BackupText()
{
    QString text = Fixture(u"two-unit-config.txt"_s);
    text.replace(u"vlan 20 name VoIP by port\n tagged ethe 1/1/1 to 1/1/8 lag 1 "_s,
                 u"vlan 20 name Voice by port\n tagged ethe 1/1/1 to 1/1/8 ethe 2/2/1 lag 1 "_s);
    text.replace(u" untagged ethe 1/1/9 to 1/1/10 ethe 2/1/5 "_s, u" untagged ethe 1/1/9 to 1/1/10 "_s);
    text.replace(u"hostname lab-stack"_s, u"vlan 40 name Drucker by port\n untagged ethe 2/1/5\n!\nhostname lab-stack"_s);
    text.replace(u" port-name Empfang PC"_s, u" port-name Empfang"_s);
    return text;
}

// Site "Campus" in the kit's site folder with the stack "Nord", read at ReadTime, one backup.
struct TBackupKit {
    TWindowKit Kit;
    TSiteStack *Stack = nullptr;

    explicit TBackupKit(TDateTime Read = ReadTime, bool WithBackup = true)
    {
        auto site = std::make_unique<TSite>();
        site->Name = u"Campus"_s;
        site->FileName = Kit.SitesDir() + u"/Campus.kmsite"_s;
        Stack = site->AddStack(u"Nord"_s);
        Stack->Host = u"10.0.0.1"_s;
        Stack->ConfigText = Fixture(u"two-unit-config.txt"_s);
        Stack->ConfigTime = Read;
        Stack->ConfigSource = u"Switch 10.0.0.1 (14.03.2026 10:00)"_s;
        Stack->StatusText = Fixture(u"status.txt"_s);
        Stack->StatusTime = Read;
        if (WithBackup)
            Stack->AddBackup(TConfigBackup{BackupTime, BackupText(), u"anna"_s, u"PC-7"_s, u"10.0.0.1_20260314-090000.cfg"_s});
        QDir().mkpath(Kit.SitesDir());
        Kit.Window->SetSite(std::move(site), Stack);
        Kit.Window->LoadStack(Stack);
    }

    TFormMain &W() { return *Kit.Window; }

    // Opens "Sicherungen …" and chooses the first backup to return to.
    void ChooseRestore()
    {
        Kit.User.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TBackupsDialog &>(D);
            d.SelectRows({0});
            d.RestoreButton()->click();
        };
        W().miBackups->trigger();
    }

    // The command lines of a fresh "Vorschau" as the log lists them.
    QStringList Preview()
    {
        W().btnPreview->click();
        const QStringList log = Kit.LogLines();
        const qsizetype start = log.lastIndexOf(u"=== Vorschau ==="_s);
        const qsizetype header = log.indexOf(u"Befehle (configure terminal):"_s, start);
        QStringList commands;
        for (qsizetype i = header + 1; header >= 0 && i < log.size() && log[i].startsWith(u"  "_s); ++i)
            commands << log[i].mid(2);
        return commands;
    }
};

const QStringList RestoreCommands{u"vlan 40 name Drucker by port"_s, u"exit"_s, u"vlan 20 name Voice"_s, u"exit"_s,
                                  u"vlan 30"_s, u"no untagged ethe 2/1/5"_s, u"exit"_s, u"vlan 40"_s,
                                  u"untagged ethe 2/1/5"_s, u"exit"_s, u"interface ethernet 1/1/1"_s,
                                  u"port-name Empfang"_s, u"exit"_s};

const QString LagRefusal = u"2/2/1: Port ist Mitglied von lag1 – VLANs und Name gehören zur LAG und können nicht am "
                           u"einzelnen Port geändert werden"_s;

} // namespace

class TestFormMainBackups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuCommandsAreWired()
    {
        TBackupKit k;
        QVERIFY(k.W().miBackups->isEnabled());
        QVERIFY(k.W().miHistory->isEnabled());
        QCOMPARE(k.W().miBackups->text(), u"Sicherungen …"_s);
        QCOMPARE(k.W().miHistory->text(), u"Verlauf …"_s);
    }

    // The way back is planned and previewed; the LAG member is named as not returnable.
    void returnToABackup()
    {
        TBackupKit k;
        k.ChooseRestore();
        QCOMPARE(k.Kit.User.Messages,
                 (QStringList{u"dialog: Sicherungen – Nord"_s,
                              u"info: Nicht alles lässt sich auf die Sicherung vom 14.03.2026 09:00:00 zurückführen:"
                              u"\r\n\r\n"_s + LagRefusal + u"\r\n\r\nDer Rest ist geplant; \"Vorschau\" zeigt die Befehle."_s}));
        QVERIFY(k.Kit.LogLines().contains(u"Nicht zurückführbar: "_s + LagRefusal));
        QVERIFY(k.Kit.LogLines().contains(u"Rückführung auf die Sicherung vom 14.03.2026 09:00:00 geplant: 2 "
                                          u"VLAN-Änderung(en), 2 Port(s). Mit \"Vorschau\" prüfen, dann \"Anwenden\"."_s));
        QCOMPARE(k.Preview(), RestoreCommands);
        QCOMPARE(k.Kit.User.Messages.size(), 2); // the preview found no error
    }

    // Plans already made are replaced only after a Yes.
    void plansAreReplacedOnlyAfterYes()
    {
        TBackupKit k;
        k.Kit.User.Files << k.Kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/20;30;;\n"_s);
        k.W().btnCsvImport->click();
        const QStringList planned{u"vlan 30"_s, u"untagged ethe 1/1/20"_s, u"exit"_s};
        QCOMPARE(k.Preview(), planned);

        k.Kit.User.ConfirmAnswers = {false};
        k.ChooseRestore();
        QCOMPARE(k.Kit.User.Messages.last(),
                 u"confirm: Die vorgemerkten Änderungen dieses Stacks werden durch die Rückführung auf die Sicherung "
                 u"vom 14.03.2026 09:00:00 ersetzt. Fortfahren?"_s);
        QCOMPARE(k.Preview(), planned);

        k.Kit.User.ConfirmAnswers = {true};
        k.ChooseRestore();
        QCOMPARE(k.Preview(), RestoreCommands);
    }

    // Shown state older than the backup: a read comes first; nothing is planned.
    void aReadComesFirstWhenTheShownStateIsOlder()
    {
        TBackupKit k(EncodeDateTime(2026, 3, 14, 8, 0, 0));
        k.ChooseRestore();
        QCOMPARE(k.Kit.User.Messages.last(),
                 u"error: Der angezeigte Stand ist älter als die Sicherung vom 14.03.2026 09:00:00. Bitte zuerst \"Vom "
                 u"Switch lesen\", dann erneut zurückführen."_s);
        QCOMPARE(k.Preview(), QStringList());
        QCOMPARE(k.Kit.LogLines().last(), u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s);
    }

    void withoutBackupsOrRecords()
    {
        TBackupKit k(ReadTime, false);
        k.W().miBackups->trigger();
        k.W().miHistory->trigger();
        QCOMPARE(k.Kit.User.Messages,
                 (QStringList{u"error: Für diesen Stack gibt es noch keine Sicherungen (sie entstehen bei \"Anwenden\")."_s,
                              u"info: Für den Standort \"Campus\" ist noch nichts angewendet worden (jedes \"Anwenden\" "
                              u"wird im Verlauf festgehalten)."_s}));
    }

    // The site's records, newest first, with the site's stacks to filter by.
    void historyShowsTheSitesRecords()
    {
        TBackupKit k;
        const QString file = k.W().ChangeRecordFile();
        QCOMPARE(file, k.Kit.SitesDir() + u"/Verlauf/"_s + k.W().Site()->Id + u".kmhistory"_s);
        for (int day : {3, 7}) {
            TChangeRecord r;
            r.Id = NewId();
            r.Time = EncodeDateTime(2026, 3, day);
            r.StackId = k.Stack->Id;
            r.StackName = u"Nord"_s;
            r.Result = day == 3 ? TChangeResult::Saved : TChangeResult::Refused;
            AppendChangeRecord(file, r);
        }
        QStringList results, stacks;
        k.Kit.User.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<THistoryDialog &>(D);
            for (int r = 0; r < d.Model()->rowCount(); ++r)
                results << d.Model()->index(r, rcResult).data().toString();
            for (int i = 0; i < d.StackFilter()->count(); ++i)
                stacks << d.StackFilter()->itemText(i);
        };
        k.W().miHistory->trigger();
        QCOMPARE(k.Kit.User.Messages, QStringList{u"dialog: Verlauf – Campus"_s});
        QCOMPARE(results, (QStringList{u"abgelehnt"_s, u"gespeichert"_s}));
        QCOMPARE(stacks, (QStringList{u"Alle Stacks"_s, u"Nord"_s}));
    }
};

TALMERO_TEST(TestFormMainBackups)
#include "tst_formmain_backups.moc"
