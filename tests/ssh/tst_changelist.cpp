// The port change table of the log: header, rule, one padded row per change, VLAN labels
// from a switch state or from the caller's labels.
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "ssh/applytoswitch.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Checks the text table that ChangeListLines builds from port changes, and that LogChangeList
// hands the same lines to a callback. Test rows describe a port with Change and the expected line
// with PrintfRow; the line to compare is the third, after header and rule. VLAN labels come from a
// parsed StateConfig when a state is passed, otherwise from a label callback such as PlannedLabel,
// and without either they are bare numbers. The metatype declaration serves the QTest column that
// carries whole TPortChange values.
Q_DECLARE_METATYPE(Kelmar::TPortChange)

namespace {

// A stack whose VLAN 20 has no name.
const QString StateConfig = u"vlan 1 name DEFAULT-VLAN by port\n!\n"
                            u"vlan 10 name Clients by port\n untagged ethe 1/1/1 to 1/1/4\n!\n"
                            u"vlan 20 by port\n tagged ethe 1/1/1 to 1/1/4\n!\n"
                            u"vlan 30 name \"Server LAN\" by port\n untagged ethe 1/1/9\n!\nend\n"_s;

// The row as C's printf pads it, as a reference independent of the code under test
// (ASCII texts only: printf pads bytes).
QString PrintfRow(const char *Port, const char *Untagged, const char *Tagged, const char *Name)
{
    // Widths are minimums, each followed by one blank, so Untagged starts at offset 11, Tagged at
    // 48 and Name at 93. The last field has no width: with an empty name the row ends in blanks,
    // and they count in the comparison.
    return QString::asprintf("%-10s %-36s %-44s %s", Port, Untagged, Tagged, Name);
}

TPortChange Change(const QString &Port, int OldU, int NewU, const TVlanIds &OldT, const TVlanIds &NewT,
                   const QString &OldName = {}, const QString &NewName = {}, bool NameChanged = false)
{
    TPortChange c;
    c.Port = ParsePort(Port);
    c.OldUntagged = OldU;
    c.NewUntagged = NewU;
    c.OldTagged = OldT;
    c.NewTagged = NewT;
    c.OldName = OldName;
    // Without the flag the new name repeats OldName, so a row that passes just one name describes
    // a port whose name stays.
    c.NewName = NameChanged ? NewName : OldName;
    c.NameChanged = NameChanged;
    return c;
}

// Planned names the window would show for VLANs that are new or renamed.
QString PlannedLabel(int Vid)
{
    // VLAN 10 is Clients-neu here but Clients in StateConfig, so a label shows which source it
    // came from.
    static const QHash<int, QString> planned{{10, u"Clients-neu"_s}, {40, u"Drucker"_s}};
    const QString name = planned.value(Vid);
    // A VLAN missing from the map gives its plain number: 20 becomes "20", while 40 becomes "40
    // (Drucker)".
    return name.isEmpty() ? QString::number(Vid) : u"%1 (%2)"_s.arg(Vid).arg(name);
}

} // namespace

class TestChangeList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerAndRule()
    {
        // The port's old and new values are equal, yet it still gets a row, hence three lines.
        const QStringList lines = ChangeListLines({Change(u"1/1/1"_s, 10, 10, {}, {})}, nullptr);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], PrintfRow("Port", "Untagged", "Tagged", "Name"));
        // Tagged has 6 characters, so 39 blanks fill its 44 columns and the separator (6 + 39 =
        // 45).
        QCOMPARE(lines[0], u"Port       Untagged                             Tagged"_s + QString(39, u' ') + u"Name"_s);
        QCOMPARE(lines[1], QString(110, u'-'));
    }

    void noChanges_data()
    {
        QTest::addColumn<bool>("withState");
        QTest::newRow("with state") << true;
        QTest::newRow("without state") << false;
    }
    void noChanges()
    {
        QFETCH(bool, withState);
        const auto state = ParseRunningConfig(StateConfig);
        QStringList log;
        // An empty list yields neither header nor rule; the message is the whole log, with or
        // without a state.
        LogChangeList({}, withState ? state.get() : nullptr, [&log](const QString &l) { log << l; }, PlannedLabel);
        QCOMPARE(log, QStringList{u"Keine Port-Änderungen."_s});
    }

    // One row per case; the labels come from the state read from the switch.
    void rowsWithState_data()
    {
        QTest::addColumn<TPortChange>("change");
        QTest::addColumn<QString>("row");
        QTest::newRow("untagged moves, tagged and name stay")
            << Change(u"1/1/2"_s, 10, 30, {20}, {20}, u"PC"_s)
            << PrintfRow("1/1/2", "10 (Clients) -> 30 (Server LAN)", "20", "PC");
        // A tagged list that is empty before and after leaves its column blank; the dash stands
        // for an empty side only when the list changes.
        QTest::newRow("VLAN without a name shows the number")
            << Change(u"1/1/3"_s, 10, 20, {}, {}) << PrintfRow("1/1/3", "10 (Clients) -> 20", "", "");
        QTest::newRow("untagged stays, label once")
            << Change(u"1/1/4"_s, 10, 10, {20}, {20}, u"Alt"_s, u"Neu"_s, true)
            << PrintfRow("1/1/4", "10 (Clients)", "20", "\"Alt\" -> \"Neu\"");
        // Tagged VLANs are shown as numbers even where the state knows a name, as with 10
        // (Clients) here.
        QTest::newRow("tagged added to an empty list")
            << Change(u"1/1/9"_s, 30, 30, {}, {10, 20}) << PrintfRow("1/1/9", "30 (Server LAN)", "- -> 10 20", "");
        QTest::newRow("tagged list emptied")
            << Change(u"1/1/1"_s, 10, 10, {20}, {}) << PrintfRow("1/1/1", "10 (Clients)", "20 -> -", "");
        // Consecutive ids fold into ranges: 10, 11, 12, 20 becomes "10-12 20", and adding 13
        // stretches the range to "10-13".
        QTest::newRow("tagged ranges")
            << Change(u"1/2/1"_s, 1, 1, {10, 11, 12, 20}, {10, 11, 12, 13, 30})
            << PrintfRow("1/2/1", "1 (DEFAULT-VLAN)", "10-12 20 -> 10-13 30", "");
        // A changed name is quoted on both sides, so a removed one stays visible as an empty pair
        // of quotes.
        QTest::newRow("name removed")
            << Change(u"1/1/1"_s, 10, 10, {20}, {20}, u"PC"_s, QString(), true)
            << PrintfRow("1/1/1", "10 (Clients)", "20", "\"PC\" -> \"\"");
        QTest::newRow("LAG port") << Change(u"lag2"_s, 1, 10, {}, {}) << PrintfRow("lag2", "1 (DEFAULT-VLAN) -> 10 (Clients)", "", "");
        QTest::newRow("VLAN unknown to the state")
            << Change(u"1/1/5"_s, 1, 77, {}, {}) << PrintfRow("1/1/5", "1 (DEFAULT-VLAN) -> 77", "", "");
    }
    void rowsWithState()
    {
        QFETCH(TPortChange, change);
        QFETCH(QString, row);
        const auto state = ParseRunningConfig(StateConfig);
        // The planned labels must not be used when a state is given.
        const QStringList lines = ChangeListLines({change}, state.get(), PlannedLabel);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], row);
    }

    void rowsWithoutState_data()
    {
        QTest::addColumn<bool>("withLabels");
        QTest::addColumn<QString>("row");
        QTest::newRow("planned names") << true << PrintfRow("1/1/2", "10 (Clients-neu) -> 40 (Drucker)", "20", "");
        QTest::newRow("no labels at all: numbers") << false << PrintfRow("1/1/2", "10 -> 40", "20", "");
    }
    void rowsWithoutState()
    {
        QFETCH(bool, withLabels);
        QFETCH(QString, row);
        const TPortChange c = Change(u"1/1/2"_s, 10, 40, {20}, {20});
        const QStringList lines = ChangeListLines({c}, nullptr, withLabels ? TVlanLabelProc(PlannedLabel) : TVlanLabelProc());
        // value(2) returns an empty string when the list is too short, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(lines.value(2), row);
    }

    // Padding counts characters, and a text longer than its column is not cut.
    void longAndNonAsciiTexts()
    {
        const auto state = ParseRunningConfig(
            u"vlan 10 name Büro-Netz-mit-einem-sehr-langen-Namen by port\n!\n"
            u"vlan 20 name Gäste by port\n!\nend\n"_s);
        const TPortChange c = Change(u"1/1/12"_s, 10, 20, {}, {}, u"Büro"_s, u"Küche 2"_s, true);
        const QStringList lines = ChangeListLines({c}, state.get());
        const QString untagged = u"10 (Büro-Netz-mit-einem-sehr-langen-Namen) -> 20 (Gäste)"_s;
        QVERIFY(untagged.size() > 36);
        // PrintfRow cannot serve here because it pads bytes and an umlaut takes two in UTF-8. The
        // overlong untagged text gets no padding, just its separator; the empty tagged column
        // still fills 44 blanks.
        QCOMPARE(lines.value(2), u"1/1/12     "_s + untagged + u' ' + QString(44, u' ') + u" \"Büro\" -> \"Küche 2\""_s);
    }

    // Several changes keep their order; LogChangeList gives one call per line.
    void logsEveryLineInOrder()
    {
        // Port 1/1/9 is deliberately placed before 1/1/1, so sorting by port would break the
        // checks below.
        const TPortChanges changes{Change(u"1/1/9"_s, 30, 1, {}, {}), Change(u"1/1/1"_s, 10, 10, {20}, {})};
        QStringList log;
        LogChangeList(changes, nullptr, [&log](const QString &l) { log << l; });
        QCOMPARE(log.size(), 4);
        QCOMPARE(log, ChangeListLines(changes, nullptr));
        QVERIFY(log[2].startsWith(u"1/1/9 "_s));
        QVERIFY(log[3].startsWith(u"1/1/1 "_s));
        // No log callback: nothing happens.
        LogChangeList(changes, nullptr, {});
    }
};

TALMERO_TEST(TestChangeList)
#include "tst_changelist.moc"
