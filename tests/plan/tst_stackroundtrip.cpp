// The round trip of a stack without a switch: which host key holds for an address, when a
// stack is ready, what storing a read or a file keeps, the site's VLAN names, the completion
// of an apply (plans the switch holds done, every other plan kept), the all-stacks preview.
#include "plankit.h"
#include "plan/stackroundtrip.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// A round trip over the campus site with settings in a temporary folder.
struct TTrip {
    QTemporaryDir Folder;
    TCampusPlan Campus;
    TSettingsFile Settings{Folder.filePath(u"settings.ini"_s), u"/usr/bin/plink"_s};
    TStackRoundTrip Trip{Campus.Site, Settings};

    TTrip() { Settings.Load(skDark, 1, 1); }
};

TStackRead ReadOf(const QString &Config)
{
    TStackRead read;
    read.ConfigText = Config;
    read.BriefText = u"brief"_s;
    read.Devices = TDeviceTexts{u"mac"_s, u"arp"_s, u"lldp"_s};
    return read;
}

} // namespace

class TestStackRoundTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A key holds for the address it was confirmed for (or for none yet), never for another.
    void hostKeyPerAddress_data()
    {
        QTest::addColumn<QString>("keyHost");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("same address") << u"10.0.0.1"_s << u"10.0.0.1"_s << true << true;
        QTest::newRow("typed with blanks") << u"10.0.0.1"_s << u" 10.0.0.1 "_s << true << true;
        QTest::newRow("name in other case") << u"core.lab"_s << u"CORE.lab"_s << true << true;
        QTest::newRow("no address stored") << QString() << u"10.0.0.1"_s << true << false;
        QTest::newRow("another address") << u"10.0.0.1"_s << u"10.0.0.2"_s << false << false;
    }
    void hostKeyPerAddress()
    {
        QFETCH(QString, keyHost);
        QFETCH(QString, host);
        QFETCH(bool, holds);
        QFETCH(bool, confirmed);
        TSiteStack stack;
        stack.HostKey = u"SHA256:abc"_s;
        stack.HostKeyHost = keyHost;
        QCOMPARE(TStackRoundTrip::HostKeyOf(stack, host), holds ? u"SHA256:abc"_s : QString());
        QCOMPARE(TStackRoundTrip::HostKeyConfirmed(stack, host), confirmed);
        TTrip t;
        QCOMPARE(t.Trip.SshParamsOf(stack, host, TStackLogin{}).HostKey, holds ? u"SHA256:abc"_s : QString());
        // Binding: a key without its address takes this one; another address's key is noted.
        const QString note = TStackRoundTrip::BindHostKey(stack, host);
        QCOMPARE(note.isEmpty(), holds);
        QCOMPARE(TStackRoundTrip::HostKeyConfirmed(stack, host), holds);
    }

    // Why a stack cannot be contacted, first reason first.
    void readiness_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("needKey");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ready") << u"10.0.0.1"_s << u"admin"_s << u"pw"_s << true << QString();
        QTest::newRow("IPv6 address") << u"fe80::1"_s << u"admin"_s << u"pw"_s << false << QString();
        QTest::newRow("no address") << u" "_s << u"admin"_s << u"pw"_s << true << u"keine IP eingetragen"_s;
        QTest::newRow("address with port") << u"10.0.0.1:2222"_s << u"admin"_s << u"pw"_s << false
                                           << u"enthält einen Port"_s;
        QTest::newRow("no user") << u"10.0.0.1"_s << QString() << u"pw"_s << false << u"kein Benutzer"_s;
        QTest::newRow("no password") << u"10.0.0.1"_s << u"admin"_s << QString() << false << u"kein Passwort"_s;
        QTest::newRow("password with a line break") << u"10.0.0.1"_s << u"admin"_s << u"p\nw"_s << false
                                                    << u"Passwort"_s;
        QTest::newRow("key for another address") << u"10.0.0.2"_s << u"admin"_s << u"pw"_s << true
                                                 << u"Hostkey noch nicht bestätigt"_s;
        QTest::newRow("key not needed") << u"10.0.0.2"_s << u"admin"_s << u"pw"_s << false << QString();
    }
    void readiness()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, needKey);
        QFETCH(QString, reason);
        TTrip t;
        TSiteStack &stack = *t.Campus.North;
        stack.Host = host;
        stack.HostKey = u"SHA256:abc"_s;
        stack.HostKeyHost = u"10.0.0.1"_s;
        TStackLogin login;
        login.User = user;
        login.Password = password;
        const TSshParams p = t.Trip.SshParamsOf(stack, host, login);
        const QString got = TStackRoundTrip::NotReadyReason(stack, p, login, needKey);
        if (reason.isEmpty())
            QCOMPARE(got, QString());
        else
            QVERIFY2(got.contains(reason), qPrintable(got));
    }

    // A whole read replaces configuration, status and (when asked) device tables with one
    // time; a file drops the status and tables read before; a status query keeps the
    // configuration.
    void storingReadings()
    {
        TSiteStack stack;
        stack.MacText = u"old mac"_s;
        QString source = TStackRoundTrip::StoreRead(stack, u"10.0.0.1"_s, ReadOf(u"config A"_s), false);
        QVERIFY(source.startsWith(u"Switch 10.0.0.1, "_s));
        QCOMPARE(stack.ConfigSource, source);
        QCOMPARE(stack.ConfigText, u"config A"_s);
        QCOMPARE(stack.StatusText, u"brief"_s);
        QCOMPARE(stack.MacText, u"old mac"_s); // without the tables the stored ones stay
        QCOMPARE(stack.StatusTime, stack.ConfigTime);

        source = TStackRoundTrip::StoreRead(stack, u"10.0.0.1"_s, ReadOf(u"config B"_s));
        QCOMPARE(stack.MacText, u"mac"_s);
        QCOMPARE(stack.LldpText, u"lldp"_s);
        QCOMPARE(stack.DevicesTime, stack.ConfigTime);

        TStatusRead status;
        status.BriefText = u"brief 2"_s;
        const TDateTime when = TStackRoundTrip::StoreStatus(stack, status);
        QCOMPARE(stack.StatusTime, when);
        QCOMPARE(stack.ConfigText, u"config B"_s);
        QCOMPARE(stack.ConfigSource, source);

        const QString fileSource = TStackRoundTrip::FileSource(u"/tmp/x/core.cfg"_s, NowDateTime(), true);
        QVERIFY(fileSource.startsWith(u"Datei core.cfg, "_s) && fileSource.endsWith(u"liest den Switch neu)"_s));
        TStackRoundTrip::StoreConfigFile(stack, u"config C"_s, fileSource);
        QCOMPARE(stack.ConfigText, u"config C"_s);
        QCOMPARE(stack.StatusText, QString());
        QCOMPARE(stack.MacText, QString());
        QCOMPARE(stack.StatusTime, 0.0);
    }

    // The site's VLAN names: the other stacks' (first in site order wins, names that break the
    // name rule are left out), then this stack's plans, which win.
    void siteVlanNames()
    {
        TTrip t;
        TSwitchState south;
        south.Vlans[500].Name = u"Kameras"_s;
        south.Vlans[600].Name = QString(40, u'x'); // longer than a VLAN name may be
        south.Vlans[10].Name = u"Gäste"_s;
        QMap<int, TVlanPlan> own;
        TVlanPlan renamed;
        renamed.Vid = 10;
        renamed.Name = u"Clients Neu"_s;
        own.insert(10, renamed);
        const QHash<int, QString> names = t.Trip.VlanNames(
            t.Campus.North, own, [&](const TSiteStack &S) { return &S == t.Campus.South ? &south : nullptr; });
        QCOMPARE(names.value(500), u"Kameras"_s);
        QVERIFY(!names.contains(600));
        QCOMPARE(names.value(10), u"Clients Neu"_s);
    }

    // The completion: the plan the switch now holds is done, a colleague's plan for another
    // port (merged into the stack meanwhile) stays; configuration and status stored.
    void completionKeepsOtherPlans()
    {
        TTrip t;
        TSiteStack &stack = *t.Campus.North;
        const TPendingPort applied{P(1, 1, 3), true, 30, {}, false, {}};
        const TPendingPort colleagues{P(1, 1, 5), true, 30, {}, false, {}};
        stack.PendingPorts = {applied, colleagues};
        // The switch after the apply: 1/1/3 untagged in 30.
        auto after = ParseRunningConfig(FixtureConfig());
        after->Vlans[10].Untagged.Remove(P(1, 1, 3));
        after->Vlans[30].Untagged.Include(P(1, 1, 3));
        after->Vlans[20].Tagged.Remove(P(1, 1, 3));
        QCOMPARE(after->UntaggedOf(P(1, 1, 3)), 30);
        TApplyResult result;
        result.ConfigText = u"config after"_s;
        result.BriefText = u"brief after"_s;
        result.NewState = std::move(after);
        TStackApplyJob job;
        job.P.Host = u"10.0.0.1"_s;
        const TApplyCompletion done = TStackRoundTrip::CompleteApply(stack, job, result);
        QCOMPARE(stack.PendingPorts, QList<TPendingPort>{colleagues});
        QCOMPARE(stack.ConfigText, u"config after"_s);
        QCOMPARE(stack.StatusText, u"brief after"_s);
        QVERIFY(done.StatusRead);
        QVERIFY(done.Source.startsWith(u"Switch 10.0.0.1 (nach Änderung, "_s));
    }

    // The all-stacks preview: a stack never read with plans is skipped, one with changes that
    // is not ready is named and counted, the summary closes the text.
    void previewOfAllStacks()
    {
        TTrip t;
        t.Campus.Site.Name = u"Campus"_s;
        t.Campus.North->PendingPorts = {TPendingPort{P(1, 1, 3), true, 30, {}, false, {}}};
        t.Campus.South->ConfigText.clear();
        t.Campus.South->PendingPorts = {TPendingPort{P(1, 1, 4), true, 30, {}, false, {}}};
        const auto north = ParseRunningConfig(FixtureConfig());
        const TSitePreview preview = t.Trip.PreviewAll(
            [&](const TSiteStack &S) { return &S == t.Campus.North ? north.get() : nullptr; }, {},
            [&](const TSiteStack &) { return TApplyCheckOptions{}; },
            [](const TSiteStack &) { return u"keine IP eingetragen"_s; });
        QCOMPARE(preview.Stacks.size(), 2);
        QCOMPARE(preview.Stacks[0].Kind, TStackPreviewEntry::Changes);
        QCOMPARE(preview.Stacks[0].NotReady, u"keine IP eingetragen"_s);
        QCOMPARE(preview.Stacks[1].Kind, TStackPreviewEntry::NotRead);
        QVERIFY(preview.Stacks[1].Planned);
        QCOMPARE(preview.Ready, 0);
        QCOMPARE(preview.Skipped, 2);
        QCOMPARE(preview.Commands, int(preview.Stacks[0].Preview.Commands.size()));
        const QString text = preview.Lines.join(u'\n');
        QVERIFY(text.startsWith(u"=== Vorschau – alle Stacks des Standorts „Campus“ ==="_s));
        QVERIFY(text.contains(u"  ACHTUNG: keine IP eingetragen – wird bei \"Anwenden – alle Stacks\" übersprungen."_s));
        QVERIFY(text.contains(u"Stack \"Süd\": noch keine Konfiguration gelesen – übersprungen"_s));
        QVERIFY(preview.Lines.last().startsWith(u"Zusammenfassung: 0 Stack(s) bereit zum Anwenden, 2 übersprungen"_s));
        for (const QString &c : preview.Stacks[0].Preview.Commands)
            QVERIFY(preview.Lines.contains(u"    "_s + c));
    }
};

TALMERO_TEST(TestStackRoundTrip)
#include "tst_stackroundtrip.moc"
