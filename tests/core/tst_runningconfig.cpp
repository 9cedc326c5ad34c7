// Reading a running configuration into a switch state.
#include "core/errors.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Packs unit, module and port into one decimal number, so P(2, 1, 10) is 2001010. The LL factors
// make the multiplications run in 64 bits. The packing stays unambiguous only while module and
// port are below 1000, and it has to agree with the keys the parser builds, since the tests
// compare keys directly.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
// LAGs share the key type with ports and are set apart by an offset. The sorted lists expected
// below put LAG keys after the port keys.
constexpr TPortKey Lag(int n) { return LagKeyBase + n; }

// Goes through ReadTextFile, so decoding the file is tested along with parsing it.
// TALMERO_TEST_DATA must be a string literal, because it is joined with "/" by the preprocessor.
// The caller owns the returned state.
std::unique_ptr<TSwitchState> Fixture(const char *name)
{
    return ParseRunningConfig(ReadTextFile(QStringLiteral(TALMERO_TEST_DATA "/") + QString::fromUtf8(name)));
}
} // namespace

// Each slot parses a fixture or an inline text into a switch state of its own and checks what the
// state reports, so no slot depends on another having run. Qt Test calls a slot ending in _data
// first and then runs the slot of the same base name once per row. The QFETCH names and types must
// match the columns added there. memberPorts and unquote test their helper functions directly,
// without a configuration around them.
class TestRunningConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realisticStack()
    {
        const auto s = Fixture("stack-running-config.txt");
        QCOMPARE(s->DefaultVlan, 1);
        // The list is in ascending order and holds the default VLAN beside the numbered ones.
        QCOMPARE(s->VlanIds(), (TVlanIds{1, 10, 20, 30, 40, 100}));
        QCOMPARE(s->VlanName(1), u"DEFAULT-VLAN"_s);
        QCOMPARE(s->VlanName(20), u"Server LAN"_s);
        QCOMPARE(s->VlanName(30), u""_s);
        QCOMPARE(s->VlanName(40), u"Büro"_s);
        QCOMPARE(s->VlanName(100), u"MGMT - Network Management"_s);
        // VLAN 999 does not exist, yet the answer equals that for the unnamed VLAN 30. VlanName
        // therefore cannot tell a missing VLAN from one without a name.
        QCOMPARE(s->VlanName(999), u""_s);

        QCOMPARE(s->UnitModels, (QMap<int, QString>{{1, u"ICX7450-48P"_s}, {2, u"ICX7150-24P"_s}}));

        QCOMPARE(s->UntaggedMembers(10), (TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(2, 1, 10)}));
        QCOMPARE(s->UntaggedOf(P(1, 1, 5)), 20);
        // This port is tagged in 10, 20 and 30 and has no untagged VLAN of its own, so it falls
        // back to the default VLAN.
        QCOMPARE(s->UntaggedOf(P(1, 2, 3)), 1);
        QCOMPARE(s->TaggedOf(P(1, 2, 3)), (TVlanIds{10, 20, 30}));
        // Members come back sorted by key, with ports and LAGs in one list.
        QCOMPARE(s->TaggedMembers(20), (TPortKeys{P(1, 2, 3), P(1, 2, 4), Lag(1), Lag(2)}));
        QCOMPARE(s->TaggedOf(Lag(2)), (TVlanIds{20, 100}));
        // "no untagged" lines and nested blocks are not members.
        QVERIFY(!s->KnownPorts.Has(P(1, 1, 6)));

        QCOMPARE(s->PortName(P(1, 1, 1)), u"Drucker EG"_s);
        QCOMPARE(s->PortName(P(1, 1, 5)), u"Server-01"_s);
        QCOMPARE(s->PortName(P(1, 2, 3)), u"trunk to core"_s);
        QCOMPARE(s->PortName(Lag(2)), u"Storage Bond"_s);
        QCOMPARE(s->PortName(P(1, 2, 1)), u"Core-Uplink"_s); // named in its LAG block
        QCOMPARE(s->PortNames.size(), 6); // the management port does not count

        // Default VLAN members: every known port without another untagged VLAN.
        const TPortKeys defaults = s->UntaggedMembers(1);
        QVERIFY(defaults.contains(P(1, 2, 3)));
        QVERIFY(defaults.contains(Lag(1)));
        QVERIFY(!defaults.contains(P(1, 1, 1)));
        // AllPorts must neither lose nor repeat a port of the KnownPorts set.
        QCOMPARE(s->AllPorts().size(), s->KnownPorts.Count());
    }

    void windows1252Fixture()
    {
        const auto s = Fixture("cp1252-running-config.txt");
        QCOMPARE(s->VlanName(50), u"Küche"_s);
        // The euro sign is byte 0x80 in Windows-1252 but a control character in Latin-1, so this
        // name would come out wrong if the file were decoded as Latin-1.
        QCOMPARE(s->PortName(P(1, 1, 7)), u"Größe € Kasse"_s);
    }

    void emptyText()
    {
        const auto s = ParseRunningConfig(QString());
        QCOMPARE(s->DefaultVlan, 1);
        QVERIFY(s->Vlans.isEmpty());
        QVERIFY(s->AllPorts().isEmpty());
        // Vlans is empty here, so the default VLAN is added by VlanIds itself and not by a parsed
        // block.
        QCOMPARE(s->VlanIds(), TVlanIds{1});
        // A port the state has never heard of also gets the default VLAN rather than an error or
        // 0.
        QCOMPARE(s->UntaggedOf(P(1, 1, 1)), 1);
    }

    void defaultVlanId()
    {
        const auto s = ParseRunningConfig(u"default-vlan-id 4000\nvlan 10 by port\n untagged ethe 1/1/1\n"
                                          u"!\ninterface ethernet 1/1/2\n port-name x\n"_s);
        // No block defines VLAN 4000, and it still appears, in its sorted place after 10. VLAN 1
        // is gone, because the default has moved.
        QCOMPARE(s->VlanIds(), (TVlanIds{10, 4000}));
        QCOMPARE(s->UntaggedOf(P(1, 1, 2)), 4000);
        QCOMPARE(s->UntaggedOf(P(1, 1, 1)), 10);
        // Port 1/1/2 is known only from its interface stanza, which is enough to count it as a
        // member of the default VLAN.
        QCOMPARE(s->UntaggedMembers(4000), TPortKeys{P(1, 1, 2)});
    }

    void defaultVlanUntaggedSetIsIgnored()
    {
        // A port listed untagged in the default VLAN and in VLAN 10 reports VLAN 10.
        const auto s = ParseRunningConfig(u"vlan 1 name DEFAULT-VLAN by port\n untagged ethe 1/1/1\n"
                                          u"vlan 10 by port\n untagged ethe 1/1/1\n"_s);
        // If the first VLAN holding the port decided, the answer would be 1, as that VLAN is both
        // lower and earlier in the text. The default VLAN must be no more than the fallback.
        QCOMPARE(s->UntaggedOf(P(1, 1, 1)), 10);
    }

    // Each row gives one VLAN block or a pair, the VLAN to look at, and the name and untagged
    // ports its entry must hold. An empty port list means that the lines after the header must not
    // have been taken as members.
    void blockRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("vid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<TPortKeys>("untagged");
        QTest::newRow("quoted name with blanks") << u"vlan 30 name \"Server LAN\" by port"_s << 30 << u"Server LAN"_s << TPortKeys{};
        // Inside a quoted name two quotes stand for one, so the doubled quotes around B come out
        // single and the outer pair disappears.
        QTest::newRow("doubled quote inside") << u"vlan 31 name \"A \"\"B\"\" C\" by port"_s << 31 << u"A \"B\" C"_s << TPortKeys{};
        QTest::newRow("no by port") << u"vlan 32 name Bare"_s << 32 << u"Bare"_s << TPortKeys{};
        // Keywords match in either case, while the name keeps its own spelling: Foo stays Foo.
        QTest::newRow("upper case, trailing blanks") << u"VLAN 33 NAME Foo BY PORT   \n UNTAGGED ETHE 1/1/9"_s << 33 << u"Foo"_s << TPortKeys{P(1, 1, 9)};
        // The second header has no name and must not clear the first one. Both blocks feed the
        // same VLAN entry.
        QTest::newRow("later block keeps name") << u"vlan 34 name First by port\n!\nvlan 34 by port\n untagged ethe 1/1/2"_s
                                                << 34 << u"First"_s << TPortKeys{P(1, 1, 2)};
        // Only a leading blank marks a line as part of the block. The tab line closes VLAN 35, so
        // the properly indented line after it no longer has a block to belong to and 1/1/4 is lost
        // as well.
        QTest::newRow("tab starts a top-level line") << u"vlan 35 by port\n\tuntagged ethe 1/1/3\n untagged ethe 1/1/4"_s
                                                     << 35 << u""_s << TPortKeys{};
        QTest::newRow("crlf line ends") << u"vlan 36 name Crlf by port\r\n untagged ethe 1/1/5 to 1/1/6 \r\n"_s
                                        << 36 << u"Crlf"_s << TPortKeys{P(1, 1, 5), P(1, 1, 6)};
        // A top-level line ends the block even without a "!" in between, so 1/1/7 must not end up
        // in VLAN 37.
        QTest::newRow("hostname ends block") << u"vlan 37 by port\nhostname x\n untagged ethe 1/1/7"_s << 37 << u""_s << TPortKeys{};
        // The name and " by port" are told apart from the end of the line, whatever stands between.
        QTest::newRow("name padded with blanks")
            << u"vlan 38 name \"A"_s + QString(400000, u' ') + u"B\" by port\n untagged ethe 1/1/8"_s << 38
            << u"A"_s + QString(400000, u' ') + u"B"_s << TPortKeys{P(1, 1, 8)};
        // The blanks before, within and after "by port" all belong to the suffix, which leaves
        // just "Lang".
        QTest::newRow("blanks before by port") << u"vlan 39 name Lang"_s + QString(300000, u' ') + u"by   port  "_s << 39
                                               << u"Lang"_s << TPortKeys{};
        // Nothing would be left as a name if "by port" were cut off here, so the words are the
        // name themselves.
        QTest::newRow("name by port") << u"vlan 40 name by port"_s << 40 << u"by port"_s << TPortKeys{};
        // Only the separate words at the end are the suffix. The "port" that closes "export" has
        // to stay.
        QTest::newRow("name ending in port") << u"vlan 41 name export by port"_s << 41 << u"export"_s << TPortKeys{};
    }
    void blockRules()
    {
        QFETCH(QString, text);
        QFETCH(int, vid);
        QFETCH(QString, name);
        QFETCH(TPortKeys, untagged);
        const auto s = ParseRunningConfig(text);
        // VlanName returns an empty text for an unknown VLAN, so without this check the rows
        // expecting no name and no ports could pass although the block was never read.
        QVERIFY(s->Vlans.contains(vid));
        QCOMPARE(s->VlanName(vid), name);
        QCOMPARE(s->Vlans[vid].Untagged.Sorted(), untagged);
    }

    void interfaces()
    {
        // Covers stanzas that must leave no trace next to ones that do: an unreadable port, a ve
        // and a module other than 1. The range stanza gives its name to both 1/1/8 and 1/1/9.
        const auto s = ParseRunningConfig(u"interface ethernet 1/1/x\n port-name lost\n"
                                          u"interface lag 3\n port-name Uplink\n"
                                          u"interface ethernet 1/1/8 to 1/1/9\n port-name both\n"
                                          u"interface ve 5\n port-name nope\n"
                                          u"stack unit 1\n  module 2 icx7150-2-copper\n"
                                          u"stack unit 3\n  module 1 icx7150-48p-4x-poe\n"_s);
        // Comparing the whole hash also proves that "lost" and "nope" were not stored under some
        // other key.
        QCOMPARE(s->PortNames,
                 (QHash<TPortKey, QString>{{Lag(3), u"Uplink"_s}, {P(1, 1, 8), u"both"_s}, {P(1, 1, 9), u"both"_s}}));
        QCOMPARE(s->KnownPorts, (TKeySet{Lag(3), P(1, 1, 8), P(1, 1, 9)}));
        // Unit 1 is listed with an empty model, because its only module line is for module 2 and
        // the model is taken from module 1.
        QCOMPARE(s->UnitModels, (QMap<int, QString>{{1, u""_s}, {3, u"ICX7150-48P"_s}}));
    }

    void memberPorts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TPortKeys>("keys");
        // Expands to seven keys: four from the first range, one single port and two LAGs. "to"
        // works for LAG numbers as it does for ports.
        QTest::newRow("example") << u"ethe 1/1/1 to 1/1/4 ethe 1/1/10 lag 1 to 2"_s
                                 << TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 10), Lag(1), Lag(2)};
        // The result follows the text and is not sorted, so unit 2 stays in front. The unknown
        // word "foo" is passed over, and ethernet, eth and ethe mean the same.
        QTest::newRow("order kept, other words skipped") << u"ethernet 2/1/3 foo eth 1/1/1 TO 1/1/2 lag 7"_s
                                                         << TPortKeys{P(2, 1, 3), P(1, 1, 1), P(1, 1, 2), Lag(7)};
        // A keyword or "to" at the end with nothing after it is dropped without an error, and the
        // ports read before it are kept.
        QTest::newRow("dangling keyword") << u"ethe 1/1/1 ethe"_s << TPortKeys{P(1, 1, 1)};
        QTest::newRow("to without end") << u"ethe 1/1/1 to"_s << TPortKeys{P(1, 1, 1)};
    }
    void memberPorts()
    {
        QFETCH(QString, text);
        QFETCH(TPortKeys, keys);
        QCOMPARE(ParseMemberPorts(text), keys);
    }

    // The messages are compared in full, so rewording one in the parser means changing its row
    // here.
    void rejectedConfigurations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad member port") << u"vlan 10 by port\n untagged ethe 1/1/0\n"_s << u"Ungültiger Port: \"1/1/0\""_s;
        // Crossing modules in a VLAN's member list is an error. The same kind of range in an
        // interface stanza is merely ignored, as a row of dualModeAndNoUntagged shows.
        QTest::newRow("range across modules") << u"vlan 10 by port\n tagged ethe 1/1/1 to 1/2/4\n"_s
                                              << u"Bereich \"ethe 1/1/1 to 1/2/4\" muss innerhalb derselben Unit/Modul liegen"_s;
        // The message names the end of the range alone, so the bound is judged as a LAG number in
        // its own right.
        QTest::newRow("huge lag number") << u"vlan 10 by port\n tagged lag 1 to 2000000000\n"_s
                                         << u"Ungültiger Port: \"lag 2000000000\""_s;
        // 99999999999 does not fit into a 32-bit int, whose largest value is 2147483647. It must
        // be reported, not wrapped to some other VLAN number.
        QTest::newRow("vlan number overflow") << u"vlan 99999999999 by port\n"_s
                                              << u"\"99999999999\" ist kein gültiger Integerwert"_s;
        QTest::newRow("unit number overflow") << u"stack unit 99999999999\n"_s
                                              << u"\"99999999999\" ist kein gültiger Integerwert"_s;
    }
    void rejectedConfigurations()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The whole configuration is refused: the error passes on and no state comes back.
        try {
            // The valid VLAN 5 block in front means the parser has already taken in something when
            // it meets the error.
            ParseRunningConfig(u"vlan 5 by port\n untagged ethe 1/1/1\n"_s + text);
            QFAIL("no error raised");
        } catch (const EKelmarError &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // Older firmware: LAGs with primary port and "deploy" whose VLANs are named on the member
    // ports, dual-mode stanzas (one a range), "no untagged" under the default VLAN, module
    // suffixes; the capture has CR LF line ends and every line padded to a fixed width.
    void legacyStack()
    {
        const auto s = Fixture("legacy-running-config.txt");
        QCOMPARE(s->UnitModels, (QMap<int, QString>{{1, u"ICX7150-24P"_s}, {2, u"ICX7150-C12P"_s}}));
        QCOMPARE(s->VlanName(415), u"WLAN Gast"_s);

        // Dual mode: untagged in the VLAN of the stanza, tagged in the others.
        for (int port = 5; port <= 8; ++port) {
            // The VLAN blocks list these ports as tagged in 20 and 30. The dual-mode stanza turns
            // 20 into the untagged VLAN, so TaggedOf must leave it out and return only 30.
            QCOMPARE(s->UntaggedOf(P(1, 1, port)), 20);
            QCOMPARE(s->TaggedOf(P(1, 1, port)), TVlanIds{30});
            QCOMPARE(s->DualMode.value(P(1, 1, port)), 20);
        }
        QCOMPARE(s->UntaggedOf(P(1, 1, 9)), 1); // "dual-mode" alone: the default VLAN
        QCOMPARE(s->TaggedOf(P(1, 1, 9)), TVlanIds{415});
        QVERIFY(s->IsDualMode(P(1, 1, 9)));
        QVERIFY(!s->IsDualMode(P(1, 1, 1)));
        QCOMPARE(s->UntaggedMembers(20), (TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 5),
                                                     P(1, 1, 6), P(1, 1, 7), P(1, 1, 8)}));
        // Ports 5 to 8 are missing here because dual mode moved them to the untagged list above. A
        // port must not appear in both lists of one VLAN.
        QCOMPARE(s->TaggedMembers(20), (TPortKeys{P(1, 1, 21), P(2, 1, 11)}));

        // "no untagged" under the default VLAN: tagged-only ports.
        QCOMPARE(s->UntaggedOf(P(1, 1, 17)), 0);
        QCOMPARE(s->UntaggedOf(P(1, 1, 18)), 0);
        QCOMPARE(s->TaggedOf(P(1, 1, 17)), (TVlanIds{30, 415}));
        const TPortKeys defaults = s->UntaggedMembers(1);
        QVERIFY(!defaults.contains(P(1, 1, 17)));
        QVERIFY(defaults.contains(P(1, 1, 9)));
        QVERIFY(!defaults.contains(P(1, 1, 5)));
        // The overload that takes a prebuilt index must give the same answers as the direct query,
        // also for the special cases of no untagged VLAN and dual mode.
        QCOMPARE(s->UntaggedOf(s->BuildPortVlanIndex(), P(1, 1, 17)), 0);
        QCOMPARE(s->UntaggedOf(s->BuildPortVlanIndex(), P(1, 1, 6)), 20);

        // LAG definitions, with the names of their member ports.
        QCOMPARE(s->Lags.keys(), (QList<int>{3, 4}));
        const TLagInfo &trunk = s->Lags[3];
        QCOMPARE(trunk.Name, u"trunk1"_s);
        QCOMPARE(trunk.Ports, (TPortKeys{P(1, 1, 21), P(2, 1, 11)}));
        QCOMPARE(trunk.PrimaryPort, P(1, 1, 21));
        QVERIFY(trunk.Deployed);
        QCOMPARE(s->Lags[4].Ports, (TPortKeys{P(1, 1, 23), P(1, 1, 24)}));
        QVERIFY(!s->Lags[4].Deployed);
        QCOMPARE(s->LagOf(P(2, 1, 11)), 3);
        QCOMPARE(s->LagOf(P(1, 1, 24)), 4);
        // -1 stands for "in no LAG". The key of a LAG gets it too, since a LAG is not a member of
        // itself.
        QCOMPARE(s->LagOf(P(1, 1, 22)), -1);
        QCOMPARE(s->LagOf(Lag(3)), -1);
        QCOMPARE(s->PortName(P(1, 1, 21)), u"Core A"_s);
        QCOMPARE(s->PortName(P(2, 1, 11)), u"Core B"_s);
        QCOMPARE(s->PortName(P(1, 1, 9)), u"AP-Flur"_s);
        // Members of older LAGs carry their VLANs themselves.
        QCOMPARE(s->TaggedOf(P(2, 1, 11)), (TVlanIds{20, 30, 415}));
        for (TPortKey p : {Lag(3), Lag(4), P(1, 1, 23), P(1, 1, 24), P(1, 1, 17), P(1, 1, 18)})
            QVERIFY2(s->KnownPorts.Has(p), qPrintable(PortToStr(p)));
    }

    // Firmware before 08.0.50: a LAG's VLANs are its members', as the switch's "show vlan"
    // lists them; the primary's dual mode holds for the secondary members.
    void olderLagStack()
    {
        const auto s = Fixture("olderlag-running-config.txt");
        for (int lag : {3, 5, 6, 7})
            QVERIFY2(s->Lags[lag].MembersCarryVlans, qPrintable(QString::number(lag)));
        // These queries use the LAG's key although the VLAN blocks name only its member ports, so
        // the answer has to be derived from the members.
        QCOMPARE(s->UntaggedOf(Lag(3)), 1);
        QCOMPARE(s->TaggedOf(Lag(3)), (TVlanIds{10, 20, 99}));
        QCOMPARE(s->UntaggedOf(Lag(5)), 20);
        QCOMPARE(s->TaggedOf(Lag(5)), TVlanIds{10});
        QCOMPARE(s->TaggedOf(Lag(6)), TVlanIds{10}); // the primary's
        QCOMPARE(s->TaggedOf(P(1, 1, 14)), TVlanIds{});
        // With dual mode 20, VLAN 20 becomes untagged and only 10 remains tagged. The LAG key and
        // both ports must agree on this.
        for (TPortKey p : {Lag(7), P(1, 1, 15), P(2, 1, 15)}) {
            QCOMPARE(s->DualMode.value(p), 20);
            QCOMPARE(s->UntaggedOf(p), 20);
            QCOMPARE(s->TaggedOf(p), TVlanIds{10});
        }
        // The index is built once and must carry the VLANs derived for LAGs as well, not just the
        // memberships written in the blocks.
        const TPortVlanIndex index = s->BuildPortVlanIndex();
        for (TPortKey p : {Lag(3), Lag(5), Lag(7), P(2, 1, 15)}) {
            QCOMPARE(s->UntaggedOf(index, p), s->UntaggedOf(p));
            QCOMPARE(index.Tagged.value(p), s->TaggedOf(p));
        }
        // The VLAN blocks themselves name the members, never the LAG.
        QCOMPARE(s->TaggedMembers(99), (TPortKeys{P(1, 1, 21), P(2, 1, 21)}));
        // The untagged list does include LAG keys, unlike the tagged list above. Code that walks
        // both lists has to allow for this difference.
        QCOMPARE(s->UntaggedMembers(20), (TPortKeys{P(1, 1, 11), P(1, 1, 15), P(2, 1, 11), P(2, 1, 15), Lag(5), Lag(7)}));

        // Newer LAGs, also with "deploy" where the VLAN blocks name the LAG, stay as they are.
        for (const char *fixture : {"lag-running-config.txt", "checks-ve-running-config.txt"}) {
            const auto newer = Fixture(fixture);
            // std::as_const keeps the loop from detaching the Qt container, which a non-const
            // range loop could do.
            for (const TLagInfo &lag : std::as_const(newer->Lags))
                QVERIFY2(!lag.MembersCarryVlans, fixture);
        }
        const auto legacy = Fixture("legacy-running-config.txt");
        QCOMPARE(legacy->TaggedOf(Lag(3)), (TVlanIds{20, 30, 415}));
        QVERIFY(legacy->Lags[4].MembersCarryVlans); // not deployed: its members still carry its VLANs
    }

    // Newer firmware: VLAN blocks name the LAG, a LAG used nowhere else, a range stanza; LF
    // line ends with trailing blanks and no final line feed.
    void newerLagStack()
    {
        const auto s = Fixture("lag-running-config.txt");
        QCOMPARE(s->UnitModels, (QMap<int, QString>{{1, u"ICX7650-48ZP"_s}}));
        QCOMPARE(s->Lags.keys(), (QList<int>{1, 2, 7}));
        QCOMPARE(s->Lags[2].Name, u"Storage Bond"_s);
        QCOMPARE(s->Lags[2].Ports, (TPortKeys{P(1, 1, 47), P(1, 1, 48)}));
        for (const TLagInfo &lag : s->Lags)
            QVERIFY(lag.Deployed); // no LAG of the configuration knows "deploy"
        QCOMPARE(s->TaggedMembers(10), (TPortKeys{Lag(1), Lag(2)}));
        QCOMPARE(s->LagOf(P(1, 2, 2)), 1);
        QCOMPARE(s->LagOf(P(1, 1, 46)), 7);
        QCOMPARE(s->PortName(P(1, 2, 1)), u"Core-Uplink"_s);
        // The name in the LAG definition, "Storage Bond", and the port name of the LAG's key,
        // "Storage", are separate values and neither overwrites the other.
        QCOMPARE(s->PortName(Lag(2)), u"Storage"_s);
        for (int port = 1; port <= 4; ++port)
            QCOMPARE(s->PortName(P(1, 1, port)), u"Büro"_s);
        // Thirteen keys in all. LAG 7 and its ports must be present although no VLAN block names
        // them.
        QCOMPARE(s->AllPorts(), (TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 45), P(1, 1, 46),
                                           P(1, 1, 47), P(1, 1, 48), P(1, 2, 1), P(1, 2, 2), Lag(1), Lag(2), Lag(7)}));
    }

    // In the primary column 0 means that the block has no primary port. It is written as
    // TPortKey(0) because the row value must have exactly the type of the column.
    void lagBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<TPortKeys>("ports");
        QTest::addColumn<TPortKey>("primary");
        QTest::newRow("quoted name, ethernet words") << u"lag \"trunk1\" dynamic id 3\n ports ethernet 1/1/21 ethernet 2/1/21\n"_s
                                                     << 3 << u"trunk1"_s << TPortKeys{P(1, 1, 21), P(2, 1, 21)} << TPortKey(0);
        // The ports are gathered from two lines and returned sorted, so 1/2/1 comes before 2/2/1
        // although it was written later.
        QTest::newRow("several ranges and lines, unsorted")
            << u"lag core static id 12\n ports ethe 2/2/1 to 2/2/2 ethe 1/2/1\n ports ethe 1/2/2\n primary-port 1/2/1\n"_s
            << 12 << u"core"_s << TPortKeys{P(1, 2, 1), P(1, 2, 2), P(2, 2, 1), P(2, 2, 2)} << P(1, 2, 1);
        QTest::newRow("keep-alive, upper case") << u"LAG KA KEEP-ALIVE ID 5\n PORTS ETHE 1/1/3\n"_s << 5 << u"KA"_s
                                                << TPortKeys{P(1, 1, 3)} << TPortKey(0);
        QTest::newRow("crlf, trailing blanks") << u"lag x dynamic id 6  \r\n ports ethe 1/1/7 to 1/1/8  \r\n!\r\n"_s
                                               << 6 << u"x"_s << TPortKeys{P(1, 1, 7), P(1, 1, 8)} << TPortKey(0);
        // The name runs up to the final "ethernet 1/1/9", and its 200000 inner blanks are kept.
        // The second port-name line has no port at its end, so it must be ignored and must not
        // rename anything.
        QTest::newRow("member named with a padded name")
            << u"lag z dynamic id 9\n ports ethe 1/1/9\n port-name Kern"_s + QString(200000, u' ')
                   + u"Uplink   ethernet 1/1/9  \n port-name nur Text"_s + QString(200000, u' ') + u"ohne Port\n"_s
            << 9 << u"z"_s << TPortKeys{P(1, 1, 9)} << TPortKey(0);
        // A ports line that cannot be read costs only that line. In a VLAN block a bad member port
        // refuses the whole configuration.
        QTest::newRow("unreadable ports line skipped") << u"lag y dynamic id 8\n ports ethe 1/1/x\n ports ethe 1/1/9\n"_s
                                                       << 8 << u"y"_s << TPortKeys{P(1, 1, 9)} << TPortKey(0);
    }
    void lagBlocks()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(TPortKeys, ports);
        QFETCH(TPortKey, primary);
        const auto s = ParseRunningConfig(text);
        // Comparing the full key list shows that exactly one LAG came out of the text.
        QCOMPARE(s->Lags.keys(), QList<int>{number});
        QCOMPARE(s->Lags[number].Name, name);
        QCOMPARE(s->Lags[number].Ports, ports);
        QCOMPARE(s->Lags[number].PrimaryPort, primary);
        QCOMPARE(s->Lags[number].Deployed, primary == 0); // a primary port without "deploy": not deployed
        for (TPortKey p : ports)
            QCOMPARE(s->LagOf(p), number);
        QVERIFY(s->KnownPorts.Has(Lag(number)));
        // Only the row with LAG number 9 names a member port. Its number and blank count are
        // repeated here, so change both places together.
        if (number == 9)
            QCOMPARE(s->PortName(P(1, 1, 9)), u"Kern"_s + QString(200000, u' ') + u"Uplink"_s);
    }

    void dualModeAndNoUntagged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TPortKey>("port");
        QTest::addColumn<int>("untagged");
        QTest::addColumn<TVlanIds>("tagged");
        QTest::addColumn<int>("dualMode"); // -1: not in dual mode
        // Shared by most rows: ports 1/1/1 to 1/1/4 are tagged in both VLAN 10 and VLAN 20, so
        // dual mode in one of them must leave exactly the other as tagged.
        const QString vlans = u"vlan 10 by port\n tagged ethe 1/1/1 to 1/1/4 \nvlan 20 by port\n tagged ethe 1/1/1 to 1/1/4\n!\n"_s;
        QTest::newRow("two blanks before the VLAN") << vlans + u"interface ethernet 1/1/2\n dual-mode  20\n"_s
                                                    << P(1, 1, 2) << 20 << TVlanIds{10} << 20;
        // The stanza is read before the VLANs exist, so dual mode can take effect only once the
        // memberships are known. The result must not depend on the order of the text.
        QTest::newRow("stanza before the VLAN blocks") << u"interface ethernet 1/1/2\n dual-mode 10\n!\n"_s + vlans
                                                       << P(1, 1, 2) << 10 << TVlanIds{20} << 10;
        QTest::newRow("alone: default VLAN") << vlans + u"interface ethernet 1/1/3\n dual-mode\n"_s << P(1, 1, 3) << 1
                                             << TVlanIds{10, 20} << 1;
        // A bare dual-mode means the configured default VLAN, here 4000, not a fixed 1.
        QTest::newRow("alone with default-vlan-id") << u"default-vlan-id 4000\n"_s + vlans + u"interface ethernet 1/1/3\n dual-mode \n"_s
                                                    << P(1, 1, 3) << 4000 << TVlanIds{10, 20} << 4000;
        QTest::newRow("range stanza, crlf") << vlans + u"interface ethernet 1/1/1 to 1/1/4\r\n dual-mode  10\r\n"_s
                                            << P(1, 1, 4) << 10 << TVlanIds{20} << 10;
        // The stanza is dropped as a whole: even its first port 1/1/1 gets no dual mode and keeps
        // both tagged VLANs.
        QTest::newRow("range stanza across modules ignored")
            << vlans + u"interface ethernet 1/1/1 to 1/2/4\n dual-mode  10\n"_s << P(1, 1, 1) << 1 << TVlanIds{10, 20} << -1;
        QTest::newRow("no untagged under the default VLAN")
            << u"vlan 1 name DEFAULT-VLAN by port\n no untagged ethe 1/1/1 to 1/1/2 \n!\n"_s + vlans << P(1, 1, 2) << 0
            << TVlanIds{10, 20} << -1;
        // default-vlan-id comes after the block it refers to. Whether "no untagged" belongs to the
        // default VLAN can therefore be settled only after the whole text is read.
        QTest::newRow("no untagged under default-vlan-id")
            << u"vlan 4095 name DEFAULT-VLAN by port\n no untagged ethe 1/1/1\n!\ndefault-vlan-id 4095\n"_s + vlans
            << P(1, 1, 1) << 0 << TVlanIds{10, 20} << -1;
        // Outside the default VLAN the line just takes 1/1/6 out of VLAN 30 again. The port then
        // falls back to VLAN 1 and does not become tagged-only, so 1 is expected and not 0.
        QTest::newRow("no untagged under another VLAN")
            << u"vlan 30 by port\n untagged ethe 1/1/5 to 1/1/6\n no untagged ethe 1/1/6\n"_s << P(1, 1, 6) << 1 << TVlanIds{} << -1;
        QTest::newRow("other VLAN wins over no untagged")
            << u"vlan 1 by port\n no untagged ethe 1/1/5\nvlan 30 by port\n untagged ethe 1/1/5\n"_s << P(1, 1, 5) << 30
            << TVlanIds{} << -1;
        // An explicit dual-mode is the stronger statement: the port is untagged in VLAN 1 again
        // despite the "no untagged" line.
        QTest::newRow("dual-mode default wins over no untagged")
            << u"vlan 1 by port\n no untagged ethe 1/1/5\nvlan 30 by port\n tagged ethe 1/1/5\n"
               u"interface ethernet 1/1/5\n dual-mode\n"_s << P(1, 1, 5) << 1 << TVlanIds{30} << 1;
    }
    void dualModeAndNoUntagged()
    {
        QFETCH(QString, text);
        QFETCH(TPortKey, port);
        QFETCH(int, untagged);
        QFETCH(TVlanIds, tagged);
        QFETCH(int, dualMode);
        const auto s = ParseRunningConfig(text);
        QCOMPARE(s->UntaggedOf(port), untagged);
        QCOMPARE(s->UntaggedOf(s->BuildPortVlanIndex(), port), untagged);
        QCOMPARE(s->TaggedOf(port), tagged);
        QCOMPARE(s->DualMode.value(port, -1), dualMode);
        // This also runs with 0 in the "no untagged" rows, so UntaggedMembers(0) has to return the
        // ports that have no untagged VLAN.
        QCOMPARE(s->UntaggedMembers(untagged).contains(port), true);
    }

    // The model is the family and the part after it, in upper case. A P is added for PoE unless
    // the part already shows it, so "24-poe" gives 24P while "48zp-poe" stays 48ZP and "48pf-poe"
    // stays 48PF.
    void moduleSuffixes_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("model");
        QTest::newRow("C12 with PoE") << u"icx7150-c12-poe-port-management-module"_s << u"ICX7150-C12P"_s;
        QTest::newRow("C12 without PoE") << u"icx7150-c12-port-management-module"_s << u"ICX7150-C12"_s;
        QTest::newRow("24 with PoE") << u"icx7150-24-poe-port-management-module"_s << u"ICX7150-24P"_s;
        QTest::newRow("48ZP keeps its P") << u"icx7150-48zp-poe-port-management-module"_s << u"ICX7150-48ZP"_s;
        QTest::newRow("48P-4X") << u"icx7150-48p-4x-poe"_s << u"ICX7150-48P"_s;
        QTest::newRow("48PF") << u"icx7150-48pf-poe-port-management-module"_s << u"ICX7150-48PF"_s;
        QTest::newRow("fibre, no PoE") << u"icx7450-48f-management-module"_s << u"ICX7450-48F"_s;
        // "HPOE" counts as PoE just like "poe", so 48 becomes 48P.
        QTest::newRow("high-power PoE, upper case") << u"ICX7250-48-HPOE-PORT-MANAGEMENT-MODULE"_s << u"ICX7250-48P"_s;
        QTest::newRow("no model part") << u"icx6430"_s << u"ICX6430"_s;
    }
    void moduleSuffixes()
    {
        QFETCH(QString, module);
        QFETCH(QString, model);
        const auto s = ParseRunningConfig(u"stack unit 1\n  module 1 "_s + module + u"  \r\n"_s);
        QCOMPARE(s->UnitModels.value(1), model);
    }

    void unquote_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << u"abc"_s << u"abc"_s;
        QTest::newRow("quoted") << u"\"a b\""_s << u"a b"_s;
        QTest::newRow("doubled") << u"\"say \"\"hi\"\"\""_s << u"say \"hi\""_s;
        // Quotes are removed only as a pair. A text with just the opening one comes back
        // unchanged.
        QTest::newRow("only opening") << u"\"abc"_s << u"\"abc"_s;
        // A single character is both the first and the last one, but it must not count as a pair,
        // or the text would be cut by two characters.
        QTest::newRow("single quote char") << u"\""_s << u"\""_s;
        QTest::newRow("empty quotes") << u"\"\""_s << u""_s;
        // Removing the outer pair leaves one quote without a partner, and it is dropped too: only
        // the letter remains.
        QTest::newRow("quote before closing") << u"\"a\"\""_s << u"a"_s;
    }
    void unquote()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Unquote(in), out);
    }

    // Random bytes and damaged real configurations either parse or raise our error; never
    // a crash, a hang or anything else.
    void arbitraryInputParsesOrRaises()
    {
        const QByteArray base = u"vlan 10 name \"A B\" by port\n tagged ethe 1/1/1 to 1/1/4 lag 1 to 2\n"
                                u" untagged ethe 2/1/1\ninterface ethernet 1/1/1\n port-name x\n"
                                u"stack unit 1\n  module 1 icx7150-48p\ndefault-vlan-id 5\n"_s.toUtf8();
        // The fixed seed gives the same 3000 inputs on each run, so a failure can be repeated.
        QRandomGenerator rng(20261214);
        int parsed = 0;
        int refused = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = base;
            const int edits = 1 + int(rng.bounded(8));
            for (int e = 0; e < edits; ++e) {
                // The range must not be empty. Eight edits remove at most 48 bytes, and the base
                // text is far longer than that, so there is still a position to pick.
                const int pos = int(rng.bounded(bytes.size()));
                switch (rng.bounded(3)) {
                case 0: bytes[pos] = char(rng.bounded(256)); break;
                case 1: bytes.remove(pos, 1 + int(rng.bounded(6))); break;
                // Inserts the first 3 to 14 characters of a literal that is exactly 14 long, so
                // the count never reads beyond it. The pieces yield oversized numbers and stray
                // "to" words, which aim at the number and range checks.
                default: bytes.insert(pos, "9999999999 to ", 3 + int(rng.bounded(12))); break;
                }
            }
            // Every tenth round throws the edited text away and uses 0 to 399 random bytes, so
            // empty input can occur as well.
            if (round % 10 == 0) {
                // Every byte from the seeded generator, so a failing round reproduces.
                bytes = QByteArray(int(rng.bounded(400)), '\0');
                for (char &b : bytes)
                    b = char(rng.bounded(256));
            }
            try {
                const auto s = ParseRunningConfig(BytesToText(bytes));
                QVERIFY(s != nullptr);
                ++parsed;
            } catch (const EKelmarError &) {
                // Only the program's own error counts as a refusal. Another exception type would
                // leave the slot and fail the test.
                ++refused;
            }
        }
        // Both counters must move. If all rounds ended the same way, the loop would have tested
        // only one of the two outcomes.
        QVERIFY(parsed > 0);
        QVERIFY(refused > 0);
    }

    // Where the stack's own addresses live: a ve named by a VLAN, a switch image's global
    // address with or without "management-vlan", the management port.
    void stackAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QMap<int, QStringList>>("veAddresses");
        QTest::addColumn<QMap<int, int>>("veVlans");
        QTest::addColumn<QString>("globalAddress");
        QTest::addColumn<int>("managementVlan");
        QTest::addColumn<QStringList>("managementPort");

        // The mask is dropped in both notations, and the two addresses of ve 99 stay in the order
        // of the text. No VLAN names ve 7, so it has an address but no entry in veVlans.
        QTest::newRow("router image")
            << u"vlan 99 name \"MGMT - Network Management\" by port\n tagged lag 1 \n router-interface ve 99\n"
               u" spanning-tree 802-1w\n!\ninterface management 1\n ip address 192.168.0.10 255.255.255.0\n!\n"
               u"interface ve 99\n ip address 10.99.0.2 255.255.255.0\n ip address 10.98.0.2/24\n!\n"
               u"interface ve 7\n ip address 10.7.0.1 255.255.255.0\n!\nip route 0.0.0.0/0 10.99.0.1\nend\n"_s
            << QMap<int, QStringList>{{7, {u"10.7.0.1"_s}}, {99, {u"10.99.0.2"_s, u"10.98.0.2"_s}}}
            << QMap<int, int>{{99, 99}} << QString() << 0 << QStringList{u"192.168.0.10"_s};
        // The top-level address is the global one. The default gateway line must not replace it,
        // and 0 says that no management VLAN is set.
        QTest::newRow("switch image")
            << u"vlan 1 name DEFAULT-VLAN by port\n!\nip address 10.1.1.20 255.255.255.0\nip default-gateway 10.1.1.1\n"_s
            << QMap<int, QStringList>() << QMap<int, int>() << u"10.1.1.20"_s << 0 << QStringList();
        // "management-vlan" carries no number. The value 50 comes from the VLAN block in which the
        // line stands.
        QTest::newRow("switch image with management-vlan")
            << u"vlan 50 name Verwaltung by port\n untagged ethe 1/1/48 \n management-vlan\n default-gateway 10.50.0.1 1\n"
               u"!\nip address 10.50.0.20/24\n"_s
            << QMap<int, QStringList>() << QMap<int, int>() << u"10.50.0.20"_s << 50 << QStringList();
        // "ip address" lines elsewhere (a port's, a VLAN's DHCP relay) are no address of the stack.
        QTest::newRow("other ip lines")
            << u"interface ethernet 1/1/1\n ip address 10.9.9.9 255.255.255.0\n!\nvlan 10 by port\n ip address 10.8.8.8\n"
               u"!\nip dns server-address 10.0.0.53\nip address dhcp\n"_s
            << QMap<int, QStringList>() << QMap<int, int>() << QString() << 0 << QStringList();
    }

    void stackAddresses()
    {
        QFETCH(QString, text);
        const auto s = ParseRunningConfig(text);
        // QTEST compares with the current row's column, found by name at run time. The member's
        // type must equal the column's type, so changing one of these fields means changing
        // addColumn too.
        QTEST(s->VeAddresses, "veAddresses");
        QTEST(s->VeVlans, "veVlans");
        QTEST(s->GlobalAddress, "globalAddress");
        QTEST(s->ManagementVlan, "managementVlan");
        QTEST(s->ManagementPortAddresses, "managementPort");
    }
};

// The moc include has to stay below the class: Q_OBJECT is used in a .cpp file, so the generated
// code is compiled here and needs the full class definition.
TALMERO_TEST(TestRunningConfig)
#include "tst_runningconfig.moc"
