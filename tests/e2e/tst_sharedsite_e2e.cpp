// The apply across all stacks saves its completions through the merging save: a colleague's
// save of the site while the apply runs stays in the file next to every stack's new
// configuration and backup. Two simulated stacks on 127.0.0.1, driven by real plink.
#include "core/portkeys.h"
#include "plinke2ekit.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"
#include "sites/workstation.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "windowkit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

TSiteStack *StackNamed(const TSite &Site, const QString &Name)
{
    for (const auto &s : Site.Stacks)
        if (s->Name == Name)
            return s.get();
    return nullptr;
}

} // namespace

class TestSharedSiteE2E : public QObject {
    Q_OBJECT
    TSharedSim FSimA{[] { return PlinkE2E::ApplyConfigOptions(u"Pw-A 1"_s); }};
    TSharedSim FSimB{[] { return PlinkE2E::ApplyConfigOptions(u"Pw-B 2"_s); }};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void allStacksApplyKeepsColleaguesSave()
    {
        USE_SHARED_SIM(simA, FSimA);
        USE_SHARED_SIM(simB, FSimB);
        TWindowKit kit(OpenLater);
        TSite site;
        site.Name = u"Campus"_s;
        TSiteGroup *group = site.AddGroup(u"Drucker"_s);
        group->Untagged = 30;
        QStringList ids;
        for (TSimSwitch *sim : {&simA, &simB}) {
            TSiteStack *stack = site.AddStack(sim == &simA ? u"A"_s : u"B"_s);
            PointAt(*stack, *sim);
            stack->ConfigText = sim->DumpConfig();
            stack->ConfigTime = NowDateTime();
            stack->ConfigSource = u"Switch 127.0.0.1"_s;
            site.SetPortGroup(stack->Id, ParsePort(u"1/1/20"_s), group);
            ids << stack->Id;
        }
        TFormMain &w = kit.OpenSite(site);
        w.StorePassword(ids[0], simA.Options().Password);
        w.StorePassword(ids[1], simB.Options().Password);
        w.edPassword->setText(simA.Options().Password);

        w.btnMultiPreview->click();
        QCOMPARE(w.MultiPending().size(), 2);
        // A colleague saves meanwhile: a stack of their own and a planned port on stack B.
        {
            auto theirs = TSite::LoadFromFile(kit.SiteFile);
            theirs->AddStack(u"Kollege"_s);
            theirs->StackById(ids[1])->PendingPorts.append(TPendingPort{ParsePort(u"1/1/9"), true, 10, {}, false, {}});
            theirs->SaveToFile(kit.SiteFile);
        }
        kit.User.ConfirmAnswers << true;
        w.btnMultiApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit.Idle(), 120000);
        const QString log = w.LogView->toPlainText();
        QVERIFY2(log.contains(u"Fertig: 2 Stack(s) angewendet, 0 mit Fehler."_s), qPrintable(log));
        QVERIFY2(log.contains(u"Standort mit der Fassung von %1/%2 zusammengeführt"_s.arg(CurrentMachineName(),
                                                                                           CurrentUserName())),
                 qPrintable(log));
        QTRY_VERIFY_WITH_TIMEOUT(!w.SaveScheduled(), 10000);

        const auto stored = TSite::LoadFromFile(kit.SiteFile);
        QVERIFY(StackNamed(*stored, u"Kollege"_s));
        for (const QString &id : ids) {
            const TSiteStack *s = stored->StackById(id);
            QVERIFY(s);
            QVERIFY2(s->ConfigSource.startsWith(u"Switch 127.0.0.1 (nach Änderung, "_s), qPrintable(s->ConfigSource));
            QCOMPARE(s->Backups.size(), qsizetype(1));
        }
        QVERIFY(StackNamed(*w.Site(), u"Kollege"_s));
        QCOMPARE(kit.User.Messages.size(), qsizetype(1)); // the confirmation of the apply only
        // The colleague's plan for port 1/1/9 of stack B arrives with the merge at stack A's
        // completion; stack B's completion drops only the plans the switch now holds.
        const TSiteStack *b = stored->StackById(ids[1]);
        QCOMPARE(b->PendingPorts.size(), qsizetype(1));
        QCOMPARE(b->PendingPorts[0].Port, ParsePort(u"1/1/9"));
    }
};

TALMERO_TEST(TestSharedSiteE2E)
#include "tst_sharedsite_e2e.moc"
