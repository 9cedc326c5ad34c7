// Saving a site that a colleague saved meanwhile: both sides' changes to different stacks,
// groups and ports are kept, a true conflict is answered by the caller, a cancel writes
// nothing, and two processes saving at once lose nothing and never leave a broken file.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"
#include "sites/workstation.h"
#include "testregistry.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TSiteStack *StackNamed(const TSite &Site, const QString &Name)
{
    for (const auto &s : Site.Stacks)
        if (s->Name == Name)
            return s.get();
    return nullptr;
}

TSiteGroup *GroupNamed(const TSite &Site, const QString &Name)
{
    for (const auto &g : Site.Groups)
        if (g->Name == Name)
            return g.get();
    return nullptr;
}

const TPendingPort *PlanOf(const TSiteStack *Stack, const QString &Port)
{
    if (!Stack)
        return nullptr;
    for (const TPendingPort &p : Stack->PendingPorts)
        if (p.Port == ParsePort(Port))
            return &p;
    return nullptr;
}

void PlanPort(TSite &Site, const QString &Stack, const QString &Port, int Untagged)
{
    TSiteStack *s = StackNamed(Site, Stack);
    QVERIFY(s);
    s->PendingPorts.append(TPendingPort{ParsePort(Port), true, Untagged, {}, false, {}});
}

// A site with the stack "X" saved in Dir; returns its file.
QString SharedSite(const QTemporaryDir &Dir)
{
    TSite site;
    site.Name = u"Zentrale"_s;
    TSiteStack *x = site.AddStack(u"X"_s);
    x->Host = u"10.0.0.1"_s;
    const QString file = Dir.filePath(u"Zentrale.kmsite"_s);
    site.SaveToFile(file);
    return file;
}

// A decider that must not be asked.
TMergeChoice NoConflictExpected(const QList<TSiteConflict> &Conflicts)
{
    QStringList texts;
    for (const TSiteConflict &c : Conflicts)
        texts << c.Text();
    qWarning("unexpected conflict: %s", qPrintable(texts.join(u"; "_s)));
    return TMergeChoice::Cancel;
}

} // namespace

class TestSiteMerge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A plans port 1/1/5 on stack X, B adds stack Y and a group; whoever saves second merges,
    // and the first sees the other's work after its next save.
    void differentElementsKeptInEitherOrder_data()
    {
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("A saves first") << true;
        QTest::newRow("B saves first") << false;
    }
    void differentElementsKeptInEitherOrder()
    {
        QFETCH(bool, aFirst);
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        auto a = TSite::LoadFromFile(file);
        auto b = TSite::LoadFromFile(file);
        PlanPort(*a, u"X"_s, u"1/1/5"_s, 10);
        TSiteStack *y = b->AddStack(u"Y"_s);
        TSiteGroup *g = b->AddGroup(u"Server"_s);
        g->Untagged = 20;
        b->SetPortGroup(y->Id, ParsePort(u"1/1/7"), g);
        TSiteStack *aX = StackNamed(*a, u"X"_s);

        TSite &first = aFirst ? *a : *b;
        TSite &second = aFirst ? *b : *a;
        const TSiteSaveOutcome o1 = SaveSiteChecked(first, NoConflictExpected);
        QVERIFY(o1.Saved);
        QVERIFY(!o1.Merged);
        QVERIFY(SiteFileChanged(second));
        const TSiteSaveOutcome o2 = SaveSiteChecked(second, NoConflictExpected);
        QVERIFY(o2.Saved);
        QVERIFY(o2.Merged);
        QVERIFY(o2.Conflicts.isEmpty());
        QVERIFY(!o2.Notes.isEmpty());
        QCOMPARE(o2.OtherText(), CurrentMachineName() + u'/' + CurrentUserName());
        QVERIFY(!SiteFileChanged(second));
        QVERIFY(!second.Modified());

        const auto check = [](const TSite &s) {
            QVERIFY(PlanOf(StackNamed(s, u"X"_s), u"1/1/5"_s));
            QCOMPARE(PlanOf(StackNamed(s, u"X"_s), u"1/1/5"_s)->Untagged, 10);
            const TSiteStack *y = StackNamed(s, u"Y"_s);
            QVERIFY(y);
            const TSiteGroup *g = GroupNamed(s, u"Server"_s);
            QVERIFY(g);
            QCOMPARE(g->Untagged, 20);
            QCOMPARE(g->IndexOf(y->Id, ParsePort(u"1/1/7")), 0);
        };
        check(*TSite::LoadFromFile(file));
        check(second);
        // The first saver's next save brings the other's work into its memory as well; its
        // stack objects stay the same.
        first.Notes = u"nachher"_s;
        QVERIFY(SaveSiteChecked(first, NoConflictExpected).Saved);
        check(first);
        check(*TSite::LoadFromFile(file));
        QCOMPARE(TSite::LoadFromFile(file)->Notes, u"nachher"_s);
        QCOMPARE(StackNamed(*a, u"X"_s), aX);
    }

    // Both planned port 1/1/5 differently: the second saver is asked, naming stack, port and
    // both values; each answer gives its result, "cancel" writes nothing.
    void samePortAnswered_data()
    {
        QTest::addColumn<TMergeChoice>("answer");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("inMemory");
        QTest::newRow("mine") << TMergeChoice::Mine << 10 << 10;
        QTest::newRow("theirs") << TMergeChoice::Theirs << 20 << 20;
        QTest::newRow("cancel") << TMergeChoice::Cancel << 20 << 10;
    }
    void samePortAnswered()
    {
        QFETCH(TMergeChoice, answer);
        QFETCH(int, stored);
        QFETCH(int, inMemory);
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        auto a = TSite::LoadFromFile(file);
        auto b = TSite::LoadFromFile(file);
        PlanPort(*a, u"X"_s, u"1/1/5"_s, 10);
        PlanPort(*a, u"X"_s, u"1/1/6"_s, 11); // only A's: kept whatever the answer
        PlanPort(*b, u"X"_s, u"1/1/5"_s, 20);
        QVERIFY(SaveSiteChecked(*b, NoConflictExpected).Saved);
        const QByteArray before = ReadAll(file);

        QList<TSiteConflict> asked;
        const TSiteSaveOutcome o = SaveSiteChecked(*a, [&](const QList<TSiteConflict> &c) {
            asked = c;
            return answer;
        });
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].Kind, TConflictKind::Port);
        QCOMPARE(asked[0].Place(), u"Stack \"X\", Port 1/1/5"_s);
        QCOMPARE(asked[0].Mine, u"untagged 10"_s);
        QCOMPARE(asked[0].Theirs, u"untagged 20"_s);
        QCOMPARE(o.Saved, answer != TMergeChoice::Cancel);
        QCOMPARE(o.Choice, answer);

        const auto onDisk = TSite::LoadFromFile(file);
        QCOMPARE(PlanOf(StackNamed(*onDisk, u"X"_s), u"1/1/5"_s)->Untagged, stored);
        QCOMPARE(PlanOf(StackNamed(*a, u"X"_s), u"1/1/5"_s)->Untagged, inMemory);
        if (answer == TMergeChoice::Cancel) {
            QCOMPARE(ReadAll(file), before);
            QVERIFY(a->Modified());
            QVERIFY(SiteFileChanged(*a));
        } else {
            QCOMPARE(PlanOf(StackNamed(*onDisk, u"X"_s), u"1/1/6"_s)->Untagged, 11);
            QVERIFY(!SiteFileChanged(*a));
        }
    }

    // Other true conflicts are named by what both changed; changes of different fields or
    // different elements are no conflict.
    void conflictsNamed_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::newRow("group") << 0 << u"Gruppe \"Server\""_s << u"\"Server\" (untagged 30, 0 Port(s))"_s
                               << u"\"Server\" (untagged 40, 0 Port(s))"_s;
        QTest::newRow("stack address") << 1 << u"Stack \"X\", Adresse"_s << u"10.0.0.2"_s << u"10.0.0.3"_s;
        QTest::newRow("VLAN") << 2 << u"Stack \"X\", VLAN 300"_s << u"anlegen/umbenennen: \"Gast\""_s << u"löschen"_s;
        QTest::newRow("stack deleted by them") << 3 << u"Stack \"X\", Stack"_s << u"geändert"_s << u"gelöscht"_s;
    }
    void conflictsNamed()
    {
        QFETCH(int, what);
        QFETCH(QString, place);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        {
            auto s = TSite::LoadFromFile(file);
            s->AddGroup(u"Server"_s)->Untagged = 20;
            s->SaveToFile(file);
        }
        auto a = TSite::LoadFromFile(file);
        auto b = TSite::LoadFromFile(file);
        TSiteStack *ax = StackNamed(*a, u"X"_s), *bx = StackNamed(*b, u"X"_s);
        ax->Notes = u"nur meine Notiz"_s; // a different field of the same stack: kept
        switch (what) {
        case 0:
            GroupNamed(*a, u"Server"_s)->Untagged = 30;
            GroupNamed(*b, u"Server"_s)->Untagged = 40;
            break;
        case 1:
            ax->Host = u"10.0.0.2"_s;
            bx->Host = u"10.0.0.3"_s;
            break;
        case 2:
            ax->PendingVlans.append(TPendingVlan{300, u"Gast"_s, false});
            bx->PendingVlans.append(TPendingVlan{300, QString(), true});
            break;
        case 3:
            b->Stacks.clear();
            b->AddStack(u"Ersatz"_s);
            break;
        }
        QVERIFY(SaveSiteChecked(*b, NoConflictExpected).Saved);
        QList<TSiteConflict> asked;
        QVERIFY(SaveSiteChecked(*a, [&](const QList<TSiteConflict> &c) {
                    asked = c;
                    return TMergeChoice::Mine;
                }).Saved);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].Place(), place);
        QCOMPARE(asked[0].Mine, mine);
        QCOMPARE(asked[0].Theirs, theirs);
        const auto onDisk = TSite::LoadFromFile(file);
        QVERIFY(StackNamed(*onDisk, u"X"_s));
        QCOMPARE(StackNamed(*onDisk, u"X"_s)->Notes, u"nur meine Notiz"_s);
    }

    // Read results: the newer read per stack and kind wins; backups of both are kept.
    void readResultsNewestAndBackupsUnited()
    {
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        auto a = TSite::LoadFromFile(file);
        auto b = TSite::LoadFromFile(file);
        TSiteStack *ax = StackNamed(*a, u"X"_s), *bx = StackNamed(*b, u"X"_s);
        ax->ConfigText = u"von A"_s;
        ax->ConfigTime = 2000;
        ax->StatusText = u"Status A"_s;
        ax->StatusTime = 1000;
        ax->AddBackup(TConfigBackup{1500, u"Backup A"_s, u"anna"_s, u"pc-a"_s, u"a.txt"_s});
        bx->ConfigText = u"von B"_s;
        bx->ConfigTime = 1000;
        bx->StatusText = u"Status B"_s;
        bx->StatusTime = 3000;
        bx->AddBackup(TConfigBackup{1600, u"Backup B"_s, u"bernd"_s, u"pc-b"_s, u"b.txt"_s});
        QVERIFY(SaveSiteChecked(*a, NoConflictExpected).Saved);
        QVERIFY(SaveSiteChecked(*b, NoConflictExpected).Saved);
        const auto onDisk = TSite::LoadFromFile(file);
        const TSiteStack *x = StackNamed(*onDisk, u"X"_s);
        QCOMPARE(x->ConfigText, u"von A"_s);
        QCOMPARE(x->ConfigTime, TDateTime(2000));
        QCOMPARE(x->StatusText, u"Status B"_s);
        QCOMPARE(x->Backups.size(), 2);
        QCOMPARE(x->Backups[0].Text, u"Backup B"_s); // newest first
        QCOMPARE(x->Backups[1].Text, u"Backup A"_s);
    }

    // Which reading a merge keeps: one taken after the file's base wins over the base's own,
    // whatever the two machines' clocks say; when both sides read since the base, the later
    // read time. Times: 0 = this side keeps the base's reading.
    void readResultsByBase_data()
    {
        QTest::addColumn<double>("baseTime");
        QTest::addColumn<double>("mineTime");   // -1: this side has not read since the base
        QTest::addColumn<double>("theirsTime"); // -1: the colleague has not read since the base
        QTest::addColumn<QString>("kept");      // "base", "mine", "theirs"
        QTest::newRow("colleague read since, clock behind mine") << 5000.0 << -1.0 << 4000.0 << u"theirs"_s;
        QTest::newRow("colleague's clock ahead, I read since") << 5000.0 << 6000.0 << -1.0 << u"mine"_s;
        QTest::newRow("colleague read since, clock ahead") << 5000.0 << -1.0 << 9000.0 << u"theirs"_s;
        QTest::newRow("both read since: later time") << 5000.0 << 7000.0 << 6000.0 << u"mine"_s;
        QTest::newRow("both read since: theirs later") << 5000.0 << 6000.0 << 7000.0 << u"theirs"_s;
        QTest::newRow("nobody read since") << 5000.0 << -1.0 << -1.0 << u"base"_s;
    }
    void readResultsByBase()
    {
        QFETCH(double, baseTime);
        QFETCH(double, mineTime);
        QFETCH(double, theirsTime);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        {
            auto base = TSite::LoadFromFile(file);
            TSiteStack *x = StackNamed(*base, u"X"_s);
            x->ConfigText = u"base"_s;
            x->ConfigTime = baseTime;
            x->StatusText = u"base"_s;
            x->StatusTime = baseTime;
            QVERIFY(SaveSiteChecked(*base, NoConflictExpected).Saved);
        }
        auto mine = TSite::LoadFromFile(file);
        auto theirs = TSite::LoadFromFile(file);
        const auto read = [](TSite &Site, const QString &Text, double Time) {
            if (Time < 0)
                return;
            TSiteStack *x = StackNamed(Site, u"X"_s);
            x->ConfigText = x->StatusText = Text;
            x->ConfigTime = x->StatusTime = Time;
        };
        read(*mine, u"mine"_s, mineTime);
        read(*theirs, u"theirs"_s, theirsTime);
        mine->Notes = u"damit gespeichert wird"_s;
        theirs->Notes = mine->Notes;
        QVERIFY(SaveSiteChecked(*theirs, NoConflictExpected).Saved);
        QVERIFY(SaveSiteChecked(*mine, NoConflictExpected).Saved);
        const auto onDisk = TSite::LoadFromFile(file);
        const TSiteStack *x = StackNamed(*onDisk, u"X"_s);
        QCOMPARE(x->ConfigText, kept);
        QCOMPARE(x->StatusText, kept);
        QCOMPARE(StackNamed(*mine, u"X"_s)->ConfigText, kept);
    }

    // A site saved under a new name into a file reserved for it (empty) is written as it is:
    // there is nothing to merge with, and the old file stays untouched.
    void newFileNameIsNoMerge()
    {
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        const QByteArray old = ReadAll(file);
        auto site = TSite::LoadFromFile(file);
        const QString renamed = dir.filePath(u"Neu.kmsite"_s);
        {
            QFile reserved(renamed);
            QVERIFY(reserved.open(QIODevice::WriteOnly));
        }
        site->FileName = renamed;
        const TSiteSaveOutcome o = SaveSiteChecked(*site, NoConflictExpected);
        QVERIFY(o.Saved);
        QVERIFY(!o.Merged);
        QVERIFY(StackNamed(*TSite::LoadFromFile(renamed), u"X"_s));
        QCOMPARE(ReadAll(file), old);
    }

    // Who saved last is recorded in optional keys; files without them, and files with keys
    // this version does not know, load as before.
    void whoSavedIsOptional()
    {
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        const auto saved = TSite::LoadFromFile(file);
        QCOMPARE(saved->SavedUser, CurrentUserName());
        QCOMPARE(saved->SavedMachine, CurrentMachineName());
        QVERIFY(saved->SavedTime > 0);

        TSite plain;
        plain.Name = u"Alt"_s;
        plain.AddStack(u"X"_s);
        QByteArray old = SiteToJson(plain, 0);
        QVERIFY(!old.contains("saveduser"));
        const auto fromOld = SiteFromJson(old, u"alt.kmsite"_s);
        QCOMPARE(fromOld->SavedUser, QString());
        QCOMPARE(fromOld->Stacks.size(), size_t(1));
        old.insert(old.indexOf(",\"notes\""), ",\"spaeter\":{\"x\":[1,2]},\"auchspaeter\":\"y\"");
        const auto withUnknown = SiteFromJson(old, u"neu.kmsite"_s);
        QCOMPARE(withUnknown->Name, u"Alt"_s);
        QCOMPARE(withUnknown->Stacks.size(), size_t(1));
    }

    // Two processes save random changes of their own to one file 200 times each, at once:
    // every change of both is in the file at the end, and each read the file back after
    // every save of its own with the site loader.
    void twoProcessesSavingAtOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Gemeinsam.kmsite"_s);
        {
            TSite site;
            site.Name = u"Gemeinsam"_s;
            site.AddStack(u"A"_s);
            site.AddStack(u"B"_s);
            site.SaveToFile(file);
        }
        const int count = 200;
        QProcess pa, pb;
        pa.start(QStringLiteral(TALMERO_MERGE_CHILD), {u"stress"_s, file, u"A"_s, QString::number(count), u"11"_s});
        pb.start(QStringLiteral(TALMERO_MERGE_CHILD), {u"stress"_s, file, u"B"_s, QString::number(count), u"23"_s});
        const bool aDone = pa.waitForFinished(280000);
        const bool bDone = pb.waitForFinished(280000);
        if (!aDone)
            pa.kill();
        if (!bDone)
            pb.kill();
        pa.waitForFinished();
        pb.waitForFinished();
        QVERIFY2(aDone && bDone, "a saver did not finish");
        QVERIFY2(pa.exitStatus() == QProcess::NormalExit && pa.exitCode() == 0,
                 qPrintable(u"A: exit %1 %2"_s.arg(pa.exitCode()).arg(QString::fromLocal8Bit(pa.readAllStandardError()))));
        QVERIFY2(pb.exitStatus() == QProcess::NormalExit && pb.exitCode() == 0,
                 qPrintable(u"B: exit %1 %2"_s.arg(pb.exitCode()).arg(QString::fromLocal8Bit(pb.readAllStandardError()))));

        const auto site = TSite::LoadFromFile(file);
        QCOMPARE(site->Stacks.size(), size_t(2));
        int checked = 0;
        for (QProcess *p : {&pa, &pb}) {
            const QString stack = p == &pa ? u"A"_s : u"B"_s;
            const TSiteStack *s = StackNamed(*site, stack);
            const QStringList lines = QString::fromLatin1(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), count);
            for (const QString &line : lines) {
                const QStringList parts = line.split(u' ');
                const int i = parts[1].toInt();
                const TPortKey port = ParsePort(u"%1/1/%2"_s.arg(1 + i / 48).arg(1 + i % 48));
                if (parts[0] == u"group") {
                    const TSiteGroup *g = GroupNamed(*site, u"%1-%2"_s.arg(stack).arg(i));
                    QVERIFY2(g && g->IndexOf(s->Id, port) >= 0 && g->Untagged == 2 + i, qPrintable(line));
                } else {
                    const TPendingPort *plan = PlanOf(s, PortToStr(port));
                    QVERIFY2(plan && plan->Untagged == 2 + i, qPrintable(stack + u' ' + line));
                }
                ++checked;
            }
        }
        QCOMPARE(checked, 2 * count);
    }

    // A saver killed (SIGKILL) at each step of a merging save leaves the colleague's file or
    // the merged one, whole; the next save goes through.
    void killedDuringMerge_data()
    {
        QTest::addColumn<TSaveStep>("step");
        QTest::addColumn<bool>("merged");
        QTest::newRow("merged, nothing written") << TSaveStep::Merged << false;
        QTest::newRow("half written") << TSaveStep::TempHalf << false;
        QTest::newRow("synced, not replaced") << TSaveStep::TempSynced << false;
        QTest::newRow("replaced") << TSaveStep::Replaced << true;
    }
    void killedDuringMerge()
    {
        QFETCH(TSaveStep, step);
        QFETCH(bool, merged);
        QTemporaryDir dir;
        const QString file = SharedSite(dir);
        QProcess child;
        child.start(QStringLiteral(TALMERO_MERGE_CHILD), {u"kill"_s, file, QString::number(int(step))});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const auto onDisk = TSite::LoadFromFile(file);
        QVERIFY(StackNamed(*onDisk, u"Kollege"_s));
        QCOMPARE(PlanOf(StackNamed(*onDisk, u"X"_s), u"1/1/5"_s) != nullptr, merged);

        // The lock the killed process left does not stop the next save.
        auto next = TSite::LoadFromFile(file);
        PlanPort(*next, u"X"_s, u"1/1/9"_s, 30);
        QVERIFY(SaveSiteChecked(*next, NoConflictExpected).Saved);
        QVERIFY(PlanOf(StackNamed(*TSite::LoadFromFile(file), u"X"_s), u"1/1/9"_s));
    }
};

TALMERO_TEST(TestSiteMerge)
#include "tst_sitemerge.moc"
