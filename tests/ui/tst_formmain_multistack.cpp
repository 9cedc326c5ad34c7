// The all-stacks preview and its parts, without any switch: states of stacks that are not
// selected (cached by configuration time), VLAN names over the site, readiness reasons, and
// the preview's lines for stacks without plans, without configuration and not ready.
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

using TCampus = TCampusKit;

} // namespace

class TestFormMainMultiStack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stackStateIsCachedByConfigTime()
    {
        TCampus c;
        TFormMain &w = *c.Kit.Window;
        // For the selected stack the window hands out its own state object, so this compares
        // addresses and not contents. A stack without a configuration answers null, which callers
        // have to check.
        QCOMPARE(w.StackState(c.North), w.State());
        QCOMPARE(w.StackState(c.Store), nullptr);
        const TSwitchState *south = w.StackState(c.South);
        QVERIFY(south);
        QVERIFY(south->Vlans.contains(10));
        QCOMPARE(w.StackState(c.South), south); // same configuration time: the cached state
        c.South->ConfigText.replace(u"vlan 10 name"_s, u"vlan 11 name"_s);
        QCOMPARE(w.StackState(c.South), south); // the time decides, not the text
        // ConfigTime counts in days, so 1.0 / 86400 moves it by one second, enough to make the
        // cached state stale. The old pointer is not used after this step.
        c.South->ConfigTime += 1.0 / 86400;
        const TSwitchState *fresh = w.StackState(c.South);
        QVERIFY(fresh && fresh->Vlans.contains(11) && !fresh->Vlans.contains(10));
        // An unreadable configuration: logged, nothing cached, tried again next time.
        c.South->ConfigText = u"vlan 10 by port\n untagged ethe 1/1/1 to 1/2/4\n"_s;
        // The time has to move again here. With the old time the state parsed for VLAN 11 would be
        // returned, and the broken text would go unnoticed.
        c.South->ConfigTime += 1.0 / 86400;
        QCOMPARE(w.StackState(c.South), nullptr);
        QVERIFY2(c.Log().contains(u"Konfiguration von Stack \"Süd\" nicht lesbar: "_s), qPrintable(c.Log()));
    }

    void vlanNamesOverTheSite()
    {
        TCampus c;
        TFormMain &w = *c.Kit.Window;
        // Gives South another name for VLAN 10 than North, otherwise the check could not tell
        // whose name won. VLAN 444 goes in ahead of the closing "end", so it is part of South
        // alone.
        c.South->ConfigText.replace(u"vlan 10 name "_s, u"vlan 10 name Sued-"_s);
        c.South->ConfigText.replace(u"\nend"_s, u"\nvlan 444 name Nur-Sued by port\n!\nend"_s);
        QVERIFY(c.Kit.PlanNewVlan(77, u"Neu77"_s));
        // The new name is planned before the deletion, so there is a planned name that the
        // collection must drop.
        QVERIFY(c.Kit.PlanVlanName(20, u"Weg"_s));
        QVERIFY(c.Kit.PlanVlanDeletion(20));
        const QHash<int, QString> names = w.CollectVlanNames();
        // Guards the next comparison, which two empty names would also pass.
        QVERIFY(!w.Plan().Vlans().value(10).Name.isEmpty());
        QCOMPARE(names.value(10), w.Plan().Vlans().value(10).Name); // the selected stack's plan wins
        QCOMPARE(names.value(444), u"Nur-Sued"_s);           // known only from the other stack
        QCOMPARE(names.value(77), u"Neu77"_s);
        QVERIFY(names.value(20) != u"Weg"_s); // a VLAN marked for deletion names nothing
    }

    void readinessReasons_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("keyHost");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ready") << u"10.0.0.2"_s << u"pw"_s << u"10.0.0.2"_s << QString();
        QTest::newRow("key host differs only by case") << u"Switch.Local"_s << u"pw"_s << u"switch.local"_s << QString();
        QTest::newRow("no host") << u"  "_s << u"pw"_s << u"10.0.0.2"_s << u"keine IP eingetragen"_s;
        QTest::newRow("no password") << u"10.0.0.2"_s << QString() << u"10.0.0.2"_s
                                     << u"kein Passwort gespeichert – den Stack einmal auswählen und das Passwort eingeben"_s;
        QTest::newRow("key for another address") << u"10.0.0.2"_s << u"pw"_s << u"10.0.0.3"_s
                                                 << u"Hostkey noch nicht bestätigt – den Stack einmal auswählen und \"Vom Switch lesen\""_s;
    }
    void readinessReasons()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QString, keyHost);
        TCampus c;
        c.South->Host = host;
        c.South->HostKeyHost = keyHost;
        c.Kit.Window->StorePassword(c.South->Id, password);
        // Stored for the stack as it names its address and key now (as when typed in its row).
        c.Kit.Window->RoundTrip().BindLogin(*c.South);
        QString reason = u"x"_s;
        const bool ready = c.Kit.Window->StackReadiness(*c.South, reason);
        QCOMPARE(ready, reason.isEmpty());
        QTEST(reason, "reason");
    }

    void previewOfASiteWithoutPlans()
    {
        TCampus c;
        c.Kit.Window->btnMultiPreview->click();
        const QString log = c.Log();
        QVERIFY2(log.contains(u"Stack \"Nord\": keine Änderungen.\n"_s), qPrintable(log));
        QVERIFY(log.contains(u"Stack \"Süd\": keine Änderungen.\n"_s));
        QVERIFY(!log.contains(u"Lager"_s)); // no state and nothing planned: not mentioned
        QVERIFY(log.contains(u"Zusammenfassung: 0 Stack(s) bereit zum Anwenden, 0 übersprungen, 0 mit Fehlern."_s));
        QVERIFY(!log.contains(u"Mit \"Anwenden – alle Stacks\" ausführen"_s));
        QVERIFY(c.Kit.Window->MultiPending().isEmpty());
    }

    void previewOfGroupOverThreeStacks()
    {
        TCampus c;
        TSite *site = c.Kit.Window->Site();
        TSiteGroup *group = site->AddGroup(u"Kameras"_s);
        group->Untagged = 30;
        // The same port joins the group on all three stacks, so what differs in the preview comes
        // from the stacks and not from the plan.
        for (TSiteStack *s : {c.North, c.South, c.Store})
            site->SetPortGroup(s->Id, P(1, 1, 7), group);
        c.Kit.Window->btnMultiPreview->click();
        const QString log = c.Log();
        // Nord has no password in the window, Süd is ready, Lager was never read.
        QVERIFY2(log.contains(u"--- Stack \"Süd\" (10.0.0.2): 1 Port(s), "_s), qPrintable(log));
        QVERIFY(log.contains(u"Stack \"Lager\": noch keine Konfiguration gelesen – übersprungen (Stack wählen, \"Vom Switch lesen\")."_s));
        QVERIFY(log.contains(u"  ACHTUNG: keine IP eingetragen – wird bei \"Anwenden – alle Stacks\" übersprungen."_s));
        QVERIFY(log.contains(u"Zusammenfassung: 1 Stack(s) bereit zum Anwenden, 2 übersprungen, 0 mit Fehlern."_s));
        QVERIFY(log.contains(u"    untagged ethe 1/1/7"_s));
        // Pending commands are keyed by stack Id, and the two skipped stacks leave no entry
        // behind.
        QCOMPARE(c.Kit.Window->MultiPending().keys(), QStringList{c.South->Id});
    }
};

// The class has Q_OBJECT inside a .cpp file, so the .moc file included below must follow it, or
// its meta-object would be missing at link time.
TALMERO_TEST(TestFormMainMultiStack)
#include "tst_formmain_multistack.moc"
