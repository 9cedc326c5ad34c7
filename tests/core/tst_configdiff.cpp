// Differences of two configurations (VLAN level and text lines) and returning a stack to a
// backup: the plan's commands, run on a model of the switch, must give the backup's VLANs,
// memberships and names back, except what the planner refuses.
#include "core/configdiff.h"
#include "core/planner.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "switchrules.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

using TDiffs = QList<TConfigDifference>;
// Lets a list of differences be a column of a data-driven test and be read back with QFETCH. It
// stands outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(TDiffs)

namespace {

// Packs a port into one number, so P(1, 2, 3) is 1002003 and keys sort by unit, then module, then
// port. Module and port must stay below 1000, or two ports could share a key. The LL factors make
// the arithmetic 64 bits wide.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// A stack as a backup kept it: LAG 1 of 1/2/1-2, VLAN 10 untagged on 1/1/1-4, VLAN 20 tagged
// there and on the LAG, "Server LAN" on 1/1/37-38, VLAN 50 on 1/1/20, two port names.
const QString BackupConfig = uR"(Current configuration:
!
ver 08.0.95hT213
!
stack unit 1
  module 1 icx7450-48p-poe-management-module
  module 2 icx7400-xgf-4port-40g-module
!
lag uplink dynamic id 1
 ports ethe 1/2/1 to 1/2/2 
!
vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 tagged lag 1 
 untagged ethe 1/1/1 to 1/1/4 
!
vlan 20 name VoIP by port
 tagged ethe 1/1/1 to 1/1/4 lag 1 
!
vlan 30 name "Server LAN" by port
 untagged ethe 1/1/37 to 1/1/38 
!
vlan 50 name Alt by port
 untagged ethe 1/1/20 
!
interface ethernet 1/1/1
 port-name Büro 1
!
interface ethernet 1/1/37
 port-name Server A
!
end
)"_s;

// The same stack later: VLAN 50 gone, VLAN 40 new with 1/1/2 moved there, VLAN 20 renamed,
// 1/1/3 tagged in 30 too, 1/1/4 no longer tagged, two names changed, 1/2/3 joined LAG 1.
const QString CurrentConfig = uR"(Current configuration:
!
ver 08.0.95hT213
!
stack unit 1
  module 1 icx7450-48p-poe-management-module
  module 2 icx7400-xgf-4port-40g-module
!
lag uplink dynamic id 1
 ports ethe 1/2/1 to 1/2/3 
!
vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 tagged lag 1 
 untagged ethe 1/1/1 ethe 1/1/3 to 1/1/4 
!
vlan 20 name Voice by port
 tagged ethe 1/1/1 to 1/1/3 lag 1 
!
vlan 30 name "Server LAN" by port
 tagged ethe 1/1/3 
 untagged ethe 1/1/37 to 1/1/38 
!
vlan 40 name Drucker by port
 untagged ethe 1/1/2 
!
interface ethernet 1/1/1
 port-name Empfang
!
interface ethernet 1/1/37
 port-name Server A
!
interface ethernet 1/1/38
 port-name Server B
!
end
)"_s;

// The result is dereferenced without a check, so the text handed in must be one that
// ParseRunningConfig accepts.
TSwitchState Parse(const QString &Config) { return *ParseRunningConfig(Config); }

// Expected entry for a VLAN: the port field is 0. Whole entries are compared, so the unused field
// has to match what DiffStates leaves there. An empty Before or After stands for a side without a
// value.
TConfigDifference Vlan(TDiffKind Kind, int Vid, const QString &Before, const QString &After)
{
    return TConfigDifference{Kind, Vid, 0, Before, After};
}

// Counterpart for a port, with 0 as the VLAN id. The VLANs concerned go into Before and After as
// text, for example "20" and "20 30" for a port that gained a tagged VLAN.
TConfigDifference Port(TDiffKind Kind, TPortKey Port, const QString &Before, const QString &After)
{
    return TConfigDifference{Kind, 0, Port, Before, After};
}

// Serves the failure messages only; the tests compare the lists themselves. Port and both texts go
// into one arg call, so a percent sign in a name is not taken for a place marker.
QString Describe(const TDiffs &Diffs)
{
    QStringList lines;
    for (const TConfigDifference &d : Diffs)
        lines << u"%1 vlan %2 port %3: \"%4\" -> \"%5\""_s.arg(int(d.Kind)).arg(d.Vid).arg(PortToStr(d.Port), d.Before,
                                                                                           d.After);
    return lines.join(u'\n');
}

// Plans Plan against Current, runs the lines on the switch model and returns the result.
TSwitchState Restored(const TSwitchState &Current, const TRestorePlan &Plan)
{
    QStringList commands, errors;
    // The planner appends to both lists: the lines to send, and the reasons for whatever it would
    // not plan.
    PlanChanges(Current, Plan.Desired, Plan.Specs, commands, errors);
    if (!errors.isEmpty())
        qWarning().noquote() << errors.join(u'\n');
    TSwitchState state = Current;
    const QString refused = KelmarTest::ApplySwitchLines(state, commands);
    if (!refused.isEmpty())
        qWarning().noquote() << "refused:" << refused << commands.join(u'\n');
    // One planner error or one line refused by the model discards the whole result. The caller
    // then compares against the unchanged state and sees the open differences, instead of judging
    // a half-applied plan.
    return errors.isEmpty() && refused.isEmpty() ? state : Current;
}

// The lines of Before rebuilt from a script (kept and removed ones) and of After (kept and added ones).
QString Side(const QList<TTextDiffLine> &Script, char Dropped)
{
    QStringList lines;
    // Dropping '+' leaves the old text and dropping '-' leaves the new one, so the argument names
    // the operation to leave out, not the side wanted.
    for (const TTextDiffLine &l : Script)
        if (l.Op != Dropped)
            lines << l.Text;
    return lines.join(u'\n');
}

// A changed line counts twice, once as '-' and once as '+'. ShortestEdits counts the same way,
// which makes the two numbers comparable.
int Edits(const QList<TTextDiffLine> &Script)
{
    int n = 0;
    for (const TTextDiffLine &l : Script)
        n += l.Op != ' ' ? 1 : 0;
    return n;
}

// Removed plus added lines of a shortest script, from the longest common subsequence.
int ShortestEdits(const QStringList &A, const QStringList &B)
{
    // Cell [i][j] holds the length of the longest common subsequence of A from line i on and B
    // from line j on. The extra row and column stay 0 and stand for a text that is used up; they
    // also keep i + 1 and j + 1 in range.
    QList<QList<int>> lcs(A.size() + 1, QList<int>(B.size() + 1, 0));
    // Runs backwards because each cell is built from its neighbours at i + 1 and j + 1, which must
    // be final by then.
    for (qsizetype i = A.size() - 1; i >= 0; --i)
        for (qsizetype j = B.size() - 1; j >= 0; --j)
            lcs[i][j] = A[i] == B[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    // Each common line saves one removal and one addition. For a, b, c against a, B, c the common
    // part has 2 lines, which gives 3 + 3 - 4 = 2 edits.
    return int(A.size() + B.size() - 2 * lcs[0][0]);
}

} // namespace

class TestConfigDiff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the test of the same name without _data and then calls that test
    // once for each row.
    void vlanLevelDifferences_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<TDiffs>("expected");
        using K = TDiffKind;
        // The order counts, since the lists are compared as they stand: VLANs by id first, then
        // ports by key. 1/1/20 ends in VLAN 1 because no block lists it untagged any more. 1/1/2
        // stays tagged in 20, so only its untagged VLAN is reported. For 1/2/3 just the new LAG
        // appears, not the VLANs that LAG carries.
        QTest::newRow("backup against current")
            << BackupConfig << CurrentConfig
            << TDiffs{Vlan(K::VlanRenamed, 20, u"VoIP"_s, u"Voice"_s),
                      Vlan(K::VlanAdded, 40, {}, u"Drucker"_s),
                      Vlan(K::VlanRemoved, 50, u"Alt"_s, {}),
                      Port(K::PortName, P(1, 1, 1), u"Büro 1"_s, u"Empfang"_s),
                      Port(K::PortUntagged, P(1, 1, 2), u"10"_s, u"40"_s),
                      Port(K::PortTagged, P(1, 1, 3), u"20"_s, u"20 30"_s),
                      Port(K::PortTagged, P(1, 1, 4), u"20"_s, {}),
                      Port(K::PortUntagged, P(1, 1, 20), u"50"_s, u"1"_s),
                      Port(K::PortName, P(1, 1, 38), {}, u"Server B"_s),
                      Port(K::PortLag, P(1, 2, 3), {}, u"lag1"_s)};
        // Swapping the inputs swaps Before with After and added with removed, but not the order:
        // VLAN 40 still precedes 50, so entries are sorted by id and not by kind.
        QTest::newRow("the other way round")
            << CurrentConfig << BackupConfig
            << TDiffs{Vlan(K::VlanRenamed, 20, u"Voice"_s, u"VoIP"_s),
                      Vlan(K::VlanRemoved, 40, u"Drucker"_s, {}),
                      Vlan(K::VlanAdded, 50, {}, u"Alt"_s),
                      Port(K::PortName, P(1, 1, 1), u"Empfang"_s, u"Büro 1"_s),
                      Port(K::PortUntagged, P(1, 1, 2), u"40"_s, u"10"_s),
                      Port(K::PortTagged, P(1, 1, 3), u"20 30"_s, u"20"_s),
                      Port(K::PortTagged, P(1, 1, 4), {}, u"20"_s),
                      Port(K::PortUntagged, P(1, 1, 20), u"1"_s, u"50"_s),
                      Port(K::PortName, P(1, 1, 38), u"Server B"_s, {}),
                      Port(K::PortLag, P(1, 2, 3), u"lag1"_s, {})};
        // The first replacement turns the range 1/1/37 to 1/1/38 into two single ports in reverse
        // order, the second turns each line end into CRLF. Neither may show up as a difference.
        QTest::newRow("same text, other line ends and order of member lists")
            << BackupConfig
            << QString(BackupConfig)
                   .replace(u"untagged ethe 1/1/37 to 1/1/38 "_s, u"untagged ethe 1/1/38 ethe 1/1/37"_s)
                   .replace(u"\n"_s, u"\r\n"_s)
            << TDiffs{};
        // Older firmware: dual mode carries 30 untagged on a tagged port; a "no untagged"
        // takes 1/1/9 out of the default VLAN.
        QTest::newRow("dual mode and no untagged")
            << uR"(vlan 1 name DEFAULT-VLAN by port
!
vlan 30 by port
 tagged ethe 1/1/5 ethe 1/1/9
!
)"_s << uR"(vlan 1 name DEFAULT-VLAN by port
 no untagged ethe 1/1/9
!
vlan 30 by port
 tagged ethe 1/1/5 ethe 1/1/9
!
interface ethernet 1/1/5
 dual-mode  30
!
)"_s << TDiffs{Port(K::PortUntagged, P(1, 1, 5), u"1"_s, u"30"_s), Port(K::PortTagged, P(1, 1, 5), u"30"_s, {}),
              Port(K::PortUntagged, P(1, 1, 9), u"1"_s, {})};
    }

    void vlanLevelDifferences()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(TDiffs, expected);
        const TDiffs got = DiffStates(Parse(before), Parse(after));
        // Checked with a message of its own, so that a failure prints both lists in full.
        QVERIFY2(got == expected, qPrintable(u"got:\n"_s + Describe(got) + u"\nexpected:\n"_s + Describe(expected)));
    }

    void textDifferenceIsShortestAndComplete_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("equal") << BackupConfig << BackupConfig;
        QTest::newRow("backup against current") << BackupConfig << CurrentConfig;
        QTest::newRow("from nothing") << QString() << CurrentConfig;
        QTest::newRow("to nothing") << BackupConfig << QString();
        // Only b and B differ, so the shortest script has 2 edits. Neither the CRLF ends nor the
        // missing last line end may add to that.
        QTest::newRow("line ends of either kind") << u"a\r\nb\r\nc\r\n"_s << u"a\nB\nc"_s;
        // Random texts over a small alphabet of lines have many equal lines in many places.
        QRandomGenerator random(20260314);
        for (int round = 0; round < 30; ++round) {
            // Each call draws anew from the shared generator, so the two texts of a row are
            // independent of each other. The fixed seed gives the same rows in each run.
            const auto text = [&random] {
                QStringList lines;
                for (int i = int(random.bounded(40)); i > 0; --i)
                    lines << u"line %1"_s.arg(random.bounded(6));
                return lines.join(u'\n');
            };
            QTest::addRow("random %d", round) << text() << text();
        }
    }

    void textDifferenceIsShortestAndComplete()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QList<TTextDiffLine> script = DiffLines(before, after);
        // Gives the lines as DiffLines is expected to see them: CRLF becomes LF, and one final
        // line end closes the last line instead of opening another, so "a\nb\n" has 2 lines. An
        // empty text must give an empty list, because split would return one empty line.
        const auto lines = [](QString Text) {
            Text.replace(u"\r\n"_s, u"\n"_s);
            if (Text.endsWith(u'\n'))
                Text.chop(1);
            return Text.isEmpty() ? QStringList() : Text.split(u'\n');
        };
        QCOMPARE(Side(script, '+'), lines(before).join(u'\n'));
        QCOMPARE(Side(script, '-'), lines(after).join(u'\n'));
        // Several shortest scripts can exist for the same pair, so the test fixes the number of
        // edits and not which lines are chosen. The two comparisons before it show that the script
        // is complete; this one shows that it has no needless edits.
        QCOMPARE(Edits(script), ShortestEdits(lines(before), lines(after)));
        // Past the limit the script stays complete, only longer.
        const QList<TTextDiffLine> capped = DiffLines(before, after, 2);
        QCOMPARE(Side(capped, '+'), lines(before).join(u'\n'));
        QCOMPARE(Side(capped, '-'), lines(after).join(u'\n'));
    }

    void unifiedHunks()
    {
        QStringList before, after;
        for (int i = 1; i <= 20; ++i)
            before << u"l%1"_s.arg(i);
        after = before;
        // The index is one less than the line number here, because nothing has been inserted yet.
        after[1] = u"L2"_s;  // line 2 changed
        after.insert(4, u"neu"_s); // after line 4, close enough to join the first hunk
        // The insertion above moved the later lines up by one, so index 17 now holds l17; before
        // it, that was index 16.
        after.removeAt(17); // line 17 removed, far from the others
        QCOMPARE(UnifiedDiff(DiffLines(before.join(u'\n'), after.join(u'\n'))),
                 (QStringList{u"@@ -1,7 +1,8 @@"_s, u" l1"_s, u"-l2"_s, u"+L2"_s, u" l3"_s, u" l4"_s, u"+neu"_s,
                              u" l5"_s, u" l6"_s, u" l7"_s, u"@@ -14,7 +15,6 @@"_s, u" l14"_s, u" l15"_s, u" l16"_s,
                              u"-l17"_s, u" l18"_s, u" l19"_s, u" l20"_s}));
        // A final line end alone is no change, so there is no hunk at all. With an empty old text
        // the old range is written as 0,0, and a count of 1 is still spelled out.
        QCOMPARE(UnifiedDiff(DiffLines(u"a\nb"_s, u"a\nb\n"_s)), QStringList());
        QCOMPARE(UnifiedDiff(DiffLines(QString(), u"x"_s)), (QStringList{u"@@ -0,0 +1,1 @@"_s, u"+x"_s}));
    }

    // The plan's commands on the switch model give back every difference but the listed ones.
    void restoreGivesTheBackupBack_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("current");
        // The column holds what may still differ from the backup after the restore, in the order
        // DiffStates reports it; the next one holds the planner's messages for the user.
        QTest::addColumn<TDiffs>("left");
        QTest::addColumn<QStringList>("notRestored");
        using K = TDiffKind;
        // The expected message for a port that is a LAG member. It is compared character by
        // character, so a change of wording in the planner has to be repeated here.
        const auto LagRefusal = [](TPortKey Port, int Lag) {
            return u"%1: Port ist Mitglied von lag%2 – VLANs und Name gehören zur LAG und können nicht am einzelnen "
                   u"Port geändert werden"_s.arg(PortToStr(Port)).arg(Lag);
        };
        // 1/2/3 joined LAG 1 after the backup: the LAG's VLANs are on the LAG, its membership stays.
        QTest::newRow("backup against current")
            << BackupConfig << CurrentConfig << TDiffs{Port(K::PortLag, P(1, 2, 3), {}, u"lag1"_s)} << QStringList{};
        // Identical states on both sides: no difference may remain and no message may appear.
        QTest::newRow("nothing to do") << CurrentConfig << CurrentConfig << TDiffs{} << QStringList{};
        // Unit 2 came after the backup: its ports stay as they are. A dual-mode port and the
        // members of an older firmware's LAG (listed in the VLAN blocks) that changed are
        // refused; the VLAN name the backup lacks cannot be taken away.
        QTest::newRow("new unit, dual mode, name taken away")
            << uR"(stack unit 1
  module 1 icx7150-24-port-management-module
!
vlan 1 name DEFAULT-VLAN by port
!
vlan 10 by port
 untagged ethe 1/1/1 to 1/1/2 ethe 1/1/21
!
vlan 30 by port
 tagged ethe 1/1/5
!
)"_s << uR"(stack unit 1
  module 1 icx7150-24-port-management-module
stack unit 2
  module 1 icx7150-24-port-management-module
!
lag "trunk1" dynamic id 3
 ports ethernet 1/1/21 ethernet 1/1/22
 primary-port 1/1/21
 deploy
!
vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 untagged ethe 1/1/1 ethe 2/1/1
!
vlan 30 by port
 tagged ethe 1/1/5 to 1/1/6 ethe 1/1/21 to 1/1/22
!
vlan 77 by port
 untagged ethe 1/1/2
!
interface ethernet 1/1/5
 dual-mode  30
!
interface ethernet 2/1/4
 port-name Neu
!
)"_s << TDiffs{Vlan(K::VlanRenamed, 10, {}, u"Clients"_s), Port(K::PortUntagged, P(1, 1, 5), u"1"_s, u"30"_s),
               Port(K::PortTagged, P(1, 1, 5), u"30"_s, {}), Port(K::PortUntagged, P(1, 1, 21), u"10"_s, u"1"_s),
               Port(K::PortTagged, P(1, 1, 21), {}, u"30"_s), Port(K::PortLag, P(1, 1, 21), {}, u"lag3"_s),
               Port(K::PortTagged, P(1, 1, 22), {}, u"30"_s), Port(K::PortLag, P(1, 1, 22), {}, u"lag3"_s),
               Port(K::PortUntagged, P(2, 1, 1), u"1"_s, u"10"_s), Port(K::PortName, P(2, 1, 4), {}, u"Neu"_s)}
            << QStringList{u"VLAN 10: Der Name \"Clients\" kann nicht entfernt werden (in der Sicherung ohne Namen)"_s,
                           u"1/1/5: Port im Dual-Mode (untagged VLAN 30) – VLAN-Änderungen an diesem Port können nicht "
                           u"geplant werden"_s,
                           LagRefusal(P(1, 1, 21), 3), LagRefusal(P(1, 1, 22), 3)};
    }

    void restoreGivesTheBackupBack()
    {
        QFETCH(QString, backup);
        QFETCH(QString, current);
        QFETCH(TDiffs, left);
        QFETCH(QStringList, notRestored);
        const TSwitchState backupState = Parse(backup);
        const TSwitchState currentState = Parse(current);
        // Computes the wishes for ports and VLANs only; commands arise later, when Restored passes
        // the plan to PlanChanges.
        const TRestorePlan plan = PlanRestore(backupState, currentState);
        QCOMPARE(plan.NotRestored, notRestored);
        // Changes at LAG members and dual-mode ports would be refused by the planner, so the plan
        // must not wish for them in the first place. LagOf gives a negative number for a port
        // outside any LAG.
        for (const TDesiredPort &wish : plan.Desired)
            QVERIFY2(currentState.LagOf(wish.Port) < 0 && !currentState.IsDualMode(wish.Port),
                     qPrintable(PortToStr(wish.Port)));
        // Changes absent from the expected rest must really be undone. In the last row these
        // include VLAN 77, the tag of 1/1/6 in VLAN 30 and the move of 1/1/2 out of VLAN 10.
        const TDiffs got = DiffStates(backupState, Restored(currentState, plan));
        QVERIFY2(got == left, qPrintable(u"left:\n"_s + Describe(got) + u"\nexpected:\n"_s + Describe(left)));
        // Planned once more from the result, nothing is left to send.
        QStringList commands, errors;
        PlanChanges(Restored(currentState, plan), plan.Desired, plan.Specs, commands, errors);
        QCOMPARE(commands, QStringList());
    }

    // A VLAN that comes back brings its ve and spanning-tree lines; what hangs on the ve and the
    // other lines of the block are named by the line.
    void restoreVlanLines_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("notRestored");
        // The part both configurations of a row share. The rows append blocks to it, and the "end"
        // line comes last, so the pieces must keep their own line ends.
        const QString head = uR"(Current configuration:
!
ver 08.0.95hT213
!
stack unit 1
  module 1 icx7450-48p-poe-management-module
  module 2 icx7400-xgf-4port-40g-module
!
vlan 1 name DEFAULT-VLAN by port
 spanning-tree 802-1w
!
vlan 10 name Clients by port
 tagged ethe 1/2/1 
 untagged ethe 1/1/1 to 1/1/4 
 spanning-tree 802-1w
!
)"_s;
        // The VLAN that gets lost. Its router-interface line ties it to the separate "interface ve
        // 99" block, which the rows add or leave out on their own.
        const QString mgmt = uR"(vlan 99 name "MGMT - Network Management" by port
 tagged ethe 1/2/1 
 untagged ethe 1/1/48 
 router-interface ve 99
 spanning-tree 802-1w priority 4096
!
)"_s;
        const QString ve = uR"(interface ve 99
 ip address 10.99.0.3 255.255.255.0
 ip access-group 110 in
!
)"_s;
        // The order is part of the expectation: the block is opened with its name and receives the
        // ve and spanning-tree lines, then it is left and entered again by number alone for the
        // member ports.
        const QStringList restored{u"vlan 99 name \"MGMT - Network Management\" by port"_s, u"router-interface ve 99"_s,
                                   u"spanning-tree 802-1w priority 4096"_s, u"exit"_s, u"vlan 99"_s,
                                   u"tagged ethe 1/2/1"_s, u"untagged ethe 1/1/48"_s, u"exit"_s};
        // The expected message for a single line of the "interface ve 99" block; each lost line
        // gets its own.
        const auto veLine = [](const QString &Line) {
            return u"VLAN 99: „%1“ wird nicht wiederhergestellt – die Zeile von „interface ve 99“ setzt das Programm "
                   u"nicht"_s.arg(Line);
        };
        // The whole ve block is missing, so both of its lines are named although the VLAN itself
        // comes back complete.
        QTest::newRow("ve removed with the VLAN")
            << head + mgmt + u"hostname ICX7450-OG\n!\n"_s + ve + u"end\n"_s << head + u"hostname ICX7450-OG\n!\nend\n"_s
            << restored
            << QStringList{veLine(u"ip address 10.99.0.3 255.255.255.0"_s), veLine(u"ip access-group 110 in"_s)};
        // The current ve still has its address, so only the access group counts as lost. The
        // commands are the same as in the row before.
        QTest::newRow("ve still there, its access group gone")
            << head + mgmt + ve + u"end\n"_s
            << head + u"interface ve 99\n ip address 10.99.0.3 255.255.255.0\n!\nend\n"_s << restored
            << QStringList{veLine(u"ip access-group 110 in"_s)};
        // VLAN 98 exists in both texts but now holds ve 99. The router-interface line must
        // therefore drop out of the commands and be reported with its new owner, while the rest of
        // VLAN 99 is restored.
        QTest::newRow("ve taken by another VLAN")
            << head + u"vlan 98 by port\n!\n"_s + mgmt + u"end\n"_s
            << head + u"vlan 98 by port\n router-interface ve 99\n!\nend\n"_s
            << QStringList{u"vlan 99 name \"MGMT - Network Management\" by port"_s,
                           u"spanning-tree 802-1w priority 4096"_s, u"exit"_s, u"vlan 99"_s, u"tagged ethe 1/2/1"_s,
                           u"untagged ethe 1/1/48"_s, u"exit"_s}
            << QStringList{u"VLAN 99: „router-interface ve 99“ wird nicht wiederhergestellt – ve 99 gehört jetzt zu "
                           u"VLAN 98"_s};
        // "no spanning-tree" is sent like the other spanning-tree forms. The two remaining lines
        // are reported in the order of the block, without keeping the VLAN and its port from
        // coming back.
        QTest::newRow("other lines of the block")
            << head + u"vlan 50 name Kameras by port\n untagged ethe 1/1/20 \n no spanning-tree\n multicast passive\n"
                      u" management-vlan\n!\nend\n"_s
            << head + u"end\n"_s
            << QStringList{u"vlan 50 name Kameras by port"_s, u"no spanning-tree"_s, u"exit"_s, u"vlan 50"_s,
                           u"untagged ethe 1/1/20"_s, u"exit"_s}
            << QStringList{u"VLAN 50: „multicast passive“ wird nicht wiederhergestellt – diese Zeile des VLANs setzt das "
                           u"Programm nicht"_s,
                           u"VLAN 50: „management-vlan“ wird nicht wiederhergestellt – diese Zeile des VLANs setzt das "
                           u"Programm nicht"_s};
    }
    void restoreVlanLines()
    {
        QFETCH(QString, backup);
        QFETCH(QString, current);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, notRestored);
        const TSwitchState backupState = Parse(backup);
        const TSwitchState currentState = Parse(current);
        const TRestorePlan plan = PlanRestore(backupState, currentState);
        QCOMPARE(plan.NotRestored, notRestored);
        QStringList got, errors;
        PlanChanges(currentState, plan.Desired, plan.Specs, got, errors);
        QCOMPARE(errors, QStringList());
        // Compared as a whole list: a line in the wrong place would be entered in another context
        // on the switch.
        QCOMPARE(got, commands);
        // Applied, the VLAN's block holds the lines again and nothing is left to send.
        const TSwitchState restored = Restored(currentState, plan);
        // Member and exit lines are skipped, as they are not kept among the VLAN's own lines.
        // Searching for spanning-tree anywhere in the line also catches the "no" form. Each row
        // loses exactly one VLAN, so the first spec is the one to look at.
        for (const QString &line : commands)
            if (line.startsWith(u"router-interface"_s) || line.contains(u"spanning-tree"_s))
                QVERIFY2(restored.Vlans.value(plan.Specs.front().Vid).Lines.contains(line), qPrintable(line));
        QStringList again;
        PlanChanges(restored, plan.Desired, plan.Specs, again, errors);
        QCOMPARE(again, QStringList());
    }

    // Lines the planner would write into a new VLAN block are only its ve and spanning tree.
    void vlanLinesOtherThanVeAndSpanningTreeRefused()
    {
        QStringList commands, errors;
        // One permitted line and one that is not, so the test can tell whether the whole VLAN is
        // held back or just the bad line.
        TVlanSpec spec{60, u"Neu"_s, false, {u"router-interface ve 60"_s, u"ip address 10.0.0.1/24"_s}};
        PlanChanges(Parse(u"vlan 1 name DEFAULT-VLAN by port\n!\n"_s), {}, {spec}, commands, errors);
        // Nothing may be sent, not even the creation of the VLAN or its permitted router-interface
        // line; the error names only the offending line.
        QCOMPARE(commands, QStringList());
        QCOMPARE(errors, QStringList{u"VLAN 60: Die Zeile „ip address 10.0.0.1/24“ wird nicht geschrieben – das Programm "
                                     u"setzt im VLAN nur router-interface und spanning-tree"_s});
    }

    // Looks at the plan itself, before the planner reduces it to commands.
    void restoreWishesTheBackupsValues()
    {
        const TRestorePlan plan = PlanRestore(Parse(BackupConfig), Parse(CurrentConfig));
        // VLAN 20 gets its old name, 50 is created again, and 40, marked by true, is to be
        // removed. VLANs of the backup come first and the one it lacks comes last. The extra
        // parentheses keep the commas from splitting the macro's arguments.
        QVERIFY(plan.Specs == (QList<TVlanSpec>{{20, u"VoIP"_s, false}, {50, u"Alt"_s, false}, {40, QString(), true}}));
        QStringList ports;
        // Writes port, untagged VLAN, tagged VLANs in brackets and the name. The word "name"
        // appears only when SetName is on, which separates an empty name to be set from a name to
        // be left alone.
        for (const TDesiredPort &w : plan.Desired)
            ports << u"%1 %2 [%3] %4\"%5\""_s.arg(PortToStr(w.Port)).arg(w.Untagged).arg(VlanListToStr(w.Tagged),
                                                                                 w.SetName ? u"name "_s : QString(), w.Name);
        // A wish holds the port's full membership, not just the change: 1/1/2 lists its tagged
        // VLAN 20 although only the untagged one moved. 1/1/38 has an empty name with SetName,
        // which clears "Server B"; the empty name of 1/1/2 changes nothing. 1/1/37 is absent
        // because it did not change, 1/2/3 because it belongs to a LAG now.
        QCOMPARE(ports, (QStringList{u"1/1/1 10 [20] name \"Büro 1\""_s, u"1/1/2 10 [20] \"\""_s,
                                     u"1/1/3 10 [20] \"\""_s, u"1/1/4 10 [20] \"\""_s, u"1/1/20 50 [] \"\""_s,
                                     u"1/1/38 30 [] name \"\""_s}));
    }
};

TALMERO_TEST(TestConfigDiff)
#include "tst_configdiff.moc"
