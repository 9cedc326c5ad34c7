// Two windows on one site file in a shared folder: each keeps the other's work when it saves,
// a port both planned differently is answered with "Meine übernehmen", "Deren übernehmen" or
// "Abbrechen", and a colleague's save is noticed by the file watcher: reloaded when the
// window has nothing unsaved, merged at its next save when it has.
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "sites/workstation.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

QByteArray Bytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One user's window with a settings file of its own over the shared site folder Sites.
struct TDesk : TWindowKit {
    explicit TDesk(const QString &Sites) : TWindowKit(OpenLater)
    {
        WriteSettings({}, Sites);
        Open();
    }
    TFormMain &W() { return *Window; }
};

// The shared folder with the site "Zentrale": stack "X" holding the fixture configuration.
struct TSharedFolder {
    TTempFolder Folder;
    QString Sites() const { return Folder.FilePath(u"Standorte"_s); }
    QString File() const { return Sites() + u"/Zentrale.kmsite"_s; }
    TSharedFolder()
    {
        TSite site;
        site.Name = u"Zentrale"_s;
        TSiteStack *x = site.AddStack(u"X"_s);
        x->Host = u"10.0.0.1"_s;
        x->ConfigText = Fixture(u"two-unit-config.txt"_s);
        x->ConfigSource = u"Datei test.cfg"_s;
        QDir().mkpath(Sites());
        site.SaveToFile(File());
    }
};

TSiteStack *StackNamed(const TSite &Site, const QString &Name)
{
    for (const auto &s : Site.Stacks)
        if (s->Name == Name)
            return s.get();
    return nullptr;
}

int StoredUntagged(const TSite &Site, const QString &Stack, TPortKey Port)
{
    if (const TSiteStack *s = StackNamed(Site, Stack))
        for (const TPendingPort &p : s->PendingPorts)
            if (p.Port == Port)
                return p.Untagged;
    return -1;
}

// The planned untagged VLAN of Port as the port export writes it; -1 without a row.
int PlannedUntagged(const TFormMain &W, const QString &Port)
{
    for (const QString &line : W.Plan().PortCsvLines())
        if (line.section(u';', 0, 0) == Port)
            return line.section(u';', 1, 1).toInt();
    return -1;
}

// B's change: a new stack "Y" and the group "Server" (VLAN 30) holding its port 1/1/7.
void AddStackAndGroup(TFormMain &W)
{
    TSiteStack *y = W.Site()->AddStack(u"Y"_s);
    TSiteGroup *g = W.Site()->AddGroup(u"Server"_s);
    g->Untagged = 30;
    W.Site()->SetPortGroup(y->Id, P(1, 1, 7), g);
}

bool HasStackAndGroup(const TSite &Site)
{
    const TSiteStack *y = StackNamed(Site, u"Y"_s);
    for (const auto &g : Site.Groups)
        if (y && g->Name == u"Server"_s && g->IndexOf(y->Id, P(1, 1, 7)) >= 0)
            return true;
    return false;
}

QString Colleague() { return CurrentMachineName() + u'/' + CurrentUserName(); }

} // namespace

class TestFormMainSharedSite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A plans port 1/1/5 on stack X, B adds stack Y and a group; both save in either order:
    // the file holds both, the second window shows the first's change after its save, the
    // first (nothing unsaved left) reloads the second's save by itself and says so.
    void bothWindowsKept_data()
    {
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("A saves first") << true;
        QTest::newRow("B saves first") << false;
    }
    void bothWindowsKept()
    {
        QFETCH(bool, aFirst);
        TSharedFolder shared;
        TDesk a(shared.Sites()), b(shared.Sites());
        QCOMPARE(a.W().Stack()->Name, u"X"_s);
        QCOMPARE(b.W().Stack()->Name, u"X"_s);
        QVERIFY(a.PlanUntagged(P(1, 1, 5), 20));
        AddStackAndGroup(b.W());

        TDesk &first = aFirst ? a : b;
        TDesk &second = aFirst ? b : a;
        QVERIFY(first.W().SaveSiteNow());
        QVERIFY(second.W().SaveSiteNow());

        const auto onDisk = TSite::LoadFromFile(shared.File());
        QCOMPARE(StoredUntagged(*onDisk, u"X"_s, P(1, 1, 5)), 20);
        QVERIFY(HasStackAndGroup(*onDisk));
        QVERIFY(second.Log().contains(u"Standort mit der Fassung von %1 zusammengeführt."_s.arg(Colleague())));
        for (TDesk *d : {&first, &second}) {
            TDesk &desk = *d;
            QTRY_VERIFY_WITH_TIMEOUT(HasStackAndGroup(*desk.W().Site()), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(PlannedUntagged(desk.W(), u"1/1/5"_s), 20, 10000);
            QCOMPARE(desk.W().Stack()->Name, u"X"_s);
            QCOMPARE(desk.User.Messages, QStringList());
        }
        const QString reloaded = u"Standort wurde von %1 geändert – neu geladen"_s.arg(Colleague());
        QVERIFY2(first.Log().contains(reloaded), qPrintable(first.Log()));
        QVERIFY(first.W().lblSource->text().startsWith(reloaded));
        QCOMPARE(Bytes(shared.File()).size(), TSite::LoadFromFile(shared.File())->BaseData().size());
    }

    // Both planned port 1/1/5 differently: the second saver is asked, naming stack, port and
    // both values; each answer gives its result in the file and the window, "Abbrechen"
    // writes nothing and keeps the window's plan.
    void samePortAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("decision");
        QTest::newRow("Meine übernehmen") << 0 << 30 << 30 << u"Meine übernehmen"_s;
        QTest::newRow("Deren übernehmen") << 1 << 20 << 20 << u"Deren übernehmen"_s;
        QTest::newRow("Abbrechen") << 2 << 20 << 30 << u"Abbrechen"_s;
    }
    void samePortAsked()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(QString, decision);
        TSharedFolder shared;
        TDesk a(shared.Sites()), b(shared.Sites());
        QVERIFY(a.PlanUntagged(P(1, 1, 5), 20));
        QVERIFY(b.PlanUntagged(P(1, 1, 5), 30));
        QVERIFY(b.PlanUntagged(P(1, 1, 6), 30)); // B's alone: kept by every answer that saves
        QVERIFY(a.W().SaveSiteNow());
        const QByteArray before = Bytes(shared.File());

        b.User.ChoiceAnswers << answer;
        QCOMPARE(b.W().SaveSiteNow(), answer != 2);
        QCOMPARE(b.User.Messages.size(), qsizetype(1));
        const QString question = b.User.Messages[0];
        QVERIFY2(question.startsWith(u"choice: "_s), qPrintable(question));
        QVERIFY2(question.contains(u"Stack \"X\", Port 1/1/5: meine Fassung \"untagged 30, tagged 20\", deren Fassung \"untagged 20\""_s),
                 qPrintable(question));
        QVERIFY(question.endsWith(u"[Meine übernehmen | Deren übernehmen | Abbrechen]"_s));
        QVERIFY(b.Log().contains(u"Konflikt beim Speichern: Stack \"X\", Port 1/1/5"_s));
        QVERIFY(b.Log().contains(u"Entscheidung: \"%1\" für 1 Konflikt(e)."_s.arg(decision)));

        const auto onDisk = TSite::LoadFromFile(shared.File());
        QCOMPARE(StoredUntagged(*onDisk, u"X"_s, P(1, 1, 5)), stored);
        QCOMPARE(PlannedUntagged(b.W(), u"1/1/5"_s), shown);
        if (answer == 2) {
            QCOMPARE(Bytes(shared.File()), before);
            QVERIFY(b.Log().contains(u"Speichern abgebrochen"_s));
        } else {
            QCOMPARE(StoredUntagged(*onDisk, u"X"_s, P(1, 1, 6)), 30);
        }
    }

    // A colleague (here a program saving the file directly) saves while the window holds an
    // unsaved plan: the window says so, keeps its plan, and its next save holds both sides.
    void colleagueSaveWhileUnsaved()
    {
        TSharedFolder shared;
        TDesk a(shared.Sites());
        a.SetSaveDelay(3600000); // the plan stays unsaved until the colleague's save is noticed
        QVERIFY(a.PlanUntagged(P(1, 1, 5), 20));
        QVERIFY(a.W().SaveScheduled());
        {
            auto theirs = TSite::LoadFromFile(shared.File());
            StackNamed(*theirs, u"X"_s)->PendingPorts.append(TPendingPort{P(1, 1, 8), true, 30, {}, false, {}});
            theirs->AddStack(u"Kollege"_s);
            theirs->SaveToFile(shared.File());
        }
        const QString noticed = u"Standort wurde von %1 geändert – Ihre Änderungen werden beim Speichern "
                                u"zusammengeführt"_s.arg(Colleague());
        QTRY_VERIFY_WITH_TIMEOUT(a.Log().contains(noticed), 10000);
        QCOMPARE(PlannedUntagged(a.W(), u"1/1/5"_s), 20);
        // The window's save timer merges both sides.
        QVERIFY(a.W().SaveScheduled());
        a.SetSaveDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(StoredUntagged(*TSite::LoadFromFile(shared.File()), u"X"_s, P(1, 1, 5)) == 20, 10000);
        const auto onDisk = TSite::LoadFromFile(shared.File());
        QCOMPARE(StoredUntagged(*onDisk, u"X"_s, P(1, 1, 8)), 30);
        QVERIFY(StackNamed(*onDisk, u"Kollege"_s));
        QVERIFY(StackNamed(*a.W().Site(), u"Kollege"_s));
        QCOMPARE(PlannedUntagged(a.W(), u"1/1/8"_s), 30);
        QCOMPARE(a.User.Messages, QStringList());
    }
};

TALMERO_TEST(TestFormMainSharedSite)
#include "tst_formmain_sharedsite.moc"
