// Preview and apply across all stacks of a site, through the window, against three simulated
// stacks on three ports of 127.0.0.1: a group spanning them, a stack failing on a switch error
// while the others go through, a second run sending only what still differs, a stack without
// a password left out, and a stack changed behind the tool refused untouched.
#include "core/portkeys.h"
#include "plinke2ekit.h"
#include "settings/inifile.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "windowkit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <array>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Untagged VLAN of a port in a configuration text (0 when it is in no "untagged" line).
bool UntaggedIn(const QString &Config, int Vid, const QString &Port)
{
    return ParseRunningConfig(Config)->UntaggedOf(ParsePort(Port)) == Vid;
}

// A site "Campus" with the three stacks A, B, C on the sims, each with its configuration read
// before, and the group "Drucker" over port 1/1/20 of every stack (untagged VLAN 30); the
// window opens it with stack A selected.
struct TMultiKit : TWindowKit {
    TMultiKit() : TWindowKit(OpenLater) {}
    QStringList Ids;

    TFormMain &Open(const std::array<TSimSwitch *, 3> &Sims)
    {
        TSite site;
        site.Name = u"Campus"_s;
        TSiteGroup *group = site.AddGroup(u"Drucker"_s);
        group->Untagged = 30;
        const QStringList names{u"A"_s, u"B"_s, u"C"_s};
        for (int i = 0; i < 3; ++i) {
            TSiteStack *stack = site.AddStack(names[i]);
            PointAt(*stack, *Sims[i]);
            stack->ConfigText = Sims[i]->DumpConfig();
            stack->ConfigTime = NowDateTime();
            stack->ConfigSource = u"Switch 127.0.0.1"_s;
            site.SetPortGroup(stack->Id, ParsePort(u"1/1/20"_s), group);
            Ids << stack->Id;
        }
        // Stack C also has a port name planned by hand.
        TPendingPort named;
        named.Port = ParsePort(u"1/1/5"_s);
        named.HasName = true;
        named.Name = u"Kasse"_s;
        site.Stacks[2]->PendingPorts.append(named);
        OpenSite(site);
        for (int i = 0; i < 3; ++i)
            Window->StorePassword(Ids[i], Sims[i]->Options().Password);
        Window->edPassword->setText(Sims[0]->Options().Password);
        return *Window;
    }

    TSiteStack *Stored(TSite &Site, int I) const { return Site.StackById(Ids[I]); }
};


} // namespace

class TestMultiStackE2E : public QObject {
    Q_OBJECT
    TSharedSim FSimA{[] { return PlinkE2E::ApplyConfigOptions(u"Pw-A 1"_s); }};
    TSharedSim FSimB{[] { return PlinkE2E::ApplyConfigOptions(u"Pw-B 2"_s); }};
    TSharedSim FSimC{[] { return PlinkE2E::ApplyConfigOptions(u"Pw-C 3"_s); }};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void oneStackFailsOthersApplyThenSecondRunSendsRest()
    {
        USE_SHARED_SIM(simA, FSimA);
        USE_SHARED_SIM(simB, FSimB);
        USE_SHARED_SIM(simC, FSimC);
        TMultiKit kit;
        TFormMain &w = kit.Open({&simA, &simB, &simC});
        QCOMPARE(w.Stack()->Id, kit.Ids[0]);
        w.cbWriteMem->setChecked(true);
        QVERIFY(simB.SetFault(u"error-on-line"_s, u"2"_s));

        w.btnMultiPreview->click();
        const QString preview = kit.Log();
        QVERIFY2(preview.contains(u"=== Vorschau – alle Stacks des Standorts „Campus“ ==="_s), qPrintable(preview));
        QVERIFY2(preview.contains(u"--- Stack \"B\" (127.0.0.1): 1 Port(s), "_s), qPrintable(preview));
        QVERIFY2(preview.contains(u"--- Stack \"C\" (127.0.0.1): 2 Port(s), "_s), qPrintable(preview));
        QVERIFY(preview.contains(u"Zusammenfassung: 3 Stack(s) bereit zum Anwenden, 0 übersprungen, 0 mit Fehlern."_s));
        QCOMPARE(w.MultiPending().size(), 3);

        kit.User.ConfirmAnswers << true;
        w.btnMultiApply->click();
        QVERIFY2(kit.User.Messages.size() >= 1 && kit.User.Messages.last().startsWith(u"confirm: Änderungen auf 3 Stack(s) ausführen?"_s),
                 qPrintable(kit.User.Messages.join(u'\n')));
        WAIT_IDLE(kit);
        const QString log = kit.Log();
        QVERIFY2(log.contains(u"Fertig: 2 Stack(s) angewendet, 1 mit Fehler."_s), qPrintable(log));
        QVERIFY(!kit.User.Messages.isEmpty());
        QVERIFY2(kit.User.Messages.last().startsWith(u"error: 1 von 3 Stack(s) wurden nicht angewendet:\r\nB: "_s),
                 qPrintable(kit.User.Messages.last()));
        QVERIFY(UntaggedIn(simA.DumpConfig(), 30, u"1/1/20"_s));
        QVERIFY(!UntaggedIn(simB.DumpConfig(), 30, u"1/1/20"_s));
        QVERIFY(UntaggedIn(simC.DumpConfig(), 30, u"1/1/20"_s));
        QVERIFY(simC.DumpConfig().contains(u"port-name Kasse"_s));

        // The site: a backup on every stack (B's was taken before its error), C's hand-made plan
        // gone after its success, the shown stack A without plans and with its new source.
        QTRY_VERIFY_WITH_TIMEOUT(!w.SaveScheduled(), 10000);
        std::unique_ptr<TSite> site = kit.StoredSite();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(kit.Stored(*site, i)->Backups.size(), size_t(1));
        QVERIFY(kit.Stored(*site, 2)->PendingPorts.isEmpty());
        QVERIFY(kit.Stored(*site, 0)->ConfigSource.startsWith(u"Switch 127.0.0.1 (nach Änderung, "_s));
        QVERIFY(w.Source().startsWith(u"Switch 127.0.0.1 (nach Änderung, "_s));

        // Second run with B's fault cleared: only B still differs, so only B is sent.
        QVERIFY(simB.SetFault(u"error-on-line"_s, u"0"_s));
        QVERIFY(simA.ClearLog() && simC.ClearLog());
        w.btnMultiPreview->click();
        const QString second = kit.Log().mid(log.size());
        QVERIFY2(second.contains(u"Stack \"A\": keine Änderungen."_s), qPrintable(second));
        QVERIFY(second.contains(u"Stack \"C\": keine Änderungen."_s));
        QVERIFY(second.contains(u"Zusammenfassung: 1 Stack(s) bereit zum Anwenden, 0 übersprungen, 0 mit Fehlern."_s));
        kit.User.ConfirmAnswers << true;
        w.btnMultiApply->click();
        WAIT_IDLE(kit);
        QVERIFY2(kit.Log().contains(u"Fertig: 1 Stack(s) angewendet, 0 mit Fehler."_s), qPrintable(kit.Log()));
        QVERIFY(UntaggedIn(simB.DumpConfig(), 30, u"1/1/20"_s));
        QVERIFY(simA.DumpLog().isEmpty());
        QVERIFY(simC.DumpLog().isEmpty());
    }

    void notReadyStackSkippedAndChangedStackRefused()
    {
        USE_SHARED_SIM(simA, FSimA);
        USE_SHARED_SIM(simB, FSimB);
        USE_SHARED_SIM(simC, FSimC);
        TMultiKit kit;
        TFormMain &w = kit.Open({&simA, &simB, &simC});
        w.StorePassword(kit.Ids[2], QString()); // C: no password known

        w.btnMultiPreview->click();
        const QString preview = kit.Log();
        QVERIFY2(preview.contains(u"  ACHTUNG: kein Passwort gespeichert – den Stack einmal auswählen und das Passwort "
                                  u"eingeben – wird bei \"Anwenden – alle Stacks\" übersprungen."_s),
                 qPrintable(preview));
        QVERIFY(preview.contains(u"Zusammenfassung: 2 Stack(s) bereit zum Anwenden, 1 übersprungen, 0 mit Fehlern."_s));
        QCOMPARE(w.MultiPending().size(), 2);
        QVERIFY(!w.MultiPending().contains(kit.Ids[2]));

        // B changes behind the tool between preview and apply.
        QVERIFY(simB.ConfigLine(u"vlan 50"_s) && simB.ConfigLine(u"no untagged ethe 1/1/20"_s) && simB.ConfigLine(u"exit"_s));
        w.cbWriteMem->setChecked(false);
        const QString bBefore = simB.DumpConfig();
        const QString cBefore = simC.DumpConfig();
        QVERIFY(simC.ClearLog());
        kit.User.ConfirmAnswers << true;
        w.btnMultiApply->click();
        QVERIFY2(kit.User.Messages.contains(u"confirm: Änderungen auf 2 Stack(s) ausführen?\r\n\r\n"
                                            u"  • A (127.0.0.1): 6 Befehle\r\n  • B (127.0.0.1): 6 Befehle\r\n\r\n"
                                            u"Es wird NICHT gespeichert (write memory ist aus)."_s),
                 qPrintable(kit.User.Messages.join(u'\n')));
        WAIT_IDLE(kit);
        QVERIFY(kit.Log().contains(u"Fertig: 1 Stack(s) angewendet, 1 mit Fehler."_s));
        QVERIFY(UntaggedIn(simA.DumpConfig(), 30, u"1/1/20"_s));
        QCOMPARE(simB.DumpConfig(), bBefore);
        QCOMPARE(simC.DumpConfig(), cBefore);
        QVERIFY(simC.DumpLog().isEmpty()); // never contacted
        QVERIFY(!kit.User.Messages.isEmpty());
        QVERIFY(kit.User.Messages.last().contains(u"B: Die Konfiguration auf dem Switch weicht vom gespeicherten Stand ab"_s));
    }

    // Without a fresh preview the apply refuses; any change of plans voids the preview.
    void applyNeedsFreshPreview()
    {
        USE_SHARED_SIM(simA, FSimA);
        USE_SHARED_SIM(simB, FSimB);
        USE_SHARED_SIM(simC, FSimC);
        TMultiKit kit;
        TFormMain &w = kit.Open({&simA, &simB, &simC});
        const QString refusal = u"info: Bitte zuerst \"Vorschau – alle Stacks\" ausführen (nach jeder Änderung erneut)."_s;
        w.btnMultiApply->click();
        QVERIFY(!kit.User.Messages.isEmpty());
        QCOMPARE(kit.User.Messages.last(), refusal);
        w.btnMultiPreview->click();
        QCOMPARE(w.MultiPending().size(), 3);
        QVERIFY(kit.Plans().Name(ParsePort(u"1/1/7"_s), u"neu"_s));
        QVERIFY(w.MultiPending().isEmpty());
        w.btnMultiApply->click();
        QVERIFY(!kit.User.Messages.isEmpty());
        QCOMPARE(kit.User.Messages.last(), refusal);
        QVERIFY(simA.DumpLog().isEmpty() && simB.DumpLog().isEmpty() && simC.DumpLog().isEmpty());
    }
};

TALMERO_TEST(TestMultiStackE2E)
#include "tst_multistack_e2e.moc"
