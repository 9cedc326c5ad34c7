// Cancelling a switch action from the window: real plink against a simulated stack that stalls
// at a known step (and against a loopback port that never answers), real site files, real widgets offscreen. A
// cancelled read or status query ends plink, logs "Abgebrochen" and stores nothing; an apply
// can be cancelled until its first configuration command and not after.
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "loopbacksockets.h"
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "windowkit.h"
#include "windowplanning.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>


using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString CancelledLine = u"Abgebrochen - Verbindung beendet, nichts gespeichert."_s;

TSimOptions SimOptions()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
    o.User = u"super"_s;
    o.Password = u"Cancel-Pw1"_s;
    return o;
}

// plink processes whose command line names the port (the window's sessions).
QStringList PlinksOnPort(int Port)
{
    QStringList found;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("plink") && args.contains(QByteArray::number(Port)))
            found << pid;
    }
    return found;
}

// A loopback port that accepts connections and never says a word (a host that hangs).
class TSilentPort {
public:
    TSilentPort()
    {
        FSocket = OpenTcpSocket();
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (FSocket >= 0 && ::bind(FSocket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::listen(FSocket, 4) == 0 && ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            FPort = ntohs(addr.sin_port);
    }
    ~TSilentPort()
    {
        if (FSocket >= 0)
            CloseSocket(FSocket);
    }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// The window is idle, usable, and the cancel button back at rest.
void VerifyUsable(TFormMain &W)
{
    QVERIFY(!W.Busy());
    QVERIFY(W.btnReadSwitch->isEnabled());
    QVERIFY(!W.btnCancel->isEnabled());
    QCOMPARE(W.btnCancel->text(), u"Abbrechen"_s);
}

} // namespace

class TestFormMainCancelE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    // A read and a status query of a stack that stalls in the middle of its output, cancelled
    // while it waits: the state read before, the stored site and the status stay as they were.
    void cancelSlowRead_data()
    {
        QTest::addColumn<bool>("statusOnly");
        QTest::newRow("Vom Switch lesen") << false;
        QTest::newRow("Status + Geräte abfragen") << true;
    }
    void cancelSlowRead()
    {
        QFETCH(bool, statusOnly);
        START_SIM(sim, SimOptions());
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        QVERIFY(!w.btnCancel->isEnabled());
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        const QList<int> vlansBefore = w.State()->VlanIds();
        const auto storedBefore = kit.StoredSite();
        const QString configBefore = storedBefore->Stacks.front()->ConfigText;
        const QString statusBefore = storedBefore->Stacks.front()->StatusText;
        const TDateTime statusTimeBefore = storedBefore->Stacks.front()->StatusTime;

        // The switch changes, and from now on it stalls after the first bytes of every output.
        for (const QString &line : {u"config-line vlan 77 name Neu by port"_s, u"config-line exit"_s}) {
            bool ok = false;
            sim.Command(line, &ok);
            QVERIFY2(ok, qPrintable(line));
        }
        QVERIFY(sim.SetFault(u"hold-output"_s, u"200"_s));
        (statusOnly ? w.btnRefreshStatus : w.btnReadSwitch)->click();
        QVERIFY(w.Busy());
        QVERIFY(w.btnCancel->isEnabled());
        WAIT_LOGGED(kit, (statusOnly ? Cli::ShowInterfacesBrief : Cli::ShowRunningConfig) + u" ..."_s);
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        WAIT_IDLE(kit);

        QVERIFY(kit.Logged(CancelledLine));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        VerifyUsable(w);
        QCOMPARE(PlinksOnPort(sim.Port()), QStringList());
        // Nothing of the cancelled action is shown or stored.
        QVERIFY(w.State());
        QCOMPARE(w.State()->VlanIds(), vlansBefore);
        QVERIFY(!w.State()->VlanIds().contains(77));
        const auto storedAfter = kit.StoredSite();
        QCOMPARE(storedAfter->Stacks.front()->ConfigText, configBefore);
        QCOMPARE(storedAfter->Stacks.front()->StatusText, statusBefore);
        QCOMPARE(storedAfter->Stacks.front()->StatusTime, statusTimeBefore);

        // The next read works at once and sees the change.
        QVERIFY(sim.SetFault(u"hold-output"_s, u"0"_s));
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State()->VlanIds().contains(77));
    }

    // A host that accepts the connection and never answers: the connection attempt is cancelled.
    void cancelHangingConnection()
    {
        TSilentPort silent;
        QVERIFY(silent.Port() > 0);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.OpenServer(silent.Port(), u"super"_s, u"pw"_s,
                                u"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s);
        w.btnReadSwitch->click();
        QVERIFY(w.Busy());
        QTRY_VERIFY_WITH_TIMEOUT(!PlinksOnPort(silent.Port()).isEmpty(), 60000);
        w.btnCancel->click();
        WAIT_IDLE(kit);
        QVERIFY(kit.Logged(CancelledLine));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QVERIFY(!w.State());
        VerifyUsable(w);
        QCOMPARE(PlinksOnPort(silent.Port()), QStringList());
    }

    // Cancelled while the apply re-reads the configuration: the switch is untouched, the plan
    // and its preview stay for the next try.
    void cancelApplyBeforeConfigure()
    {
        START_SIM(sim, SimOptions());
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(kit.Plans().Name(ParsePort(u"1/1/2"_s), u"Drucker 1"_s));
        w.btnPreview->click();
        const QStringList preview = w.Plan().PendingCommands();
        QVERIFY(!preview.isEmpty());
        const QString before = sim.DumpConfig();
        QVERIFY(sim.ClearLog());
        QVERIFY(sim.SetFault(u"hold-output"_s, u"200"_s)); // the re-read stalls

        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        QVERIFY(w.Busy());
        WAIT_LOGGED(kit, u"Lese aktuelle Konfiguration ..."_s);
        QVERIFY(w.btnCancel->isEnabled());
        w.btnCancel->click();
        WAIT_IDLE(kit);

        QVERIFY(kit.Logged(CancelledLine));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QCOMPARE(kit.User.Messages.size(), 1); // the confirmation only
        VerifyUsable(w);
        QCOMPARE(PlinksOnPort(sim.Port()), QStringList());
        QCOMPARE(sim.DumpConfig(), before);
        QVERIFY(!sim.DumpLog().contains(Cli::ConfigureTerminal));
        QCOMPARE(sim.Writes(), 0);
        QCOMPARE(w.Plan().PendingCommands(), preview);
        QCOMPARE(kit.Row(u"1/1/2"_s).SollName, u"Drucker 1"_s);
    }

    // Once the configuration commands go out, the button is disabled and says why; a cancel
    // that still gets through is refused and the apply runs to its end. The switch holds
    // "configure terminal" unanswered until the cancel has been tried.
    void cancelRefusedWhileSending()
    {
        START_SIM(sim, SimOptions());
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(kit.Plans().Name(ParsePort(u"1/1/2"_s), u"Drucker 1"_s));
        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        QVERIFY(sim.SetFault(u"hold-at"_s, Cli::ConfigureTerminal));

        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.btnCancel->text() == u"Nicht mehr abbrechbar"_s || kit.Idle(), 120000);
        QVERIFY(w.Busy());
        QVERIFY(!w.btnCancel->isEnabled());
        QVERIFY(w.btnCancel->toolTip().contains(u"halb geändert"_s));
        w.CancelAction(); // as if a click slipped through
        bool released = false;
        sim.Command(u"release"_s, &released);
        QVERIFY(released);
        WAIT_IDLE(kit);

        QVERIFY(!kit.Logged(CancelledLine));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QVERIFY(kit.Count(u"Hinweis: Die Konfigurationsbefehle werden gesendet"_s) >= 1);
        VerifyUsable(w);
        const auto model = ParseRunningConfig(sim.DumpConfig());
        QCOMPARE(model->PortNames.value(ParsePort(u"1/1/2"_s)), u"Drucker 1"_s);
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
    }
};

TALMERO_TEST(TestFormMainCancelE2E)
#include "tst_formmain_cancel_e2e.moc"
