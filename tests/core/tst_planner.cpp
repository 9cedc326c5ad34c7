// The change planner and the judgement of switch answers.
#include "core/planner.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "switchrules.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

using TWishes = QList<TDesiredPort>;
using TSpecs = QList<TVlanSpec>;

// Runs PlanChanges on parsed configurations and compares the command lines, the error texts and
// the change records with expected ones. The tables of plan, lockedPorts and olderLags go through
// one shared body, which then applies the lines to a copy of the state with ApplySwitchLines and
// plans again; that second plan must be empty. Smaller tests cover name quoting, the judging of
// switch output and the applying helper itself, because the other checks lean on it. At the end
// roundTrip repeats the idea with generated stacks and computes the wanted result on its own.
// These two declarations let the wish and spec lists be table columns.
Q_DECLARE_METATYPE(TWishes)
Q_DECLARE_METATYPE(TSpecs)

namespace {
// Packs the three numbers into decimal groups of three digits, so 1/2/3 becomes 1000000 + 2000 + 3
// = 1002003. Module and port must stay below 1000, or two ports would share a key. The LL suffix
// makes the arithmetic 64 bits wide.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
// LAG keys count up from a base of their own, so neighbouring LAG numbers have neighbouring keys.
// A row below expects lag 1 and lag 2 to be written as one range, behind the ethernet ports.
constexpr TPortKey Lag(int n) { return LagKeyBase + n; }

// Default VLAN 1; 1/1/1-3 untagged in 10, 1/1/4 untagged in 20, 1/1/5 only an interface,
// 1/2/1 and lag1 tagged in 10 and 20, 1/2/2 tagged in 30; 1/1/1 and lag1 are named.
const QString BaseConfig = uR"(vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 tagged ethe 1/2/1 lag 1
 untagged ethe 1/1/1 to 1/1/3
!
vlan 20 name "Server LAN" by port
 tagged ethe 1/2/1 lag 1
 untagged ethe 1/1/4
!
vlan 30 by port
 tagged ethe 1/2/2
!
interface ethernet 1/1/1
 port-name Drucker
!
interface ethernet 1/1/5
!
interface lag 1
 port-name Core
!
end
)"_s;

// Default VLAN 4000 without a block of its own; 1/1/1 untagged in 10.
const QString Default4000Config = uR"(default-vlan-id 4000
!
vlan 10 by port
 untagged ethe 1/1/1
!
interface ethernet 1/1/2
!
)"_s;

// Older firmware's LAG 3 (members 1/1/21 and 2/1/21, named in the VLAN blocks), a newer
// LAG 1 (members 1/2/3-4, the VLAN blocks name lag 1), 1/1/5 in dual mode with VLAN 20
// untagged and 10 tagged, 1/1/17 tagged-only, 1/1/1-3 untagged in 10.
const QString LockedConfig = uR"(lag "trunk1" dynamic id 3
 ports ethernet 1/1/21 ethernet 2/1/21
 primary-port 1/1/21
 deploy
!
lag uplink dynamic id 1
 ports ethe 1/2/3 to 1/2/4
!
vlan 1 name DEFAULT-VLAN by port
 no untagged ethe 1/1/17
!
vlan 10 name Clients by port
 tagged ethe 1/1/5 ethe 1/1/17 ethe 1/1/21 ethe 2/1/21 lag 1
 untagged ethe 1/1/1 to 1/1/3
!
vlan 20 by port
 tagged ethe 1/1/5 ethe 1/1/21 ethe 2/1/21 lag 1
!
interface ethernet 1/1/5
 dual-mode  20
!
interface ethernet 1/1/21
 port-name Core A
!
)"_s;

// Firmware before 08.0.50: LAG blocks with "deploy", VLAN blocks that list the member ports.
// lag3 (1/1/21, 2/1/21) tagged in 10, 20 and 99; lag5 (1/1/11, 2/1/11) untagged in 20 and
// tagged in 10; lag6's members disagree (only 1/1/13 is tagged in 10); lag7's primary 1/1/15
// is in dual mode with VLAN 20 untagged, its secondary 2/1/15 shares it.
QString OlderLagConfig()
{
    // The folder macro is joined to the file name by the compiler, so it has to expand to a string
    // literal. The file is read again on each call, and the olderLags rows depend on the VLAN
    // membership written in it.
    return ReadTextFile(QStringLiteral(TALMERO_TEST_DATA "/olderlag-running-config.txt"));
}

// The same configuration as a reader that knows neither LAG blocks, dual mode nor
// "no untagged" sees it.
QString WithoutLockedForms(QString config)
{
    // Matches from a header line that ends in "id" and a number, over the indented lines, to the
    // closing "!". The header part cannot cross a line end, so "lag 1" at the end of a member line
    // is left alone: no "id" follows it there.
    static const QRegularExpression lagBlocks(u"lag [^\n]*id \\d+\n(?: [^\n]*\n)*!\n"_s);
    config.remove(lagBlocks);
    // Both removals look for the literal text, including the two blanks in "dual-mode  20". If
    // LockedConfig is edited, these strings must be edited with it, because remove() does nothing
    // when it finds no match.
    config.remove(u" no untagged ethe 1/1/17\n"_s);
    config.remove(u" dual-mode  20\n"_s);
    return config;
}

// A wish for the untagged VLAN alone. SetTagged and SetName are not touched, so the port's tagged
// VLANs and name are to stay, and 0 as the VLAN means that the present untagged VLAN stays too.
TDesiredPort Port(TPortKey port, int untagged)
{
    TDesiredPort w;
    w.Port = port;
    w.Untagged = untagged;
    return w;
}

// Here the list replaces the port's whole tagged membership. An empty list therefore takes the
// port out of its tagged VLANs, which is a different wish from Port() with no list at all.
TDesiredPort PortT(TPortKey port, int untagged, const TVlanIds &tagged)
{
    TDesiredPort w = Port(port, untagged);
    w.Tagged = tagged;
    w.SetTagged = true;
    return w;
}

// Works on its own copy of the wish, so it can be wrapped around Port() or PortT(). An empty name
// is still a wish, since SetName is set: it asks for the name to be removed.
TDesiredPort Named(TDesiredPort w, const QString &name)
{
    w.Name = name;
    w.SetName = true;
    return w;
}

// The same spec serves for creating and renaming; whether the VLAN already exists in the state
// decides which. With no name given, an existing VLAN such as 30 in BaseConfig gets no line.
TVlanSpec Create(int vid, const QString &name = {}) { return TVlanSpec{vid, name, false}; }
TVlanSpec Delete(int vid) { return TVlanSpec{vid, {}, true}; }

// The parse result is dereferenced without a check, so the text passed in must be one that
// ParseRunningConfig accepts. Callers get a state of their own that they may change freely.
TSwitchState Parse(const QString &config) { return *ParseRunningConfig(config); }

// Looks for more than the name says: DEL and "?" count as well, because a switch's line editor
// acts on them. Characters above DEL pass, so a line with umlauts is accepted.
bool HasLineBreakOrControl(const QStringList &lines)
{
    for (const QString &line : lines)
        for (const QChar c : line)
            if (c.unicode() < 32 || c.unicode() == 0x7F || c == u'?')
                return true;
    return false;
}

// What the switch keeps of a wanted name.
QString StrippedName(const QString &name)
{
    // Removes quotes and the characters below 32 and nothing else, so Vo"IP becomes VoIP. DEL and
    // "?" stay in, and so do blanks at either end.
    QString result;
    for (const QChar c : name)
        if (c != u'"' && c.unicode() >= 32)
            result += c;
    return result;
}
// Port names lose their outer blanks in addition, VLAN names do not: " Rand " is held as "Rand" on
// a port but keeps both blanks as a VLAN name. A name of blanks or quotes only ends up empty,
// which means no port name.
QString StoredPortName(const QString &name) { return StrippedName(name).trimmed(); }

// Keeps the order and any repetition of the records, so a comparison with the expected list also
// checks that the changes come in the order of the wishes.
TPortKeys ChangedPorts(const TPortChanges &changes)
{
    TPortKeys ports;
    for (const TPortChange &c : changes)
        ports.append(c.Port);
    return ports;
}

// Sorts its own copy. It is needed because a change record keeps the tagged VLANs in the order of
// the wish, while TaggedOf() is expected to give them ascending.
TVlanIds SortedVlans(TVlanIds vids)
{
    std::sort(vids.begin(), vids.end());
    return vids;
}
} // namespace

// QTest runs each private slot as a test and calls the slot of the same name with "_data" first to
// fill its table. The class has no fields, so the tests share no state and each one parses or
// generates its own configuration.
class TestPlanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ports 1/1/2 and 1/1/3 both leave VLAN 10, so one removal line covers them as a range. Port
    // 1/1/3 goes back to VLAN 1 without an "untagged" line, since leaving VLAN 10 is enough. It
    // can be tagged in VLAN 10 only after the untagged removal, which is why VLAN 10 is opened
    // twice.
    void workedExample()
    {
        const TSwitchState state = Parse(u"vlan 1 name DEFAULT-VLAN by port\n!\nvlan 10 by port\n"
                                         u" untagged ethe 1/1/1 to 1/1/3\n!\nvlan 20 by port\n!\n"_s);
        const TSwitchState before = state;
        // Put in before the call to show that PlanChanges replaces the command list. If it
        // appended, this line would be sent to the switch ahead of the plan.
        QStringList commands{u"stale line"_s};
        QStringList errors;
        const TPortChanges changes = PlanChanges(
            state, {Port(P(1, 1, 2), 20), PortT(P(1, 1, 3), 1, {10}), Named(Port(P(1, 1, 5), 0), u"Drucker"_s)}, {},
            commands, errors);

        QCOMPARE(errors, QStringList());
        QCOMPARE(commands.join(u'\n'), u"vlan 10\n"
                                       u"no untagged ethe 1/1/2 to 1/1/3\n"
                                       u"exit\n"
                                       u"vlan 10\n"
                                       u"tagged ethe 1/1/3\n"
                                       u"exit\n"
                                       u"vlan 20\n"
                                       u"untagged ethe 1/1/2\n"
                                       u"exit\n"
                                       u"interface ethernet 1/1/5\n"
                                       u"port-name Drucker\n"
                                       u"exit"_s);
        // Each record holds the port, the old and new untagged VLAN, the old and new tagged lists,
        // the old and new name, and a flag for the name. Port 1/1/5 is in no VLAN block, so it
        // counts as untagged in the default VLAN before and after.
        const TPortChanges expected{
            TPortChange{P(1, 1, 2), 10, 20, {}, {}, {}, {}, false},
            TPortChange{P(1, 1, 3), 10, 1, {}, {10}, {}, {}, false},
            TPortChange{P(1, 1, 5), 1, 1, {}, {}, {}, u"Drucker"_s, true},
        };
        QCOMPARE(changes, expected);
        QCOMPARE(state, before);
    }

    // The six columns must keep the names and types that plan() fetches. The last one lists the
    // ports with a change record, and these are expected even in rows where an error leaves the
    // command list empty.
    void plan_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<TWishes>("wishes");
        QTest::addColumn<TSpecs>("specs");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<TPortKeys>("changed");

        const QString B = BaseConfig;
        const TSpecs none;
        const QStringList ok;

        QTest::newRow("nothing wished") << B << TWishes{} << none << QStringList{} << ok << TPortKeys{};
        QTest::newRow("wish equals state")
            << B << TWishes{Named(PortT(P(1, 1, 1), 10, {}), u"Drucker"_s), PortT(P(1, 2, 1), 0, {10, 20}), Port(P(1, 1, 5), 1)}
            << none << QStringList{} << ok << TPortKeys{};
        // The record and the commands judge differently. The lists {10, 20} and {20, 10} are
        // unequal, so the port is listed as changed, but the membership is the same and no line is
        // written.
        QTest::newRow("same VLANs in another order")
            << B << TWishes{PortT(P(1, 2, 1), 0, {20, 10})} << none << QStringList{} << ok << TPortKeys{P(1, 2, 1)};
        QTest::newRow("name only")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), u"Kopierer"_s)} << none
            << QStringList{u"interface ethernet 1/1/5"_s, u"port-name Kopierer"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 5)};

        // Untagged and tagged in one VLAN.
        QTest::newRow("untagged into a tagged VLAN, tagged kept")
            << B << TWishes{Port(P(1, 2, 1), 10)} << none
            << QStringList{u"vlan 10"_s, u"no tagged ethe 1/2/1"_s, u"exit"_s, u"vlan 10"_s, u"untagged ethe 1/2/1"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 2, 1)};
        // The LAG is tagged in 10 and 20 now. VLAN 20 is missing from the wished list, so its
        // tagged membership must be removed before the LAG can be untagged there. VLAN 10 is on
        // both lists and needs no line.
        QTest::newRow("untagged into a VLAN dropped from the explicit tagged list")
            << B << TWishes{PortT(Lag(1), 20, {10})} << none
            << QStringList{u"vlan 20"_s, u"no tagged lag 1"_s, u"exit"_s, u"vlan 20"_s, u"untagged lag 1"_s, u"exit"_s}
            << ok << TPortKeys{Lag(1)};
        // An explicit list that repeats the untagged VLAN is a contradiction in the wish and is
        // refused. Without a list, as in the row for 1/2/1 above, the planner drops the tagged
        // membership by itself.
        QTest::newRow("untagged and tagged with SetTagged")
            << B << TWishes{PortT(P(1, 2, 1), 10, {10, 20})} << none << QStringList{}
            << QStringList{u"1/2/1: VLAN 10 kann nicht gleichzeitig untagged und tagged sein"_s} << TPortKeys{};
        // The check uses the VLAN the port will really have: 0 keeps VLAN 10 as untagged, so the
        // wished tagged VLAN 10 collides with it although the wish itself names only one of the
        // two.
        QTest::newRow("kept untagged VLAN in the explicit tagged list")
            << B << TWishes{PortT(P(1, 1, 1), 0, {10})} << none << QStringList{}
            << QStringList{u"1/1/1: VLAN 10 kann nicht gleichzeitig untagged und tagged sein"_s} << TPortKeys{};
        QTest::newRow("default VLAN untagged and tagged")
            << B << TWishes{PortT(P(1, 1, 5), 0, {1})} << none << QStringList{}
            << QStringList{u"1/1/5: VLAN 1 kann nicht gleichzeitig untagged und tagged sein"_s} << TPortKeys{};

        // Moving between VLANs and the default VLAN.
        QTest::newRow("move removes before it adds")
            << B << TWishes{Port(P(1, 1, 4), 10)} << none
            << QStringList{u"vlan 20"_s, u"no untagged ethe 1/1/4"_s, u"exit"_s, u"vlan 10"_s, u"untagged ethe 1/1/4"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 4)};
        // Removing the port from VLAN 10 already puts it back into the default VLAN. An additional
        // "untagged" line under VLAN 1 would add a port that is already there.
        QTest::newRow("back to the default VLAN")
            << B << TWishes{Port(P(1, 1, 1), 1)} << none
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/1"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 1)};
        // The port remains untagged in VLAN 10, so VLAN 1 is free to carry it tagged. The default
        // VLAN is barred as a tagged VLAN only while the port is also untagged in it.
        QTest::newRow("tagged in the default VLAN")
            << B << TWishes{PortT(P(1, 1, 2), 0, {1})} << none
            << QStringList{u"vlan 1"_s, u"tagged ethe 1/1/2"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 2)};
        // A port that the configuration does not mention is treated as sitting in the default
        // VLAN, so there is nothing to remove and one added line is enough.
        QTest::newRow("port unknown to the state")
            << B << TWishes{Port(P(1, 1, 20), 20)} << none
            << QStringList{u"vlan 20"_s, u"untagged ethe 1/1/20"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 20)};
        QTest::newRow("other default VLAN: back to it")
            << Default4000Config << TWishes{Port(P(1, 1, 1), 4000)} << none
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/1"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 1)};
        // The default VLAN exists on the switch even when the configuration has no block for it,
        // so it must not be reported as missing and needs no creating line.
        QTest::newRow("other default VLAN: tagged without a block")
            << Default4000Config << TWishes{PortT(P(1, 1, 1), 0, {4000})} << none
            << QStringList{u"vlan 4000"_s, u"tagged ethe 1/1/1"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 1)};
        // With 4000 as the default, VLAN 1 is a VLAN like the others: it has to be created before
        // a port can enter it, and the port then needs its own "untagged" line.
        QTest::newRow("other default VLAN: VLAN 1 is created")
            << Default4000Config << TWishes{Port(P(1, 1, 2), 1)} << TSpecs{Create(1)}
            << QStringList{u"vlan 1 by port"_s, u"exit"_s, u"vlan 1"_s, u"untagged ethe 1/1/2"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 2)};

        // VLAN specs.
        QTest::newRow("every kind of step in order")
            << B
            << TWishes{Port(P(1, 1, 1), 20), PortT(P(1, 2, 1), 0, {50}), Named(Port(Lag(1), 0), u"Core-Uplink"_s)}
            << TSpecs{Create(50, u"Neu"_s), Create(20, u"Server"_s), Delete(30)}
            << QStringList{u"vlan 50 name Neu by port"_s, u"exit"_s,
                           u"vlan 20 name Server"_s, u"exit"_s,
                           u"no vlan 30"_s,
                           u"vlan 10"_s, u"no untagged ethe 1/1/1"_s, u"no tagged ethe 1/2/1"_s, u"exit"_s,
                           u"vlan 20"_s, u"no tagged ethe 1/2/1"_s, u"exit"_s,
                           u"vlan 20"_s, u"untagged ethe 1/1/1"_s, u"exit"_s,
                           u"vlan 50"_s, u"tagged ethe 1/2/1"_s, u"exit"_s,
                           u"interface lag 1"_s, u"port-name Core-Uplink"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 1), P(1, 2, 1), Lag(1)};
        // The wished end is already reached, so this is neither an error nor a command. A "no
        // vlan" line for a missing VLAN would be refused by ApplySwitchLines.
        QTest::newRow("delete of a VLAN that does not exist")
            << B << TWishes{} << TSpecs{Delete(60)} << QStringList{} << ok << TPortKeys{};
        QTest::newRow("delete of the default VLAN")
            << B << TWishes{} << TSpecs{Delete(1)} << QStringList{}
            << QStringList{u"Das Default-VLAN 1 kann nicht gelöscht werden"_s} << TPortKeys{};
        QTest::newRow("delete of the other default VLAN")
            << Default4000Config << TWishes{} << TSpecs{Delete(4000)} << QStringList{}
            << QStringList{u"Das Default-VLAN 4000 kann nicht gelöscht werden"_s} << TPortKeys{};
        // The range check covers creating and deleting alike, and its upper end is inclusive: 0
        // and 4096 each give an error, while 4095 in the same list gives none.
        QTest::newRow("VLAN ids out of range")
            << B << TWishes{} << TSpecs{Create(0, u"x"_s), Delete(4096), Create(4095)} << QStringList{}
            << QStringList{u"VLAN 0 ausserhalb 1-4095"_s, u"VLAN 4096 ausserhalb 1-4095"_s} << TPortKeys{};
        QTest::newRow("delete while a port keeps it untagged")
            << B << TWishes{Named(Port(P(1, 1, 1), 0), u"X"_s)} << TSpecs{Delete(10)} << QStringList{}
            << QStringList{u"1/1/1: verwendet ein VLAN, das gelöscht werden soll"_s} << TPortKeys{};
        // The wish changes the untagged VLAN only, so the port would stay tagged in 10 and 20.
        // What counts is the membership after the wish, not the VLANs the wish mentions.
        QTest::newRow("delete while a port keeps it tagged")
            << B << TWishes{Port(P(1, 2, 1), 30)} << TSpecs{Delete(20)} << QStringList{}
            << QStringList{u"1/2/1: verwendet ein VLAN, das gelöscht werden soll"_s} << TPortKeys{};
        QTest::newRow("delete while a port is to get it")
            << B << TWishes{PortT(P(1, 1, 5), 0, {30})} << TSpecs{Delete(30)} << QStringList{}
            << QStringList{u"1/1/5: verwendet ein VLAN, das gelöscht werden soll"_s} << TPortKeys{};
        // "no vlan 10" ends the memberships by itself, so no removal lines are written for the
        // ports that leave. Port 1/1/3 is still untagged in VLAN 10 and has no wish; that raises
        // no error, because only wished ports are held against the deleted VLANs.
        QTest::newRow("delete with the wished ports leaving it")
            << B
            << TWishes{Port(P(1, 1, 1), 20), Port(P(1, 1, 2), 1), PortT(P(1, 2, 1), 0, {20}), PortT(Lag(1), 0, {20})}
            << TSpecs{Delete(10)}
            << QStringList{u"no vlan 10"_s, u"vlan 20"_s, u"untagged ethe 1/1/1"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 2, 1), Lag(1)};
        // Missing VLANs are gathered over the wishes into one message, ascending and without
        // repetition: 40 is wanted by two ports and 50 by one, which gives "40 50". The three
        // ports still count as changed.
        QTest::newRow("missing VLANs")
            << B << TWishes{Port(P(1, 1, 5), 40), PortT(P(1, 2, 2), 0, {30, 50}), PortT(P(1, 1, 4), 0, {40})} << none
            << QStringList{}
            << QStringList{u"VLAN(s) existieren nicht: 40 50 - bitte in der VLAN-Verwaltung anlegen"_s}
            << TPortKeys{P(1, 1, 5), P(1, 2, 2), P(1, 1, 4)};
        // A VLAN created by a spec counts as existing for the wishes, because its creation is
        // written first. Within one VLAN block the tagged line comes before the untagged one.
        QTest::newRow("VLAN created in the same plan")
            << B << TWishes{Port(P(1, 1, 5), 40), PortT(P(1, 2, 2), 0, {30, 40})} << TSpecs{Create(40, u"Gäste WLAN"_s)}
            << QStringList{u"vlan 40 name \"Gäste WLAN\" by port"_s, u"exit"_s,
                           u"vlan 40"_s, u"tagged ethe 1/2/2"_s, u"untagged ethe 1/1/5"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 5), P(1, 2, 2)};
        QTest::newRow("create without a name")
            << B << TWishes{} << TSpecs{Create(41)} << QStringList{u"vlan 41 by port"_s, u"exit"_s} << ok << TPortKeys{};
        // New VLANs are written by ascending number, so 40 comes before 41 although it was asked
        // for second. The quote inside Vo"IP is dropped, and only the name with a blank is put in
        // quotes.
        QTest::newRow("create names with quotes")
            << B << TWishes{} << TSpecs{Create(41, u"Vo\"IP-Netz"_s), Create(40, u"Gastnetz S\u00fcd"_s)}
            << QStringList{u"vlan 40 name \"Gastnetz Süd\" by port"_s, u"exit"_s, u"vlan 41 name VoIP-Netz by port"_s, u"exit"_s}
            << ok << TPortKeys{};
        // A control character is refused, not dropped: the name would differ from the one entered.
        QTest::newRow("create names with control characters")
            << B << TWishes{} << TSpecs{Create(41, u"Vo\"IP\r\nNetz"_s), Create(40, u"Gast\tnetz S\u00fcd"_s)}
            << QStringList{}
            << QStringList{u"VLAN 41: Der VLAN-Name enthält das Steuerzeichen Wagenrücklauf (CR) (U+000D) an Stelle 5 – "
                           u"erlaubt sind nur druckbare Zeichen ohne „?“."_s,
                           u"VLAN 40: Der VLAN-Name enthält das Steuerzeichen Tabulator (U+0009) an Stelle 5 – erlaubt "
                           u"sind nur druckbare Zeichen ohne „?“."_s}
            << TPortKeys{};
        // Nothing is left of the name once its quotes are dropped, so the line must omit the word
        // "name" and not carry an empty one.
        QTest::newRow("create with a name of quotes only")
            << B << TWishes{} << TSpecs{Create(41, u"\"\""_s)} << QStringList{u"vlan 41 by port"_s, u"exit"_s} << ok
            << TPortKeys{};
        QTest::newRow("rename to the same name")
            << B << TWishes{} << TSpecs{Create(20, u"Server LAN"_s), Create(30)} << QStringList{} << ok << TPortKeys{};
        // Names are compared with regard to letter case. "clients" and "Clients" are two names to
        // the switch configuration, so the rename is written.
        QTest::newRow("rename in another letter case")
            << B << TWishes{} << TSpecs{Create(10, u"clients"_s)} << QStringList{u"vlan 10 name clients"_s, u"exit"_s}
            << ok << TPortKeys{};
        // The quotes are taken off before the comparison. The user may type the name as it looks
        // in the configuration, and the plan stays empty.
        QTest::newRow("rename differing only in quotes")
            << B << TWishes{} << TSpecs{Create(20, u"\"Server LAN\""_s)} << QStringList{} << ok << TPortKeys{};
        QTest::newRow("rename to a name with a line break")
            << B << TWishes{} << TSpecs{Create(30, u"Lager\r\nHalle 2"_s)} << QStringList{}
            << QStringList{u"VLAN 30: Der VLAN-Name enthält das Steuerzeichen Wagenrücklauf (CR) (U+000D) an Stelle 6 – "
                           u"erlaubt sind nur druckbare Zeichen ohne „?“."_s}
            << TPortKeys{};
        QTest::newRow("rename to a name longer than 32 characters")
            << B << TWishes{} << TSpecs{Create(30, QString(33, u'x'))} << QStringList{}
            << QStringList{u"VLAN 30: Der VLAN-Name ist zu lang: 33 Zeichen, der Switch nimmt höchstens 32."_s}
            << TPortKeys{};
        // The longest name that passes; the row above has one character more and is refused. The
        // two rows together fix the limit as inclusive.
        QTest::newRow("name of 32 characters")
            << B << TWishes{} << TSpecs{Create(30, QString(32, u'x'))}
            << QStringList{u"vlan 30 name "_s + QString(32, u'x'), u"exit"_s} << ok << TPortKeys{};
        QTest::newRow("name the default VLAN")
            << B << TWishes{} << TSpecs{Create(1, u"Standard"_s)} << QStringList{u"vlan 1 name Standard"_s, u"exit"_s}
            << ok << TPortKeys{};
        QTest::newRow("name the other default VLAN without a block")
            << Default4000Config << TWishes{} << TSpecs{Create(4000, u"Standard"_s)}
            << QStringList{u"vlan 4000 name Standard"_s, u"exit"_s} << ok << TPortKeys{};

        // Port names.
        QTest::newRow("port name with quotes")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), u"Dru\"cker Raum 1"_s)} << none
            << QStringList{u"interface ethernet 1/1/5"_s, u"port-name Drucker Raum 1"_s, u"exit"_s} << ok
            << TPortKeys{P(1, 1, 5)};
        // The position in the message is counted after the quote has been dropped: "Drucker" has
        // seven characters, so the carriage return is at 8, not at 9 as typed. The valid name for
        // 1/1/4 is still listed as a change, but no line is written for it.
        QTest::newRow("port name with a line break")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), u"Dru\"cker\r\nRaum 1"_s), Named(Port(P(1, 1, 4), 0), u"ok"_s)}
            << none << QStringList{}
            << QStringList{u"1/1/5: Der Portname enthält das Steuerzeichen Wagenrücklauf (CR) (U+000D) an Stelle 8 – "
                           u"erlaubt sind nur druckbare Zeichen ohne „?“."_s}
            << TPortKeys{P(1, 1, 4)};
        QTest::newRow("port name longer than the switch takes")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), QString(256, u'n'))} << none << QStringList{}
            << QStringList{u"1/1/5: Der Portname ist zu lang: 256 Zeichen, der Switch nimmt höchstens 255."_s}
            << TPortKeys{};
        QTest::newRow("port name of 255 characters")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), QString(255, u'n'))} << none
            << QStringList{u"interface ethernet 1/1/5"_s, u"port-name "_s + QString(255, u'n'), u"exit"_s} << ok
            << TPortKeys{P(1, 1, 5)};
        // Quotes and outer blanks are removed before the comparison with the stored name, so this
        // wish is equal to "Drucker" and the port is not even listed as changed.
        QTest::newRow("port name as the switch holds it")
            << B << TWishes{Named(Port(P(1, 1, 1), 0), u" \"Drucker\" "_s)} << none << QStringList{} << ok << TPortKeys{};
        // After the quotes are dropped the name is empty, and for a named port that means removal
        // with "no port-name". A "port-name" line with nothing behind it is one that
        // ApplySwitchLines refuses.
        QTest::newRow("port name of quotes only removes the name")
            << B << TWishes{Named(Port(Lag(1), 0), u"\"\""_s)} << none
            << QStringList{u"interface lag 1"_s, u"no port-name"_s, u"exit"_s} << ok << TPortKeys{Lag(1)};
        QTest::newRow("empty name removes the name")
            << B << TWishes{Named(Port(P(1, 1, 1), 0), u""_s)} << none
            << QStringList{u"interface ethernet 1/1/1"_s, u"no port-name"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 1)};
        QTest::newRow("empty name on an unnamed port")
            << B << TWishes{Named(Port(P(1, 1, 5), 0), u""_s)} << none << QStringList{} << ok << TPortKeys{};
        // The name is filled in but SetName is not, and the flag decides. An empty name could not
        // serve as the sign for "leave it", since it already means removal.
        QTest::newRow("name not set keeps the name")
            << B << TWishes{[] { TDesiredPort w = Port(P(1, 1, 1), 0); w.Name = u"Anders"_s; return w; }()} << none
            << QStringList{} << ok << TPortKeys{};

        // Member lines.
        QTest::newRow("at most three ranges per line")
            << B
            << TWishes{Port(P(1, 1, 8), 30), Port(P(1, 1, 1), 30), Port(P(1, 1, 3), 30), Port(P(1, 1, 5), 30),
                       Port(P(1, 1, 7), 30), Port(Lag(2), 30), Port(Lag(1), 30), Port(P(1, 2, 1), 30)}
            << none
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/1 ethe 1/1/3"_s, u"exit"_s,
                           u"vlan 30"_s, u"untagged ethe 1/1/1 ethe 1/1/3 ethe 1/1/5"_s,
                           u"untagged ethe 1/1/7 to 1/1/8 ethe 1/2/1 lag 1 to 2"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 8), P(1, 1, 1), P(1, 1, 3), P(1, 1, 5), P(1, 1, 7), Lag(2), Lag(1), P(1, 2, 1)};

        // Errors: found in order, no commands, erroneous wishes contribute nothing.
        QTest::newRow("errors in the order found")
            << B
            << TWishes{Port(P(1, 1, 5), 99), PortT(P(1, 2, 1), 10, {10}), Named(Port(P(1, 1, 4), 0), u"Server"_s)}
            << TSpecs{Create(4096), Delete(1)} << QStringList{}
            << QStringList{u"VLAN 4096 ausserhalb 1-4095"_s, u"Das Default-VLAN 1 kann nicht gelöscht werden"_s,
                           u"1/2/1: VLAN 10 kann nicht gleichzeitig untagged und tagged sein"_s,
                           u"VLAN(s) existieren nicht: 99 - bitte in der VLAN-Verwaltung anlegen"_s}
            << TPortKeys{P(1, 1, 5), P(1, 1, 4)};
        // VLAN 77 is both contradictory and missing. The wish is refused for the contradiction
        // first and takes no further part, so the message about missing VLANs does not appear.
        QTest::newRow("a refused wish adds no missing VLAN")
            << B << TWishes{PortT(P(1, 1, 5), 77, {77})} << none << QStringList{}
            << QStringList{u"1/1/5: VLAN 77 kann nicht gleichzeitig untagged und tagged sein"_s} << TPortKeys{};
    }

    // The columns repeat those of plan_data, because lockedPorts() runs the body of plan() and
    // that body fetches them by name from the current row.
    void lockedPorts_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<TWishes>("wishes");
        QTest::addColumn<TSpecs>("specs");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<TPortKeys>("changed");
        const QString L = LockedConfig;
        const TSpecs none;
        const QStringList ok;
        const QString dualMode = u"1/1/5: Port im Dual-Mode (untagged VLAN 20) – VLAN-Änderungen an diesem Port können "
                                 u"nicht geplant werden"_s;
        // One text serves both kinds of LAG member, whether the VLAN blocks name the member ports
        // or the LAG. Only the port and the LAG number differ.
        const auto member = [](const QString &port, int lag) {
            return u"%1: Port ist Mitglied von lag%2 – VLANs und Name gehören zur LAG und können nicht am einzelnen "
                   u"Port geändert werden"_s.arg(port).arg(lag);
        };

        QTest::newRow("dual mode: other untagged VLAN") << L << TWishes{Port(P(1, 1, 5), 10)} << none << QStringList{}
                                                        << QStringList{dualMode} << TPortKeys{};
        QTest::newRow("dual mode: back to the default VLAN") << L << TWishes{PortT(P(1, 1, 5), 1, {10, 20})} << none
                                                             << QStringList{} << QStringList{dualMode} << TPortKeys{};
        QTest::newRow("dual mode: other tagged VLANs") << L << TWishes{PortT(P(1, 1, 5), 0, {})} << none << QStringList{}
                                                       << QStringList{dualMode} << TPortKeys{};
        // The block of VLAN 20 lists 1/1/5 as tagged, but together with "dual-mode  20" the port
        // reads as untagged in 20 and tagged in 10 only. This wish therefore repeats the VLANs as
        // read, and the name alone may still be planned.
        QTest::newRow("dual mode: name only")
            << L << TWishes{Named(PortT(P(1, 1, 5), 20, {10}), u"Telefon"_s)} << none
            << QStringList{u"interface ethernet 1/1/5"_s, u"port-name Telefon"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 5)};
        QTest::newRow("dual mode: wish as read") << L << TWishes{PortT(P(1, 1, 5), 20, {10})} << none << QStringList{}
                                                 << ok << TPortKeys{};
        QTest::newRow("older LAG member: tagged VLANs")
            << L << TWishes{PortT(P(2, 1, 21), 0, {10})} << none << QStringList{} << QStringList{member(u"2/1/21"_s, 3)}
            << TPortKeys{};
        QTest::newRow("older LAG member: name") << L << TWishes{Named(Port(P(1, 1, 21), 0), u"Core B"_s)} << none
                                                << QStringList{} << QStringList{member(u"1/1/21"_s, 3)} << TPortKeys{};
        QTest::newRow("newer LAG member: untagged") << L << TWishes{Port(P(1, 2, 4), 10)} << none << QStringList{}
                                                    << QStringList{member(u"1/2/4"_s, 1)} << TPortKeys{};
        // A member is refused only when its wish really differs. The order of the tagged VLANs is
        // no such difference: 1/1/21 gets a change record for it, but neither an error nor a line.
        QTest::newRow("LAG members as read, same VLANs in another order")
            << L << TWishes{Named(PortT(P(1, 1, 21), 1, {20, 10}), u"Core A"_s), PortT(P(1, 2, 3), 0, {})} << none
            << QStringList{} << ok << TPortKeys{P(1, 1, 21)};
        QTest::newRow("the LAG itself plans as before")
            << L << TWishes{Named(PortT(Lag(1), 0, {10}), u"Uplink"_s)} << none
            << QStringList{u"vlan 20"_s, u"no tagged lag 1"_s, u"exit"_s, u"interface lag 1"_s, u"port-name Uplink"_s,
                           u"exit"_s}
            << ok << TPortKeys{Lag(1)};
        // For 1/1/17 the 0 keeps the state set by "no untagged": the port must not slip back into
        // the default VLAN just because no untagged VLAN is wished.
        QTest::newRow("tagged-only and untouched ports as read")
            << L << TWishes{PortT(P(1, 1, 17), 0, {10}), Port(P(1, 1, 1), 0)} << none << QStringList{} << ok << TPortKeys{};
        // Unlike an ordinary port on its way back to the default VLAN, this one needs an explicit
        // "untagged" line. "no untagged" took it out of VLAN 1, and there is no other membership
        // whose removal would bring it back.
        QTest::newRow("tagged-only port back into the default VLAN")
            << L << TWishes{PortT(P(1, 1, 17), 1, {10})} << none
            << QStringList{u"vlan 1"_s, u"untagged ethe 1/1/17"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 17)};
        QTest::newRow("tagged-only port into the default VLAN and a new name")
            << L << TWishes{Named(Port(P(1, 1, 17), 1), u"AP 17"_s)} << none
            << QStringList{u"vlan 1"_s, u"untagged ethe 1/1/17"_s, u"exit"_s, u"interface ethernet 1/1/17"_s,
                           u"port-name AP 17"_s, u"exit"_s}
            << ok << TPortKeys{P(1, 1, 17)};
        QTest::newRow("tagged-only port gets an untagged VLAN")
            << L << TWishes{PortT(P(1, 1, 17), 20, {10})} << none
            << QStringList{u"vlan 20"_s, u"untagged ethe 1/1/17"_s, u"exit"_s} << ok << TPortKeys{P(1, 1, 17)};
        // The two locked ports are reported in the order of the wishes, then the missing VLAN.
        // Ports 1/1/1 and 1/1/2 stay in the list of changes, yet one error is enough to hold back
        // every line, including the valid move of 1/1/1.
        QTest::newRow("refusals each once, the others planned and listed")
            << L
            << TWishes{Port(P(1, 1, 1), 20), Port(P(1, 1, 5), 1), Named(Port(P(2, 1, 21), 0), u"x"_s), PortT(P(1, 1, 2), 0, {77})}
            << none << QStringList{}
            << QStringList{dualMode, member(u"2/1/21"_s, 3),
                           u"VLAN(s) existieren nicht: 77 - bitte in der VLAN-Verwaltung anlegen"_s}
            << TPortKeys{P(1, 1, 1), P(1, 1, 2)};
    }
    // The fetches inside plan() read the row of the test that is running, so here they get the
    // rows of lockedPorts_data.
    void lockedPorts() { plan(); }

    // The refusal of a dual-mode port names the VLAN of its dual-mode line, also where no VLAN
    // block lists the port there (the reader then still counts it in the default VLAN).
    void dualModeRefusalNamesItsVlan()
    {
        const TSwitchState state = Parse(u"vlan 1 name DEFAULT-VLAN by port\n!\nvlan 20 by port\n tagged ethe 1/1/9 \n!\n"
                                         u"interface ethernet 1/1/9\n port-name AP-Flur\n dual-mode  415\n!\n"_s);
        // Pins down what the reader reports. With 1 as the untagged VLAN read and 20 as the one
        // wished, the 415 in the message can only come from the dual-mode line.
        QCOMPARE(state.UntaggedOf(P(1, 1, 9)), 1);
        QStringList commands, errors;
        PlanChanges(state, {Port(P(1, 1, 9), 20)}, {}, commands, errors);
        QCOMPARE(errors, QStringList{u"1/1/9: Port im Dual-Mode (untagged VLAN 415) – VLAN-Änderungen an diesem Port "
                                     u"können nicht geplant werden"_s});
        QCOMPARE(commands, QStringList());
    }

    // Older firmware's LAG rows: lines for every member port, or a refusal.
    void olderLags_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<TWishes>("wishes");
        QTest::addColumn<TSpecs>("specs");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<TPortKeys>("changed");
        const QString O = OlderLagConfig();
        const TSpecs none;
        const QStringList ok;
        // The wish names the LAG, but the lines name its members 1/1/21 and 2/1/21, because VLAN
        // blocks of this firmware list ports. VLANs 10 and 20 are on both the old and the new
        // list, so only VLAN 99 is touched.
        QTest::newRow("management VLAN taken off the LAG")
            << O << TWishes{PortT(Lag(3), 0, {10, 20})} << none
            << QStringList{u"vlan 99"_s, u"no tagged ethe 1/1/21 ethe 2/1/21"_s, u"exit"_s} << ok << TPortKeys{Lag(3)};
        QTest::newRow("untagged VLAN moved, a tagged one added")
            << O << TWishes{PortT(Lag(5), 30, {10, 99})} << none
            << QStringList{u"vlan 20"_s, u"no untagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s, u"vlan 30"_s,
                           u"untagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s, u"vlan 99"_s,
                           u"tagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s}
            << ok << TPortKeys{Lag(5)};
        // One member is wished before its LAG and one after it, so the order of the list must not
        // matter. Both ask for what the LAG asks for; they are absorbed and add neither lines nor
        // change records.
        QTest::newRow("members wished as their LAG add no lines")
            << O << TWishes{PortT(P(1, 1, 11), 30, {10, 99}), PortT(Lag(5), 30, {10, 99}), PortT(P(2, 1, 11), 30, {10, 99})}
            << none
            << QStringList{u"vlan 20"_s, u"no untagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s, u"vlan 30"_s,
                           u"untagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s, u"vlan 99"_s,
                           u"tagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s}
            << ok << TPortKeys{Lag(5)};
        // The LAG is to have 30 untagged and 10 tagged, but this member asks for 20 and no tagged
        // VLAN. Following both wishes would split the LAG, so the member is refused while the LAG
        // stays listed as a change.
        QTest::newRow("a member wished apart from its LAG")
            << O << TWishes{PortT(Lag(5), 30, {10}), PortT(P(2, 1, 11), 20, {})} << none << QStringList{}
            << QStringList{u"2/1/11: Port ist Mitglied von lag5 – VLANs und Name gehören zur LAG und können nicht am "
                           u"einzelnen Port geändert werden"_s}
            << TPortKeys{Lag(5)};
        QTest::newRow("back to the default VLAN")
            << O << TWishes{Port(Lag(5), 1)} << none
            << QStringList{u"vlan 20"_s, u"no untagged ethe 1/1/11 ethe 2/1/11"_s, u"exit"_s} << ok << TPortKeys{Lag(5)};
        QTest::newRow("LAG as read") << O << TWishes{PortT(Lag(3), 1, {10, 20, 99}), PortT(Lag(5), 20, {10})} << none
                                     << QStringList{} << ok << TPortKeys{};
        // Port 1/1/13 is tagged in VLAN 10 and 1/1/14 is not, so there is no single old state to
        // plan from. A removal line for both would hit a port that is no member, and the switch
        // rules refuse that.
        QTest::newRow("members disagree")
            << O << TWishes{PortT(Lag(6), 0, {})} << none << QStringList{}
            << QStringList{u"Die Ports des LAG lag6 (1/1/13-14) liegen in verschiedenen VLANs – bitte zuerst angleichen"_s}
            << TPortKeys{};
        QTest::newRow("dual mode on the primary")
            << O << TWishes{PortT(Lag(7), 10, {20})} << none << QStringList{}
            << QStringList{u"lag7: Port im Dual-Mode (untagged VLAN 20) – VLAN-Änderungen an diesem Port können nicht "
                           u"geplant werden"_s}
            << TPortKeys{};
        // The port shares the dual mode of the primary, but its LAG membership is the reason
        // given. The user is sent to the LAG, where the refusal then names the dual mode.
        QTest::newRow("secondary member in the primary's dual mode")
            << O << TWishes{Port(P(2, 1, 15), 10)} << none << QStringList{}
            << QStringList{u"2/1/15: Port ist Mitglied von lag7 – VLANs und Name gehören zur LAG und können nicht am "
                           u"einzelnen Port geändert werden"_s}
            << TPortKeys{};
        QTest::newRow("name of an older LAG")
            << O << TWishes{Named(Port(Lag(3), 0), u"Core"_s)} << none << QStringList{}
            << QStringList{u"lag3: Die Portnamen eines LAG älterer Firmware stehen im LAG-Block – der Name kann hier "
                           u"nicht geändert werden"_s}
            << TPortKeys{};
        QTest::newRow("the refused LAG leaves the others planned")
            << O << TWishes{PortT(Lag(6), 0, {}), PortT(Lag(3), 0, {10, 20, 30})} << none << QStringList{}
            << QStringList{u"Die Ports des LAG lag6 (1/1/13-14) liegen in verschiedenen VLANs – bitte zuerst angleichen"_s}
            << TPortKeys{Lag(3)};
        // Deleting VLAN 99 ends the membership of both member ports, so no "no tagged" lines are
        // written for them. The wish has to leave 99 out, or the plan would be refused for using a
        // deleted VLAN.
        QTest::newRow("deleting a VLAN the LAG carries")
            << O << TWishes{PortT(Lag(3), 0, {10, 20})} << TSpecs{Delete(99)} << QStringList{u"no vlan 99"_s} << ok
            << TPortKeys{Lag(3)};
    }
    void olderLags() { plan(); }

    // Wishes that leave the locked ports alone plan byte for byte as they did before the
    // reader knew LAG blocks, dual mode and "no untagged"; the locked ports' wishes as read
    // add nothing.
    void lockedFormsLeaveOtherPortsAlone_data()
    {
        QTest::addColumn<TWishes>("wishes");
        QTest::addColumn<TSpecs>("specs");
        QTest::newRow("moves and names")
            << TWishes{Port(P(1, 1, 1), 20), PortT(P(1, 1, 2), 1, {10, 20}), Named(Port(P(1, 1, 3), 0), u"Drucker"_s)}
            << TSpecs{};
        // LockedConfig has no VLAN 30, so the first spec creates it and port 1/1/9 can enter it in
        // the same plan. The second spec renames VLAN 10, which does exist.
        QTest::newRow("new and renamed VLANs") << TWishes{PortT(P(1, 1, 9), 30, {10})}
                                               << TSpecs{Create(30, u"Neu A"_s), TVlanSpec{10, u"Clients 2"_s, false}};
        QTest::newRow("LAG itself") << TWishes{PortT(Lag(1), 10, {20})} << TSpecs{};
    }
    void lockedFormsLeaveOtherPortsAlone()
    {
        QFETCH(TWishes, wishes);
        QFETCH(TSpecs, specs);
        QStringList before, beforeErrors;
        PlanChanges(Parse(WithoutLockedForms(LockedConfig)), wishes, specs, before, beforeErrors);
        QCOMPARE(beforeErrors, QStringList());
        // Two empty lists would also be equal, so the reference plan must contain lines for the
        // comparison below to mean anything.
        QVERIFY(!before.isEmpty());

        const TSwitchState state = Parse(LockedConfig);
        // Makes sure that the reader really recorded the three locked forms. Otherwise both plans
        // would start from much the same state, and their being equal would show nothing.
        QVERIFY(!state.LagOfPort.isEmpty() && !state.DualMode.isEmpty() && !state.NoUntagged.IsEmpty());
        QStringList now, nowErrors;
        PlanChanges(state, wishes, specs, now, nowErrors);
        QCOMPARE(nowErrors, QStringList());
        QCOMPARE(now, before);

        // The window wishes every port: the locked ones as read.
        TWishes all = wishes;
        // One port in dual mode, two members of the older LAG, two of the newer one and the
        // tagged-only port. Their wishes are built from the state itself, so each asks for exactly
        // what is there and must cause neither a refusal nor a line.
        for (TPortKey p : {P(1, 1, 5), P(1, 1, 21), P(2, 1, 21), P(1, 2, 3), P(1, 2, 4), P(1, 1, 17)}) {
            const int untagged = state.UntaggedOf(p);
            all.append(Named(PortT(p, untagged, state.TaggedOf(p)), state.PortName(p)));
        }
        QStringList withAll, withAllErrors;
        PlanChanges(state, all, specs, withAll, withAllErrors);
        QCOMPARE(withAllErrors, QStringList());
        QCOMPARE(withAll, before);
    }

    // Runs as a test with its own table and also as the body of lockedPorts and olderLags. A
    // change to the checks here therefore changes what those two tests prove.
    void plan()
    {
        QFETCH(QString, config);
        QFETCH(TWishes, wishes);
        QFETCH(TSpecs, specs);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, errors);
        QFETCH(TPortKeys, changed);

        const TSwitchState state = Parse(config);
        const TSwitchState before = state;
        QStringList gotCommands{u"stale line"_s};
        QStringList gotErrors;
        const TPortChanges changes = PlanChanges(state, wishes, specs, gotCommands, gotErrors);

        QCOMPARE(gotErrors, errors);
        QCOMPARE(gotCommands, commands);
        QCOMPARE(ChangedPorts(changes), changed);
        // The caller goes on using the state it passed in, so planning must leave it untouched;
        // the lines take effect only when they are applied.
        QCOMPARE(state, before);
        QVERIFY(!HasLineBreakOrControl(gotCommands));
        // A refused plan has no lines to apply, and planning it again would only bring the same
        // errors.
        if (!errors.isEmpty())
            return;

        // The lines do on the switch what was wished: planning again leaves nothing.
        TSwitchState applied = state;
        // Changes the copy line by line and returns an empty text when the lines are accepted,
        // otherwise the reason for the refusal. A line the switch would not take thus fails here,
        // even if it is the expected one.
        const QString refused = KelmarTest::ApplySwitchLines(applied, gotCommands);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QStringList again, againErrors;
        // Only the errors and commands of the second plan are checked. Change records may remain:
        // a wish with the tagged VLANs in another order still counts as a change but has no line.
        PlanChanges(applied, wishes, specs, again, againErrors);
        QCOMPARE(againErrors, QStringList());
        QCOMPARE(again, QStringList());
    }

    void changeRecords()
    {
        const TSwitchState state = Parse(BaseConfig);
        QStringList commands, errors;
        const TPortChanges changes = PlanChanges(
            state,
            {Port(P(1, 2, 1), 10), PortT(Lag(1), 0, {20, 10}), Named(PortT(P(1, 1, 1), 1, {30}), u"Neu \"A\""_s),
             Named(Port(P(1, 1, 4), 0), u"Server"_s)},
            {}, commands, errors);
        QCOMPARE(errors, QStringList());
        // Port 1/2/1 becomes untagged in 10 and so loses it from the tagged list, {10, 20} to
        // {20}. The LAG's new list keeps the order of the wish. The new name is recorded as the
        // switch will hold it, Neu A without the quotes.
        const TPortChanges expected{
            TPortChange{P(1, 2, 1), 1, 10, {10, 20}, {20}, {}, {}, false},
            TPortChange{Lag(1), 1, 1, {10, 20}, {20, 10}, u"Core"_s, u"Core"_s, false},
            TPortChange{P(1, 1, 1), 10, 1, {}, {30}, u"Drucker"_s, u"Neu A"_s, true},
            TPortChange{P(1, 1, 4), 20, 20, {}, {}, {}, u"Server"_s, true},
        };
        QCOMPARE(changes, expected);
    }

    // The two output lists are handled differently: errors are added behind those already there,
    // so a caller can collect them over several steps, while commands are emptied. The move of
    // 1/1/4 is still reported as a change although the deletion is refused.
    void errorsAreAppendedNotCleared()
    {
        const TSwitchState state = Parse(BaseConfig);
        QStringList commands{u"stale line"_s};
        QStringList errors{u"schon vorher"_s};
        const TPortChanges changes = PlanChanges(state, {Port(P(1, 1, 4), 10)}, {Delete(1)}, commands, errors);
        QCOMPARE(errors, (QStringList{u"schon vorher"_s, u"Das Default-VLAN 1 kann nicht gelöscht werden"_s}));
        QCOMPARE(commands, QStringList());
        QCOMPARE(ChangedPorts(changes), TPortKeys{P(1, 1, 4)});
    }

    // Characters are dropped first, and the need for quotes is judged on what is left: a tab
    // disappears and leads to no quotes, a real blank does. This function drops control characters
    // silently, whereas PlanChanges refuses a name that has one.
    void quoteVlanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("bare") << u"Clients"_s << u"Clients"_s;
        QTest::newRow("blank") << u"Server LAN"_s << u"\"Server LAN\""_s;
        QTest::newRow("quote inside") << u"Vo\"IP"_s << u"VoIP"_s;
        QTest::newRow("already quoted") << u"\"Server LAN\""_s << u"\"Server LAN\""_s;
        QTest::newRow("tab is no blank") << u"a\tb"_s << u"ab"_s;
        QTest::newRow("line break and blank") << u"a\r\nb c"_s << u"\"ab c\""_s;
        QTest::newRow("control character") << u"x\u0001y\u001f"_s << u"xy"_s;
        QTest::newRow("umlaut") << u"Büro"_s << u"Büro"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("quotes only") << u"\"\""_s << u""_s;
    }
    void quoteVlanName()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteVlanName(name), quoted);
    }

    void cliOutputHasError_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << u""_s << false << QStringList{};
        QTest::newRow("prompt only") << u"SW1(config-vlan-10)#"_s << false << QStringList{};
        QTest::newRow("echo and prompt") << u"tagged ethe 1/1/3\r\nSW1(config-vlan-10)#"_s << false << QStringList{};
        QTest::newRow("error dash") << u"Error - invalid input\r\n"_s << true << QStringList{u"Error - invalid input"_s};
        // Only the line with the error is collected, without its leading blanks. The echoed
        // command, the hint after it and the prompt are left out.
        QTest::newRow("invalid input arrow")
            << u"vlan x\r\n  Invalid input -> vlan x\r\nType ? for a list\r\nSW1(config)#"_s << true
            << QStringList{u"Invalid input -> vlan x"_s};
        QTest::newRow("upper case") << u"INVALID INPUT -> X"_s << true << QStringList{u"INVALID INPUT -> X"_s};
        QTest::newRow("incomplete") << u"Incomplete command."_s << true << QStringList{u"Incomplete command."_s};
        QTest::newRow("ambiguous") << u" ambiguous input \n"_s << true << QStringList{u"ambiguous input"_s};
        QTest::newRow("not allowed") << u"Port 1/1/1 is not allowed here"_s << true
                                     << QStringList{u"Port 1/1/1 is not allowed here"_s};
        QTest::newRow("failed and error lines")
            << u"untagged ethe 1/1/1\r\n\tCommand FAILED\r\nok\r\nerror: port in use\r\nSW1#"_s << true
            << QStringList{u"Command FAILED"_s, u"error: port in use"_s};
        // The search is for the text and not for a whole word, so "errors=0" counts as an error.
        // Output of this kind must be expected to stop whoever relies on the result.
        QTest::newRow("word inside another") << u"errors=0"_s << true << QStringList{u"errors=0"_s};
    }
    void cliOutputHasError()
    {
        QFETCH(QString, output);
        QFETCH(bool, error);
        QFETCH(QStringList, lines);
        // The entry put in beforehand must survive, which shows that found lines are appended.
        QStringList got{u"vorher"_s};
        QCOMPARE(CliOutputHasError(output, &got), error);
        QCOMPARE(got, QStringList{u"vorher"_s} + lines);
        // The list is optional; without it the verdict has to be the same.
        QCOMPARE(CliOutputHasError(output), error);
    }

    // The helper that stands in for the switch must refuse what a switch refuses,
    // or the round trip below would prove nothing.
    void switchRules_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("move") << QStringList{u"vlan 20"_s, u"no untagged ethe 1/1/4"_s, u"exit"_s, u"vlan 10"_s,
                                             u"untagged ethe 1/1/4"_s, u"exit"_s} << true;
        // Port 1/1/4 is still untagged in VLAN 20. The helper does not move it silently, so a
        // planner that forgot the removal line would be caught.
        QTest::newRow("untagged in two VLANs")
            << QStringList{u"vlan 10"_s, u"untagged ethe 1/1/4"_s, u"exit"_s} << false;
        QTest::newRow("tagged and untagged") << QStringList{u"vlan 10"_s, u"untagged ethe 1/2/1"_s, u"exit"_s} << false;
        QTest::newRow("remove a non-member") << QStringList{u"vlan 30"_s, u"no tagged ethe 1/2/1"_s, u"exit"_s} << false;
        QTest::newRow("add twice") << QStringList{u"vlan 30"_s, u"tagged ethe 1/2/2"_s, u"exit"_s} << false;
        QTest::newRow("four ranges")
            << QStringList{u"vlan 30"_s, u"tagged ethe 1/1/1 ethe 1/1/3 ethe 1/1/5 ethe 1/1/7"_s, u"exit"_s} << false;
        QTest::newRow("member line outside a VLAN") << QStringList{u"tagged ethe 1/1/5"_s} << false;
        // The final "exit" is missing. The next lines would then be read inside the VLAN block, so
        // a list that ends there is refused.
        QTest::newRow("block left open") << QStringList{u"vlan 30"_s} << false;
        QTest::newRow("delete the default VLAN") << QStringList{u"no vlan 1"_s} << false;
        QTest::newRow("delete a missing VLAN") << QStringList{u"no vlan 99"_s} << false;
        QTest::newRow("unquoted name with blank") << QStringList{u"vlan 40 name a b by port"_s, u"exit"_s} << false;
        QTest::newRow("empty port name") << QStringList{u"interface ethernet 1/1/5"_s, u"port-name "_s, u"exit"_s} << false;
        QTest::newRow("line break") << QStringList{u"interface ethernet 1/1/5"_s, u"port-name a\nb"_s, u"exit"_s} << false;
        QTest::newRow("create, rename, delete")
            << QStringList{u"vlan 40 name \"A B\" by port"_s, u"exit"_s, u"vlan 10 name C"_s, u"exit"_s, u"no vlan 30"_s}
            << true;
    }
    void switchRules()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, accepted);
        // Parsed anew for each row, because ApplySwitchLines changes the state it is given.
        TSwitchState state = Parse(BaseConfig);
        QCOMPARE(KelmarTest::ApplySwitchLines(state, lines).isEmpty(), accepted);
    }

    void switchRulesEffect()
    {
        TSwitchState state = Parse(BaseConfig);
        const QString refused = KelmarTest::ApplySwitchLines(
            state, {u"vlan 40 name \"A B\" by port"_s, u"exit"_s, u"no vlan 10"_s, u"vlan 20"_s,
                    u"no untagged ethe 1/1/4"_s, u"no tagged lag 1"_s, u"exit"_s, u"vlan 40"_s,
                    u"tagged ethe 1/1/4"_s, u"untagged ethe 1/1/1 to 1/1/2 lag 1"_s, u"exit"_s,
                    u"interface lag 1"_s, u"no port-name"_s, u"exit"_s, u"interface ethernet 1/1/5"_s,
                    u"port-name  Raum 5 "_s, u"exit"_s});
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        // Deleting VLAN 10 released 1/1/1 to 1/1/3 and took the tagged LAG out of it. That is why
        // 1/1/1 could then join VLAN 40, while 1/1/3, which no later line names, is left in the
        // default VLAN.
        QCOMPARE(state.VlanIds(), (TVlanIds{1, 20, 30, 40}));
        QCOMPARE(state.VlanName(40), u"A B"_s);
        QCOMPARE(state.UntaggedOf(P(1, 1, 1)), 40);
        QCOMPARE(state.UntaggedOf(P(1, 1, 3)), 1);
        QCOMPARE(state.UntaggedOf(P(1, 1, 4)), 1);
        QCOMPARE(state.TaggedOf(P(1, 1, 4)), TVlanIds{40});
        QCOMPARE(state.TaggedOf(Lag(1)), TVlanIds{});
        QCOMPARE(state.PortName(Lag(1)), u""_s);
        // The line carried blanks on both sides of the name, and they are gone from the stored
        // one. StoredPortName() relies on the same rule.
        QCOMPARE(state.PortName(P(1, 1, 5)), u"Raum 5"_s);
    }

    // Only declared here, because its body uses the case generator that follows the class.
    void roundTrip();
};

namespace {

// One generated problem: the stack as it is and the wishes for its ports and VLANs. roundTrip
// passes the same wishes to the planner twice, first against State and then against the result.
struct TCase {
    TSwitchState State;
    TWishes Desired;
    TSpecs Specs;
};

// A small stack with random VLANs, members and names, and random wishes against it.
// Most wishes are valid; a few contain the mistakes the planner must refuse.
TCase GenerateCase(quint32 seed)
{
    // The seed alone determines the case, so the seed in a failure message is enough to repeat it.
    // An added or removed draw shifts the later ones and so turns each seed into a different case.
    QRandomGenerator rng(seed);
    // The draw is from 0 to 99, so chance(75) holds for 75 of the 100 values.
    const auto chance = [&rng](int percent) { return int(rng.bounded(100)) < percent; };
    // The list must not be empty, as there would be no valid index. One caller checks that first,
    // and the other passes the usable VLANs, which contain at least the default one.
    const auto pick = [&rng](const TVlanIds &from) { return from[int(rng.bounded(int(from.size())))]; };
    static const QStringList names{u"Drucker"_s, u"Server LAN"_s, u"B\u00fcro 2"_s, u"Vo\"IP"_s, u" Rand "_s,
                                   u"\"\""_s, u""_s, u"x"_s, u"G\u00e4ste-WLAN"_s, u"by port"_s, u"  "_s};
    // Names the switch's line editor would act on; the planner refuses every plan with one.
    static const QStringList refused{u"a\tb"_s, u"Zeile\r\nzwei"_s, u"Kamera\u007f\u007fx"_s, u"hilfe?"_s};
    // One name in a hundred comes from the refused list. A single such name makes the planner
    // refuse the entire plan, so a higher share would leave too few plans to apply.
    const auto name = [&] {
        return chance(1) ? refused[int(rng.bounded(int(refused.size())))] : names[int(rng.bounded(int(names.size())))];
    };

    TCase c;
    TSwitchState &s = c.State;
    s.DefaultVlan = chance(75) ? 1 : 4000;
    const int D = s.DefaultVlan;
    if (chance(70))
        s.Vlans[D].Name = u"DEFAULT-VLAN"_s;

    TPortKeys ports;
    for (int unit = 1; unit <= 2; ++unit)
        for (int module = 1; module <= 2; ++module)
            for (int port = 1; port <= 8; ++port)
                ports.append(P(unit, module, port));
    for (int lag = 1; lag <= 3; ++lag)
        ports.append(Lag(lag));

    TVlanIds existing; // other than the default VLAN
    for (int v = 2; v <= 14; ++v)
        if (chance(50)) {
            // Stripped so that the stack holds names as the switch would store them. DEL and "?"
            // survive the stripping, so a name that breaks the rule may already be there before
            // any wish.
            s.Vlans[v].Name = chance(70) ? StrippedName(name()) : QString();
            existing.append(v);
        }

    for (TPortKey port : ports) {
        if (chance(80))
            s.KnownPorts.Include(port);
        int untagged = D;
        if (!existing.isEmpty() && chance(50)) {
            untagged = pick(existing);
            s.Vlans[untagged].Untagged.Include(port);
            s.KnownPorts.Include(port);
        }
        // The VLAN drawn as untagged is skipped, because a port cannot be both in one VLAN.
        // Membership also makes the port known, even if the 80 percent draw above left it out.
        for (int v : existing)
            if (v != untagged && chance(15)) {
                s.Vlans[v].Tagged.Include(port);
                s.KnownPorts.Include(port);
            }
        // Tagging in the default VLAN is only possible for a port that is untagged elsewhere.
        // Touching the entry also creates a block for the default VLAN if it had none.
        if (untagged != D && chance(10))
            s.Vlans[D].Tagged.Include(port);
        if (chance(30))
            s.PortNames.insert(port, StoredPortName(name()));
    }

    // VLAN wishes; "usable" collects the VLANs ports may be put into.
    QSet<int> deleted;
    TVlanIds usable{D};
    // Runs two numbers past the existing range of 2 to 14, so 15 and 16 can only be created. A
    // VLAN picked for deletion is not added to the usable ones, which keeps most wishes valid.
    for (int v = 2; v <= 16; ++v) {
        if (existing.contains(v)) {
            if (chance(10)) {
                c.Specs.append(Delete(v));
                deleted.insert(v);
                continue;
            }
            if (chance(15))
                c.Specs.append(Create(v, name()));
            usable.append(v);
        } else if (chance(25)) {
            c.Specs.append(Create(v, name()));
            usable.append(v);
        }
    }
    if (chance(5))
        c.Specs.append(Create(D, name()));
    if (chance(2))
        c.Specs.append(Delete(D));
    if (chance(2))
        c.Specs.append(Create(chance(50) ? 0 : 4096));
    std::sort(usable.begin(), usable.end());

    TPortKeys candidates = ports;
    // Two ports that the generated stack does not contain, so the planner also meets wishes for
    // ports unknown to the state.
    candidates << P(1, 1, 20) << Lag(7);
    for (TPortKey port : candidates) {
        const int curU = s.UntaggedOf(port);
        const TVlanIds curT = s.TaggedOf(port);
        bool keepsDeleted = deleted.contains(curU);
        for (int v : curT)
            keepsDeleted = keepsDeleted || deleted.contains(v);
        // A port in a VLAN to be deleted nearly always gets a wish, so that moving away is
        // exercised often. The rest are left without one and must fall back by themselves.
        if (!chance(keepsDeleted ? 95 : 40))
            continue;

        TDesiredPort w;
        w.Port = port;
        // A port whose untagged VLAN is deleted has to move in 99 of 100 cases, because staying
        // makes the plan fail. One wish in a hundred that names a VLAN takes 17 to 19, which gives
        // the error for missing VLANs.
        if (deleted.contains(curU) ? chance(99) : chance(60))
            w.Untagged = chance(1) ? 17 + int(rng.bounded(3)) : pick(usable); // 17..19 never exist
        const int newU = w.Untagged >= 1 ? w.Untagged : curU;
        bool taggedDeleted = false;
        for (int v : curT)
            taggedDeleted = taggedDeleted || deleted.contains(v);
        if (taggedDeleted ? chance(99) : chance(50)) {
            w.SetTagged = true;
            for (int v : usable)
                if ((v != newU || chance(3)) && chance(25))
                    w.Tagged.append(v);
        }
        if (chance(30)) {
            w.SetName = true;
            w.Name = name();
        }
        c.Desired.append(w);
    }
    return c;
}

} // namespace

// Many generated stacks and wishes: the written lines, applied by the switch's rules,
// must leave nothing to plan and must give every port and VLAN what was wished.
void TestPlanner::roundTrip()
{
    constexpr quint32 FirstSeed = 20240611;
    constexpr int Cases = 600;
    int planned = 0, refusedPlans = 0;
    QHash<QString, int> kinds;

    for (int i = 0; i < Cases; ++i) {
        const quint32 seed = FirstSeed + quint32(i);
        const TCase c = GenerateCase(seed);
        const QString where = u"seed %1"_s.arg(seed);
        const TSwitchState before = c.State;

        QStringList commands, errors;
        const TPortChanges changes = PlanChanges(c.State, c.Desired, c.Specs, commands, errors);
        QVERIFY2(c.State == before, qPrintable(where));
        QVERIFY2(!HasLineBreakOrControl(commands), qPrintable(where));
        // For a refused plan the only demand is that it holds no command. Whether each refusal is
        // right is left to the tables above.
        if (!errors.isEmpty()) {
            QVERIFY2(commands.isEmpty(), qPrintable(where));
            ++refusedPlans;
            continue;
        }
        ++planned;
        // Counts lines by their first word, or by the first two after a "no": "no tagged ethe
        // 1/1/1" counts as "no tagged". The check at the end uses these counts.
        for (const QString &line : std::as_const(commands))
            ++kinds[line.section(u' ', 0, 0) == u"no"_s ? line.section(u' ', 0, 1) : line.section(u' ', 0, 0)];

        TSwitchState applied = c.State;
        const QString refused = KelmarTest::ApplySwitchLines(applied, commands);
        QVERIFY2(refused.isEmpty(), qPrintable(where + u": "_s + refused));

        QStringList again, againErrors;
        PlanChanges(applied, c.Desired, c.Specs, again, againErrors);
        QVERIFY2(againErrors.isEmpty(), qPrintable(where + u": "_s + againErrors.join(u'|')));
        QVERIFY2(again.isEmpty(), qPrintable(where + u": "_s + again.join(u'|')));

        // VLANs as wished.
        const int D = c.State.DefaultVlan;
        QSet<int> deleted;
        for (const TVlanSpec &spec : c.Specs) {
            if (spec.Delete) {
                deleted.insert(spec.Vid);
                QVERIFY2(!applied.Vlans.contains(spec.Vid), qPrintable(where));
            } else if (const QString wanted = StrippedName(spec.Name); !wanted.isEmpty()) {
                // For an existing VLAN without a wished name nothing is checked here, and the
                // default VLAN needs no block. Only a new VLAN without a name is checked for its
                // mere existence.
                QVERIFY2(applied.VlanName(spec.Vid) == wanted, qPrintable(where));
            } else if (!c.State.Vlans.contains(spec.Vid) && spec.Vid != D) {
                QVERIFY2(applied.Vlans.contains(spec.Vid), qPrintable(where));
            }
        }

        // Wished ports as wished, every other port as before except for deleted VLANs.
        QHash<TPortKey, TDesiredPort> wishOf;
        for (const TDesiredPort &w : c.Desired)
            wishOf.insert(w.Port, w);
        // Wished ports are added because 1/1/20 and lag 7 may be missing from the known ones.
        TKeySet ports = c.State.KnownPorts;
        for (const TDesiredPort &w : c.Desired)
            ports.Include(w.Port);
        for (TPortKey port : ports) {
            const int oldU = c.State.UntaggedOf(port);
            const TVlanIds oldT = c.State.TaggedOf(port);
            // The expectation is built from the old state and the wish alone, not from the
            // commands, so a mistake in the planner cannot hide in it. A port in a deleted VLAN is
            // expected in the default one.
            int wantU = deleted.contains(oldU) ? D : oldU;
            TVlanIds wantT;
            for (int v : oldT)
                if (!deleted.contains(v))
                    wantT.append(v);
            QString wantName = c.State.PortName(port);
            if (const auto it = wishOf.constFind(port); it != wishOf.cend()) {
                if (it->Untagged >= 1)
                    wantU = it->Untagged;
                if (it->SetTagged)
                    wantT = SortedVlans(it->Tagged);
                // Matters for a wish without a tagged list: a port tagged in 10 and 20 that
                // becomes untagged in 10 is expected to keep only 20.
                wantT.removeAll(wantU);
                if (it->SetName)
                    wantName = StoredPortName(it->Name);
            }
            const QString at = where + u" port "_s + PortToStr(port);
            QVERIFY2(applied.UntaggedOf(port) == wantU, qPrintable(at));
            QVERIFY2(applied.TaggedOf(port) == wantT, qPrintable(at));
            QVERIFY2(applied.PortName(port) == wantName, qPrintable(at));
        }

        // The listed changes describe the result, in the order of the wishes.
        qsizetype next = 0;
        for (const TPortChange &change : changes) {
            // The index only moves forward. A change that is out of the order of the wishes, or
            // has no wish, runs it to the end of the list and fails the next check.
            while (next < c.Desired.size() && c.Desired[next].Port != change.Port)
                ++next;
            QVERIFY2(next < c.Desired.size(), qPrintable(where));
            QVERIFY2(applied.UntaggedOf(change.Port) == change.NewUntagged, qPrintable(where));
            QVERIFY2(applied.TaggedOf(change.Port) == SortedVlans(change.NewTagged), qPrintable(where));
            QVERIFY2(applied.PortName(change.Port) == change.NewName, qPrintable(where));
            QVERIFY2(change.OldUntagged == c.State.UntaggedOf(change.Port), qPrintable(where));
            QVERIFY2(change.OldTagged == c.State.TaggedOf(change.Port), qPrintable(where));
        }
    }

    // The generator must reach every kind of line and both outcomes, or the check is weak.
    qInfo("round trip: %d plans applied, %d refused", planned, refusedPlans);
    // With 600 cases at least 400 must be planned and at least 12 refused. If the chances in the
    // generator are changed, these two bounds show whether the mix still holds.
    QVERIFY(planned >= Cases * 2 / 3);
    QVERIFY(refusedPlans >= Cases / 50);
    for (const QString &kind : {u"vlan"_s, u"no vlan"_s, u"exit"_s, u"tagged"_s, u"untagged"_s, u"no tagged"_s,
                               u"no untagged"_s, u"interface"_s, u"port-name"_s, u"no port-name"_s})
        QVERIFY2(kinds.value(kind) > 0, qPrintable(kind));
}

TALMERO_TEST(TestPlanner)
#include "tst_planner.moc"
