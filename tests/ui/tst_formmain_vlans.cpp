// The "VLAN-Verwaltung" tab of the main window over the two-unit fixture with scripted
// dialogs: a new VLAN with members on two units and its preview lines, renaming, moving
// ports in and out, deleting with the planner's lines, discarding a new VLAN without trace,
// reviving and undeleting, the default VLAN's rules, ports of a configured group left alone,
// the VLAN CSV export and import (round trip, cut names, quotes, faulty rows changing
// nothing), sorting, unit filter and saved column layout, and a screenshot of the tab.
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/vlandialog.h"
#include "ui/dialogs/vlanmembersdialog.h"
#include "ui/models/vlantablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

using TPortSet = QStringList;

// Index of the port's item in a members list (captions begin with the port text).
int ItemOf(const TCheckList &List, const QString &Port)
{
    // The caption is cut at its first blank and compared whole, so "1/1/1" does not match the item
    // of "1/1/11", which a prefix test would.
    for (int i = 0; i < List.Count(); ++i) {
        if (List.Caption(i).section(u' ', 0, 0) == Port)
            return i;
    }
    // ScriptMembers checks for this -1 before it touches an item. The scripts that call ItemOf
    // directly pass the result straight on, so the ports they name must be in the list.
    return -1;
}

// Queues the answer to a "Neues VLAN" dialog that opens later. The cast inside is unchecked, so
// this script must stand in the queue exactly where that dialog opens, ahead of the members
// dialog's script.
void ScriptNewVlan(TWindowKit &Kit, const QString &Id, const QString &Name)
{
    // Id and Name are captured by value because the lambda runs after this function has returned,
    // during the click that opens the dialog.
    Kit.User.DialogScripts << [Id, Name](QDialog &D) {
        auto &dialog = static_cast<TVlanDialog &>(D);
        dialog.IdEdit()->setText(Id);
        dialog.NameEdit()->setText(Name);
        dialog.accept();
    };
}

// Ticks (or unticks) the named ports in the untagged and tagged lists, as a user clicks
// them, and accepts; Name, when given, replaces the VLAN name first.
struct TMembersScript {
    // Ports named in none of the four lists keep the tick the dialog gave them, so a test states
    // just its changes.
    TPortSet TickUntagged, UntickUntagged, TickTagged, UntickTagged;
    QString Name;
    // Kept apart from Name so that replacing the name with an empty text differs from leaving the
    // name alone.
    bool SetName = false;
    // Runs ahead of the name and the ticks, so it sees the dialog as it opened.
    std::function<void(TVlanMembersDialog &)> Before;

    // Replaces both untagged lists, so a second call discards the first one's ports. The returned
    // reference allows chaining on a temporary, which lives until ScriptMembers has taken its
    // copy.
    TMembersScript &Untagged(TPortSet Tick, TPortSet Untick = {})
    {
        TickUntagged = Tick;
        UntickUntagged = Untick;
        return *this;
    }
    TMembersScript &Tagged(TPortSet Tick, TPortSet Untick = {})
    {
        TickTagged = Tick;
        UntickTagged = Untick;
        return *this;
    }
    TMembersScript &Rename(const QString &AName)
    {
        Name = AName;
        SetName = true;
        return *this;
    }
    // Takes a hook for checks or clicks the four port lists cannot express, such as reading
    // captions or unticking everything shown.
    TMembersScript &First(std::function<void(TVlanMembersDialog &)> Proc)
    {
        Before = std::move(Proc);
        return *this;
    }
};

void ScriptMembers(TWindowKit &Kit, TMembersScript Script)
{
    // The whole script is copied into the lambda, since the caller's object is usually a temporary
    // that is gone when the dialog opens. Variables the Before hook captured by reference must
    // still be alive then.
    Kit.User.DialogScripts << [Script](QDialog &D) {
        auto &dialog = static_cast<TVlanMembersDialog &>(D);
        if (Script.Before)
            Script.Before(dialog);
        if (Script.SetName)
            dialog.NameEdit()->setText(Script.Name);
        TCheckList &u = *dialog.UntaggedList();
        TCheckList &t = *dialog.TaggedList();
        // A failing QVERIFY2 returns from this small lambda alone. The test is marked as failed
        // and the rest of that one port list is skipped, but the other lists and accept() still
        // run. The enabled check is needed because SetChecked is a call from code, not a click,
        // and would not itself show that a user could reach the item.
        const auto set = [](TCheckList &List, const TPortSet &Ports, bool Value) {
            for (const QString &port : Ports) {
                const int i = ItemOf(List, port);
                QVERIFY2(i >= 0, qPrintable(port));
                QVERIFY2(List.ItemEnabled(i), qPrintable(port));
                List.SetChecked(i, Value);
            }
        };
        set(u, Script.UntickUntagged, false);
        set(t, Script.UntickTagged, false);
        set(u, Script.TickUntagged, true);
        set(t, Script.TickTagged, true);
        // Unticking came before ticking, so a port named in both kinds of list ends up ticked.
        dialog.accept();
    };
}

// Clicks the real preview button and then reads the commands from the plan. The click also writes
// to the log, so a check on the last log line sees what the preview wrote.
QStringList Preview(TWindowKit &Kit)
{
    Kit.Window->btnPreview->click();
    return Kit.Window->Plan().PendingCommands();
}

// Compares whole lines anywhere in the log. It proves neither the position of a line nor that it
// appears once; tests that need the position look at LogLines().last().
bool Logged(const TWindowKit &Kit, const QString &Line)
{
    return Kit.LogLines().contains(Line);
}

QString VlanCell(TFormMain &W, int Vid, int Column)
{
    const int row = W.VlanModel()->TableRowOf(Vid);
    return row < 0 ? u"<none>"_s : W.VlanModel()->index(row, Column).data().toString();
}

int VlanKind(TFormMain &W, int Vid)
{
    // VlanRowIds and VlanRowKind are parallel lists in table order, so the index found in one is
    // valid in the other. -1 stands for a VLAN without a row.
    const int row = int(W.VlanRowIds().indexOf(Vid));
    return row < 0 ? -1 : W.VlanRowKind().at(row);
}

void SelectAndClick(TFormMain &W, int Vid, QPushButton *Button)
{
    // A failed selection leaves this helper without clicking, but the calling test goes on and
    // fails at its next comparison. The selection stays after the click, and several tests click
    // further buttons without selecting again.
    QVERIFY(W.SelectVlan(Vid));
    Button->click();
}

void AddGroup(TWindowKit &Kit, const QString &Name, int Untagged, const TVlanIds &Tagged, const QString &StackId,
              const TPortKeys &Ports)
{
    // Each member is stored with its stack id, so a group can hold the same port text for a stack
    // other than the one shown.
    auto group = std::make_unique<TSiteGroup>();
    group->Name = Name;
    group->Untagged = Untagged;
    group->Tagged = Tagged;
    for (TPortKey port : Ports)
        group->Members.append({StackId, port});
    // The group goes straight into the site, which takes ownership. Nothing here tells the window,
    // so the caller has to run RefreshAll() before it expects the group to count.
    Kit.Window->Site()->Groups.push_back(std::move(group));
}

QStringList FileLines(const QString &Path, QByteArray *Raw = nullptr)
{
    QFile f(Path);
    // An unreadable file gives an empty list and leaves Raw untouched, so a comparison with
    // expected lines fails instead of crashing.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (Raw)
        *Raw = bytes;
    // Three bytes are dropped for the UTF-8 byte order mark without looking at them. A test that
    // cares about the mark asks for Raw and checks it there.
    QString text = QString::fromUtf8(bytes.mid(3));
    QStringList lines = text.split(u"\r\n"_s);
    // A final line break makes split() return one empty element at the end. One is removed, so an
    // additional blank line in the file would still show up.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. Each test builds its own TWindowKit, so plans, log and queued answers are
// not carried over; the skin is what needs resetting between tests.
class TestFormMainVlans : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. The screenshot test switches to the dark skin, and
    // without this reset later tests would start with it.
    void init() { ApplySkin(skLight); }
    // Restores the light skin once more after the last test, for whatever runs next in the same
    // process.
    void cleanupTestCase() { ApplySkin(skLight); }

    // Follows the tab through its states: no configuration, fixture shown, state cleared, state
    // shown again. Title, rows and info line must follow each time.
    void tableShowsThePlans()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        QCOMPARE(w.Tabs->tabText(1), u"VLAN-Verwaltung"_s);
        QCOMPARE(w.VlanModel()->columnCount(), 8);
        QCOMPARE(w.VlanGrid->columnWidth(vcUntagged), 330);
        // The button is enabled even without a configuration; the refusal comes as an error
        // message on the click.
        QVERIFY(w.btnVlanNew->isEnabled());
        w.btnVlanNew->click(); // no configuration: refused before any dialog
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY(kit.User.Messages.first().startsWith(u"error: "_s));
        kit.ShowFixture();
        QCOMPARE(w.Tabs->tabText(1), u"VLAN-Verwaltung (5)"_s);
        QCOMPARE(w.VlanRowIds(), (QList<int>{1, 10, 20, 30, 99}));
        w.ClearState();
        QCOMPARE(w.Tabs->tabText(1), u"VLAN-Verwaltung"_s);
        QCOMPARE(w.VlanModel()->rowCount(), 0);
        w.ShowState(TWindowKit::FixtureState(), u"Testdaten"_s, false);
        QCOMPARE(w.VlanRowKind(), (QList<int>{0, 0, 0, 0, 0}));
        QCOMPARE(VlanCell(w, 1, vcIstName), u"DEFAULT-VLAN  [Default]"_s);
        QCOMPARE(VlanCell(w, 10, vcUntagged), u"1/1/1-8, 2/1/1-4"_s);
        // Ranges are counted port by port: 1/1/1-8 gives 8 and 2/1/1-4 gives 4, so 12.
        QCOMPARE(VlanCell(w, 10, vcUntaggedCount), u"12"_s);
        QCOMPARE(VlanCell(w, 30, vcTagged), u"lag1"_s);
        // This wording belongs to a plan without VLAN changes. Once a VLAN itself is changed, the
        // text starts with the number of changes instead.
        QCOMPARE(w.lblVlanInfo->text(), u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter Port-Änderungen)."_s);
        // Without a selection the commands that need one refuse.
        w.btnVlanEdit->click();
        QCOMPARE(kit.User.Messages.last(), u"error: Bitte zuerst ein VLAN in der Liste markieren."_s);
    }

    void newVlanWithMembersOnTwoUnits()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        ScriptNewVlan(kit, u"50"_s, u"Kameras"_s);
        // One click on the button opens two dialogs in turn, first for id and name, then for the
        // members, so this script is queued second.
        ScriptMembers(kit, TMembersScript().Untagged({u"1/1/11"_s, u"1/1/12"_s, u"2/1/7"_s}).Tagged({u"lag1"_s}));
        w.btnVlanNew->click();
        QCOMPARE(kit.User.Messages, (QStringList{u"dialog: Neues VLAN"_s, u"dialog: VLAN 50 bearbeiten"_s}));
        // An empty queue proves that both scripts were used, not merely that two dialogs were
        // announced.
        QVERIFY(kit.User.DialogScripts.isEmpty());
        const TVlanPlan plan = w.Plan().Vlans().value(50);
        QCOMPARE(plan.Name, u"Kameras"_s);
        QVERIFY(!plan.Exists);
        QCOMPARE(kit.Row(P(1, 1, 11)).SollU, 50);
        QCOMPARE(kit.Row(P(2, 1, 7)).SollU, 50);
        // The new id is sorted into the tagged set, between 30 and 99, and the LAG's other tagged
        // VLANs stay.
        QCOMPARE(kit.Row(Lag(1)).SollT, (TVlanIds{10, 20, 30, 50, 99}));
        QVERIFY(Logged(kit, u"VLAN 50 (Kameras) vorgemerkt."_s));
        QVERIFY(Logged(kit, u"VLAN 50 (Kameras): 3 Port(s) untagged hinzugefügt, 0 ins Default-VLAN 1 "
                            u"zurückgesetzt, 1 tagged hinzugefügt, 0 tagged entfernt (vorgemerkt)."_s));
        QCOMPARE(w.SelectedVlan(), 50);
        QCOMPARE(w.Tabs->currentWidget(), w.TabVlans);
        QCOMPARE(w.Tabs->tabText(1), u"VLAN-Verwaltung (6)"_s);
        // One change is counted although VLAN 1 is marked as changed too: a VLAN that merely
        // gained or lost ports does not add to this number.
        QCOMPARE(w.lblVlanInfo->text(), u"1 VLAN-Änderung(en) vorgemerkt. Portspalten zeigen den Soll-Zustand."_s);
        QCOMPARE(VlanKind(w, 50), int(vkNew));
        QCOMPARE(VlanCell(w, 50, vcUntagged), u"1/1/11-12, 2/1/7"_s);
        QCOMPARE(VlanCell(w, 50, vcStatus), u"neu"_s);
        // The ports left the default VLAN: its membership changes too.
        QCOMPARE(VlanCell(w, 1, vcStatus), u"Ports geändert"_s);

        // The VLAN is created in a block of its own before ports are assigned. Neighbouring ports
        // are joined as "1/1/11 to 1/1/12". No command removes the three ports from VLAN 1,
        // whereas a move between two other VLANs does need one.
        QCOMPARE(Preview(kit), (QStringList{u"vlan 50 name Kameras by port"_s, u"exit"_s, u"vlan 50"_s,
                                            u"tagged lag 1"_s, u"untagged ethe 1/1/11 to 1/1/12 ethe 2/1/7"_s,
                                            u"exit"_s}));
    }

    void newVlanDialogOffersNoIdInUse()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The script calls accept() on a taken id. The dialog has to answer with a message and
        // stay open, and no members dialog may follow.
        kit.User.DialogScripts << [](QDialog &D) {
            auto &dialog = static_cast<TVlanDialog &>(D);
            dialog.IdEdit()->setText(u"99"_s);
            dialog.accept();
            // refused: still open, so the user cancels
        };
        w.btnVlanNew->click();
        QCOMPARE(kit.User.Messages, (QStringList{u"dialog: Neues VLAN"_s, u"info: VLAN 99 existiert bereits."_s}));
        // Still the five VLANs of the fixture, so the refused id has not touched the plan of VLAN
        // 99 by adding another.
        QCOMPARE(w.Plan().Vlans().size(), 5);
        QVERIFY(w.Plan().PendingCommands().isEmpty());
    }

    void renameAndMovePorts()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // This script changes the name and no port, to separate renaming from moving.
        ScriptMembers(kit, TMembersScript().Rename(u"Voice"_s));
        SelectAndClick(w, 20, w.btnVlanEdit);
        QCOMPARE(w.Plan().Vlans().value(20).Name, u"Voice"_s);
        QCOMPARE(VlanKind(w, 20), int(vkRenamed));
        QVERIFY(!kit.LogLines().last().startsWith(u"VLAN 20"_s)); // no port counted, no line
        QCOMPARE(Preview(kit), (QStringList{u"vlan 20 name Voice"_s, u"exit"_s}));

        // A double click on the row of VLAN 10 opens its members.
        ScriptMembers(kit, TMembersScript().Untagged({u"1/1/9"_s}, {u"1/1/1"_s}).Tagged({u"2/1/12"_s}, {u"lag1"_s}));
        const QModelIndex row10 = w.VlanModel()->index(w.VlanModel()->TableRowOf(10), vcName);
        Q_EMIT w.VlanGrid->activated(row10);
        QCOMPARE(kit.User.Messages.last(), u"dialog: VLAN 10 bearbeiten"_s);
        // One port for each kind of move: 1/1/9 comes in untagged, 1/1/1 drops back to VLAN 1,
        // 2/1/12 becomes tagged and lag1 stops being tagged.
        QVERIFY(Logged(kit, u"VLAN 10 (Clients): 1 Port(s) untagged hinzugefügt, 1 ins Default-VLAN 1 "
                            u"zurückgesetzt, 1 tagged hinzugefügt, 1 tagged entfernt (vorgemerkt)."_s));
        QCOMPARE(kit.Row(P(1, 1, 1)).SollU, 1);
        // Losing the untagged VLAN leaves the port's tagged VLANs alone.
        QCOMPARE(kit.Row(P(1, 1, 1)).SollT, (TVlanIds{20}));
        QCOMPARE(kit.Row(P(1, 1, 9)).SollU, 10);
        QCOMPARE(kit.Row(Lag(1)).SollT, (TVlanIds{20, 30, 99}));
        QCOMPARE(kit.Row(P(2, 1, 12)).SollT, (TVlanIds{10}));
        QCOMPARE(VlanKind(w, 10), int(vkPortsChanged));
        // VLAN 30 was not edited, but it lost 1/1/9 to VLAN 10 and is marked for that.
        QCOMPARE(VlanCell(w, 30, vcStatus), u"Ports geändert"_s);
        // All removals come before the additions, which is why "vlan 10" appears twice: 1/1/9 has
        // to leave VLAN 30 before it can become untagged in VLAN 10. 1/1/1 needs no command for
        // VLAN 1, since leaving VLAN 10 is enough.
        QCOMPARE(Preview(kit),
                 (QStringList{u"vlan 20 name Voice"_s, u"exit"_s, u"vlan 10"_s, u"no untagged ethe 1/1/1"_s,
                              u"no tagged lag 1"_s, u"exit"_s, u"vlan 30"_s, u"no untagged ethe 1/1/9"_s, u"exit"_s,
                              u"vlan 10"_s, u"tagged ethe 2/1/12"_s, u"untagged ethe 1/1/9"_s, u"exit"_s}));
    }

    void membersDialogCaptionsFollowThePlan()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // 2/1/11 carries no untagged VLAN, so none is planned for it either.
        auto state = ParseRunningConfig(Fixture(u"two-unit-config.txt"_s)
                                            .replace(u"vlan 1 name DEFAULT-VLAN by port\n"_s,
                                                     u"vlan 1 name DEFAULT-VLAN by port\n no untagged ethe 2/1/11\n"_s));
        state->ApplyInterfacesBrief(Fixture(u"status.txt"_s));
        w.ShowState(std::move(state), u"Testdaten"_s, false);
        // QString::replace changes nothing, and says nothing, when its text is not found. This
        // check makes sure the edited configuration really has a port without an untagged VLAN.
        QCOMPARE(kit.Row(P(2, 1, 11)).SollU, 0);
        // The name is only planned, so the caption below shows whether the dialog reads planned
        // names.
        QVERIFY(kit.PlanName(P(2, 1, 10), u"Drucker 3"_s));
        QStringList captions;
        // Capturing by reference works here because the dialog runs inside SelectAndClick, while
        // captions is still alive. The script never accepts, so the dialog counts as cancelled.
        kit.User.DialogScripts << [&](QDialog &D) {
            TCheckList &u = *static_cast<TVlanMembersDialog &>(D).UntaggedList();
            for (const QString &port : {u"1/1/1"_s, u"1/1/9"_s, u"2/1/10"_s, u"2/1/11"_s})
                captions << u.Caption(ItemOf(u, port));
        };
        SelectAndClick(w, 10, w.btnVlanEdit);
        // Four cases: 1/1/1 is already in VLAN 10 and gets no hint, 1/1/9 names the VLAN it would
        // leave, 2/1/10 names the default VLAN, and 2/1/11 has neither a name nor a VLAN to show.
        QCOMPARE(captions, (QStringList{u"1/1/1  Empfang PC"_s, u"1/1/9  srv-01   (jetzt untagged: 30 (Server LAN))"_s,
                                        u"2/1/10  Drucker 3   (jetzt untagged: 1 (DEFAULT-VLAN))"_s, u"2/1/11"_s}));
        QCOMPARE(kit.Row(P(1, 1, 1)).SollU, 10); // cancelled: nothing changed
    }

    void deleteUndeleteAndRevive()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The four ports are 1/1/9, 1/1/10 and 2/1/5, which are untagged, and lag1, which is
        // tagged.
        const QString question = u"confirm: VLAN 30 (Server LAN) löschen?\r\n\r\n4 Port(s) verwenden es. "
                                 u"Untagged-Ports fallen ins Default-VLAN 1 zurück, Tagged-Zuordnungen entfallen."_s;
        // The question is declined first, to show that asking alone changes neither the VLAN nor
        // its ports.
        kit.User.ConfirmAnswers = {false};
        SelectAndClick(w, 30, w.btnVlanDelete);
        QCOMPARE(kit.User.Messages, QStringList{question});
        QVERIFY(!w.Plan().Vlans().value(30).Delete);
        QCOMPARE(kit.Row(P(1, 1, 9)).SollU, 30);

        kit.User.ConfirmAnswers = {true};
        w.btnVlanDelete->click();
        QVERIFY(w.Plan().Vlans().value(30).Delete);
        QVERIFY(Logged(kit, u"VLAN 30 zum Löschen vorgemerkt."_s));
        for (TPortKey port : {P(1, 1, 9), P(1, 1, 10), P(2, 1, 5)})
            QCOMPARE(kit.Row(port).SollU, 1);
        QCOMPARE(kit.Row(Lag(1)).SollT, (TVlanIds{10, 20, 99}));
        QCOMPARE(VlanKind(w, 30), int(vkDeleted));
        QCOMPARE(VlanCell(w, 30, vcStatus), u"wird gelöscht"_s);
        QCOMPARE(VlanCell(w, 30, vcUntaggedCount), u"0"_s);
        // One command does it all. The planned port moves follow from deleting the VLAN, so no "no
        // untagged" or "no tagged" lines are listed.
        QCOMPARE(Preview(kit), QStringList{u"no vlan 30"_s});

        // A VLAN marked for deletion has no members dialog.
        w.btnVlanEdit->click();
        QCOMPARE(kit.User.Messages.last(), u"error: Das VLAN ist zum Löschen vorgemerkt."_s);

        // The same command takes the mark back; the ports stay in the default VLAN.
        const qsizetype boxes = kit.User.Messages.size();
        w.btnVlanDelete->click();
        // No new message means that taking the mark back asks no question.
        QCOMPARE(kit.User.Messages.size(), boxes);
        QVERIFY(!w.Plan().Vlans().value(30).Delete);
        QVERIFY(Logged(kit, u"Löschen von VLAN 30 zurückgenommen (Port-Zuordnungen bitte prüfen)."_s));
        // Undeleting restores the VLAN but not its members, which is why the log line asks to
        // check the ports.
        QCOMPARE(kit.Row(P(1, 1, 9)).SollU, 1);

        // Deleted again and revived by "Neues VLAN ..." with its id and a new name.
        kit.User.ConfirmAnswers = {true};
        w.btnVlanDelete->click();
        QVERIFY(w.Plan().Vlans().value(30).Delete);
        ScriptNewVlan(kit, u"30"_s, u"Srv"_s); // the members dialog that follows is cancelled
        w.btnVlanNew->click();
        QCOMPARE(kit.User.Messages.mid(kit.User.Messages.size() - 2),
                 (QStringList{u"dialog: Neues VLAN"_s, u"dialog: VLAN 30 bearbeiten"_s}));
        const TVlanPlan plan = w.Plan().Vlans().value(30);
        // The VLAN still exists on the switch, so reviving it under a new name gives a renaming
        // and not a new VLAN. The plan was made by the first dialog and stays although the members
        // dialog is cancelled.
        QVERIFY(!plan.Delete && plan.Exists);
        QCOMPARE(plan.Name, u"Srv"_s);
        QCOMPARE(plan.Status(), u"umbenennen"_s);
        QVERIFY(Logged(kit, u"VLAN 30 (Srv) vorgemerkt."_s));
        QCOMPARE(kit.Row(P(1, 1, 9)).SollU, 1);
    }

    void deletingANewVlanLeavesNoTrace()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        ScriptNewVlan(kit, u"50"_s, u"Kameras"_s);
        // Covers untagged and tagged members on both units and a LAG. 1/1/1 keeps its untagged
        // VLAN 10 and gains a tag, so discarding has to undo both kinds of assignment.
        ScriptMembers(kit, TMembersScript().Untagged({u"1/1/11"_s, u"2/1/7"_s}).Tagged({u"lag1"_s, u"1/1/1"_s}));
        w.btnVlanNew->click();
        QCOMPARE(w.SelectedVlan(), 50);
        kit.User.ConfirmAnswers = {true};
        w.btnVlanDelete->click();
        QVERIFY(kit.User.Messages.last().startsWith(u"confirm: VLAN 50 (Kameras) löschen?\r\n\r\n4 Port(s)"_s));
        QVERIFY(Logged(kit, u"Neues VLAN 50 verworfen."_s));
        QVERIFY(!w.Plan().Vlans().contains(50));
        QCOMPARE(w.VlanRowIds(), (QList<int>{1, 10, 20, 30, 99}));
        // Deleting an existing VLAN leaves ports changed; here every row must equal the switch's
        // state again, or the preview would send commands for a VLAN that was never created.
        for (const TPortRow &row : w.Plan().Rows())
            QVERIFY2(!row.Changed(), qPrintable(PortToStr(row.Port)));
        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        QCOMPARE(w.Plan().CollectPending(ports, vlans), 0);
        QVERIFY(w.Plan().VlanSpecs().isEmpty());
        // Must run before the next check, because it is the preview's click that writes the
        // "Nichts zu tun" line.
        QCOMPARE(Preview(kit), QStringList());
        QCOMPARE(kit.LogLines().last(), u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s);
    }

    void defaultVlanRules()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Refused outright: the error is the sole message, with no question before it. VLAN 1
        // stays selected for the edit further down.
        SelectAndClick(w, 1, w.btnVlanDelete);
        QCOMPARE(kit.User.Messages, QStringList{u"error: Das Default-VLAN kann nicht gelöscht werden."_s});
        QVERIFY(!w.Plan().Vlans().value(1).Delete);

        // "Keine" cannot take ports out of the default VLAN; ticking 1/1/2 brings it in.
        bool lockedShown = false;
        ScriptMembers(kit, TMembersScript().Untagged({u"1/1/2"_s}).First([&](TVlanMembersDialog &D) {
                                TCheckList &u = *D.UntaggedList();
                                // A member of the default VLAN is shown ticked but locked, because
                                // an untagged port has to be moved into another VLAN rather than
                                // merely taken out of this one.
                                lockedShown = !u.ItemEnabled(ItemOf(u, u"1/1/11"_s)) && u.Checked(ItemOf(u, u"1/1/11"_s));
                                u.CheckShown(false);
                            }));
        w.btnVlanEdit->click();
        QVERIFY(lockedShown);
        QCOMPARE(kit.Row(P(1, 1, 11)).SollU, 1);
        QCOMPARE(kit.Row(P(1, 1, 2)).SollU, 1);
        // Moving 1/1/2 from VLAN 10 to VLAN 1 leaves its tagged VLAN 20 in place.
        QCOMPARE(kit.Row(P(1, 1, 2)).SollT, (TVlanIds{20}));
        QVERIFY(Logged(kit, u"VLAN 1 (DEFAULT-VLAN): 1 Port(s) untagged hinzugefügt, 0 ins Default-VLAN 1 "
                            u"zurückgesetzt, 0 tagged hinzugefügt, 0 tagged entfernt (vorgemerkt)."_s));
        // Leaving VLAN 10 already puts the port back into the default VLAN, so no block for VLAN 1
        // is needed.
        QCOMPARE(Preview(kit), (QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/2"_s, u"exit"_s}));
    }

    void groupPortsAreLeftAlone()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The two groups differ in whose ports they hold: "Telefone" has 1/1/3 on the stack shown,
        // "Anderswo" has its port under another stack id.
        AddGroup(kit, u"Telefone"_s, 10, {20}, w.Stack()->Id, {P(1, 1, 3)});
        AddGroup(kit, u"Anderswo"_s, 99, {}, u"00000000-0000-0000-0000-000000000000"_s, {P(1, 1, 24)});
        // The groups were appended directly to the site, so the window has to be refreshed before
        // the port is locked.
        w.RefreshAll();
        QString caption;
        ScriptMembers(kit, TMembersScript().First([&](TVlanMembersDialog &D) {
                                TCheckList &u = *D.UntaggedList();
                                TCheckList &t = *D.TaggedList();
                                const int i = ItemOf(t, u"1/1/3"_s);
                                caption = t.Caption(i);
                                // The port is locked in both lists, not just in the one for the
                                // group's tagged VLAN.
                                QVERIFY(!t.ItemEnabled(i) && !u.ItemEnabled(i));
                                t.CheckShown(false);
                                t.SetChecked(i, false); // even a forced untick is not taken over
                            }));
        SelectAndClick(w, 20, w.btnVlanEdit);
        QCOMPARE(caption, u"1/1/3   [Gruppe „Telefone“]"_s);
        QCOMPARE(kit.Row(P(1, 1, 3)).SollT, (TVlanIds{20}));
        // With these seven ports and lag1, eight tagged members are removed; 1/1/3 is the one
        // left, and the log line below counts 8 accordingly.
        for (int p : {1, 2, 4, 5, 6, 7, 8})
            QCOMPARE(kit.Row(P(1, 1, p)).SollT, TVlanIds{});
        QCOMPARE(kit.Row(Lag(1)).SollT, (TVlanIds{10, 30, 99}));
        QVERIFY(Logged(kit, u"VLAN 20 (VoIP): 0 Port(s) untagged hinzugefügt, 0 ins Default-VLAN 1 zurückgesetzt, "
                            u"0 tagged hinzugefügt, 8 tagged entfernt (vorgemerkt)."_s));

        // The group's VLANs cannot be deleted; a group without ports here does not count.
        w.btnVlanDelete->click();
        QCOMPARE(kit.User.Messages.last(), u"error: VLAN 20 wird von der Gruppe „Telefone“ verwendet (Ports auf "
                                           u"diesem Stack). Bitte zuerst die VLANs der Gruppe ändern."_s);
        // VLAN 10 is the group's untagged VLAN, so the rule covers both roles a VLAN can have in a
        // group.
        SelectAndClick(w, 10, w.btnVlanDelete);
        QVERIFY(kit.User.Messages.last().contains(u"„Telefone“"_s));
        SelectAndClick(w, 99, w.btnVlanDelete);
        QVERIFY(kit.User.Messages.last().startsWith(u"confirm: VLAN 99 (MGMT) löschen?"_s));
        // No answer was queued for this question, and it counts as declined.
        QVERIFY(!w.Plan().Vlans().value(99).Delete);
    }

    void csvRoundTrip()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The semicolon is also the field separator, so this name forces quoting in the export and
        // tests unquoting in the import.
        QVERIFY(kit.PlanVlanName(20, u"Voice; Fax"_s));
        QVERIFY(kit.PlanNewVlan(50, u"Kameras"_s));
        QVERIFY(kit.PlanUntagged(P(1, 1, 11), 50));
        QVERIFY(kit.PlanUntagged(P(2, 1, 7), 50));
        w.HeaderClick(ctVlans, vcName);
        w.HeaderClick(ctVlans, vcName); // descending by planned name
        const QString file = kit.Folder.FilePath(u"vlans-out"_s);
        kit.User.Files << file; // without extension: ".csv" is added
        w.btnVlanExport->click();
        QCOMPARE(kit.LogLines().last(), u"VLAN-Liste exportiert: "_s + file + u".csv"_s);
        QByteArray raw;
        const QStringList lines = FileLines(file + u".csv"_s, &raw);
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        // Rows follow the table's current order, here by name descending. Counts add up the
        // ranges: VLAN 20 has 8 ports plus lag1, so 9; VLAN 1 has 12 + 2 + 1 + 4 + 2 + 1 = 22.
        QCOMPARE(lines, (QStringList{u"vlan;name;status;untagged;anzahl_untagged;tagged;anzahl_tagged"_s,
                                     u"20;\"Voice; Fax\";umbenennen;;0;1/1/1-8, lag1;9"_s,
                                     u"30;Server LAN;;1/1/9-10, 2/1/5;3;lag1;1"_s,
                                     u"99;MGMT;;1/1/24, 2/1/12;2;lag1;1"_s,
                                     u"50;Kameras;neu;1/1/11, 2/1/7;2;;0"_s,
                                     u"1;DEFAULT-VLAN;Ports geändert;1/1/12-23, 1/2/1-2, 2/1/6, 2/1/8-11, 2/2/1-2, lag1;22;;0"_s,
                                     u"10;Clients;;1/1/1-8, 2/1/1-4;12;lag1;1"_s}));
        // The unit filter reaches the member columns of the file too.
        w.SetUnitFilter(2);
        w.btnVlanExport->setEnabled(true);
        // The same file is written again. The import below therefore reads the export filtered to
        // unit 2, which still lists the VLANs themselves.
        kit.User.Files << file + u".csv"_s;
        w.btnVlanExport->click();
        // 1/1/11 is on unit 1 and drops out, so the count falls from 2 to 1.
        QVERIFY(FileLines(file + u".csv"_s).contains(u"50;Kameras;neu;2/1/7;1;;0"_s));

        // A second window with an unchanged fixture, so whatever it plans can come from the file
        // alone.
        TWindowKit other;
        other.ShowFixture();
        other.User.Files << file + u".csv"_s;
        other.Window->btnVlanCsvImport->click();
        QCOMPARE(other.User.Messages, QStringList());
        // VLAN 50 is new and VLAN 20 has another name; the other rows repeat the names already
        // there and count as neither.
        QCOMPARE(other.LogLines().last(), u"VLAN-CSV importiert: 1 neu, 1 umbenannt."_s);
        QCOMPARE(other.Window->Plan().Vlans().value(20).Name, u"Voice; Fax"_s);
        QCOMPARE(other.Window->Plan().Vlans().value(50).Name, u"Kameras"_s);
        QVERIFY(!other.Window->Plan().Vlans().value(50).Exists);
        // The import changes no port.
        QCOMPARE(other.Row(P(1, 1, 11)).SollU, 1);
        QList<TVlanSpec> specs = other.Window->Plan().VlanSpecs();
        // Both lists are sorted by id first, so the comparison does not depend on the order in
        // which VlanSpecs() returns them.
        std::sort(specs.begin(), specs.end(), [](const TVlanSpec &A, const TVlanSpec &B) { return A.Vid < B.Vid; });
        QList<TVlanSpec> expected = w.Plan().VlanSpecs();
        std::sort(expected.begin(), expected.end(), [](const TVlanSpec &A, const TVlanSpec &B) { return A.Vid < B.Vid; });
        // Checked before the loop, which indexes both lists with one counter.
        QCOMPARE(specs.size(), expected.size());
        for (int i = 0; i < specs.size(); ++i) {
            QCOMPARE(specs[i].Vid, expected[i].Vid);
            QCOMPARE(specs[i].Name, expected[i].Name);
            QCOMPARE(specs[i].Delete, expected[i].Delete);
        }
    }

    void csvImport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("vid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("log");
        // 40 characters, so the cut to 32 ends at the letter v.
        const QString long40 = u"0123456789abcdefghijklmnopqrstuvwxyzABCD"_s;
        QTest::newRow("aliases, comma, quotes removed")
            << u"vid,bezeichnung\n60,\"Lager \"\"Nord\"\"\"\n"_s << 60 << u"Lager Nord"_s
            << u"VLAN-CSV importiert: 1 neu, 0 umbenannt."_s;
        QTest::newRow("over 32 characters cut")
            << u"# Liste\nID;Name\n61;"_s + long40 + u"\n"_s << 61 << long40.left(32)
            << u"VLAN-CSV importiert: 1 neu, 0 umbenannt."_s;
        // An empty name field means "no change" for a VLAN that has a name, not "remove the name".
        QTest::newRow("empty name keeps the name") << u"Vlan-Id;Vlan-Name\n20;\n"_s << 20 << u"VoIP"_s
                                                   << u"VLAN-CSV importiert: 0 neu, 0 umbenannt."_s;
        QTest::newRow("same name is no renaming") << u"vlan;name\n30;Server LAN\n"_s << 30 << u"Server LAN"_s
                                                  << u"VLAN-CSV importiert: 0 neu, 0 umbenannt."_s;
        // For a VLAN that did not exist, a file without a name column gives an empty name.
        QTest::newRow("without name column") << u"vlan\n70\n"_s << 70 << u""_s
                                             << u"VLAN-CSV importiert: 1 neu, 0 umbenannt."_s;
    }
    void csvImport()
    {
        QFETCH(QString, text);
        QFETCH(int, vid);
        QFETCH(QString, name);
        QFETCH(QString, log);
        TWindowKit kit;
        kit.ShowFixture();
        kit.User.Files << kit.Folder.WriteFile(u"in.csv"_s, text);
        kit.Window->btnVlanCsvImport->click();
        QCOMPARE(kit.User.Messages, QStringList());
        // Needed before the name check: value() of a missing id returns a default plan, whose name
        // could pass for the empty one expected in the "without name column" row.
        QVERIFY(kit.Window->Plan().Vlans().contains(vid));
        QCOMPARE(kit.Window->Plan().Vlans().value(vid).Name, name);
        QCOMPARE(kit.LogLines().last(), log);
        QCOMPARE(kit.Window->VlanRowIds().contains(vid), true);
    }

    void csvImportNeverDeletesAndRevives()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        kit.User.ConfirmAnswers = {true};
        SelectAndClick(w, 30, w.btnVlanDelete);
        QVERIFY(w.Plan().Vlans().value(30).Delete);
        // The file names one VLAN out of five. The other four must stay, and being listed is
        // enough to take back the deletion mark.
        kit.User.Files << kit.Folder.WriteFile(u"in.csv"_s, u"vlan;name\n30;Server neu\n"_s);
        w.btnVlanCsvImport->click();
        QVERIFY(!w.Plan().Vlans().value(30).Delete);
        QCOMPARE(w.Plan().Vlans().value(30).Name, u"Server neu"_s);
        QCOMPARE(w.Plan().Vlans().size(), 5);
        // The revived VLAN exists on the switch, so it counts as renamed and not as new.
        QCOMPARE(kit.LogLines().last(), u"VLAN-CSV importiert: 0 neu, 1 umbenannt."_s);
    }

    void csvImportFaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString one = u"VLAN-CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\n"_s;
        QTest::newRow("letters in row 3") << u"vlan;name\n50;A\n51;B\nabc;C\n"_s
                                          << one + u"Zeile 4, Spalte „vlan“, Wert „abc“: ungültige VLAN-ID \"abc\""_s;
        // 0 and 4096 lie just outside the accepted ids at either end.
        QTest::newRow("0") << u"vlan;name\n50;A\n0;B\n"_s
                           << one + u"Zeile 3, Spalte „vlan“, Wert „0“: ungültige VLAN-ID \"0\""_s;
        QTest::newRow("4096") << u"vlan;name\n4096;B\n50;A\n"_s
                              << one + u"Zeile 2, Spalte „vlan“, Wert „4096“: ungültige VLAN-ID \"4096\""_s;
        // The row "B" has one field while the id is the second column, so a missing field is
        // reported like an empty value.
        QTest::newRow("empty id") << u"name;vlan\nA;50\nB\n"_s
                                  << one + u"Zeile 3, Spalte „vlan“, Wert „“: ungültige VLAN-ID \"\""_s;
        // Every problem of the file at once, a name the switch would act on among them.
        QTest::newRow("all problems")
            << u"vlan;name\nabc;A\n52;Kamera\u007f\u007fno vlan 30\n4096;B\n"_s
            << u"VLAN-CSV: 3 Problem(e) in der Datei – nichts übernommen.\r\n"
               u"Zeile 2, Spalte „vlan“, Wert „abc“: ungültige VLAN-ID \"abc\"\r\n"
               u"Zeile 3, Spalte „name“, Wert „Kamera\u2421\u2421no vlan 30“: Der VLAN-Name enthält das Steuerzeichen DEL "
               u"(U+007F) an Stelle 7 – erlaubt sind nur druckbare Zeichen ohne „?“.\r\n"
               u"Zeile 4, Spalte „vlan“, Wert „4096“: ungültige VLAN-ID \"4096\""_s;
        // Without the id column no row can be read, so a single message about the header replaces
        // the list of problems.
        QTest::newRow("no id column") << u"name;ports\nA;1/1/1\n"_s
                                      << u"VLAN-CSV: Spalte \"vlan\" fehlt. Erwartete Kopfzeile: vlan;name"_s;
        QTest::newRow("empty file") << u"# nur Kommentar\n\n"_s << u"CSV ist leer."_s;
    }
    void csvImportFaults()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Taken after the fixture is shown, so the comparison at the end covers just the import.
        const QStringList logBefore = kit.LogLines();
        kit.User.Files << kit.Folder.WriteFile(u"in.csv"_s, text);
        w.btnVlanCsvImport->click();
        // The whole text is compared as a single message, so several problems must arrive in one
        // box and in file order.
        QCOMPARE(kit.User.Messages, QStringList{u"error: "_s + error});
        // Nothing half-applied: no plan from the rows before the faulty one.
        QCOMPARE(w.Plan().Vlans().keys(), (QList<int>{1, 10, 20, 30, 99}));
        QCOMPARE(kit.LogLines(), logBefore);
    }

    void sortFilterAndSavedLayout()
    {
        TWindowKit kit;
        kit.ShowFixture();
        // A pointer and not a reference, because the window is replaced halfway through the test.
        TFormMain *w = kit.Window.get();
        QVERIFY(kit.PlanUntagged(P(2, 1, 12), 10)); // out of 99, on unit 2
        // Header clicks through the real header: ascending, descending, none.
        Q_EMIT w->VlanGrid->horizontalHeader()->sectionClicked(vcUntaggedCount);
        // After the move the counts are 0 for VLAN 20, 1 for 99, 3 for 30, 13 for 10 and 24 for 1.
        // No two are equal, so the order is unambiguous.
        QCOMPARE(w->VlanRowIds(), (QList<int>{20, 99, 30, 10, 1}));
        QCOMPARE(w->VlanModel()->headerData(vcUntaggedCount, Qt::Horizontal).toString(), u"Anz. ▲"_s);
        Q_EMIT w->VlanGrid->horizontalHeader()->sectionClicked(vcUntaggedCount);
        QCOMPARE(w->VlanRowIds(), (QList<int>{1, 10, 30, 99, 20}));
        Q_EMIT w->VlanGrid->horizontalHeader()->sectionClicked(vcUntaggedCount);
        // The third click removes the sort and the order by id returns.
        QCOMPARE(w->VlanRowIds(), (QList<int>{1, 10, 20, 30, 99}));
        QCOMPARE(w->VlanModel()->headerData(vcUntaggedCount, Qt::Horizontal).toString(), u"Anz."_s);
        QCOMPARE(w->SortCol(ctPorts), -1); // the port table keeps its own sort

        // Unit 2: member columns of that unit only, the change on it still shown as such.
        w->SetUnitFilter(2);
        QCOMPARE(VlanCell(*w, 10, vcUntagged), u"2/1/1-4, 2/1/12"_s);
        // What is left of VLAN 99 is 1/1/24 on unit 1, so its column is empty for unit 2.
        QCOMPARE(VlanCell(*w, 99, vcUntagged), QString());
        QCOMPARE(VlanCell(*w, 99, vcStatus), u"Ports geändert"_s);
        QCOMPARE(w->lblVlanInfo->text(), u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter "
                                         u"Port-Änderungen).  Portspalten nur für: "_s
                                             + w->UnitCaption(2) + u"."_s);

        // A hidden column and the sort survive a restart.
        w->ToggleColumn(ctVlans, vcIstName);
        w->HeaderClick(ctVlans, vcStatus);
        w->HeaderClick(ctVlans, vcStatus);
        QVERIFY(w->VlanGrid->isColumnHidden(vcIstName));
        // The old window is destroyed before a new one opens the same settings.ini, so the layout
        // can return through that file alone. From here w dangles until it is set again below.
        kit.Window.reset();
        kit.Window = std::make_unique<TFormMain>(kit.User, QStringList(), kit.Folder.FilePath(u"settings.ini"_s));
        w = kit.Window.get();
        kit.ShowFixture();
        // The new window starts without the earlier plan, so the move is planned again to give the
        // status column something to sort.
        QVERIFY(kit.PlanUntagged(P(2, 1, 12), 10));
        QVERIFY(w->VlanGrid->isColumnHidden(vcIstName));
        QVERIFY(!w->VlanGrid->isColumnHidden(vcName));
        // The menu items are one list with the port table's columns first, so a VLAN column's item
        // is found after PortColumnCount.
        QVERIFY(!w->ColMenuItems().at(int(PortColumnCount) + int(vcIstName))->isChecked());
        QCOMPARE(w->SortCol(ctVlans), int(vcStatus));
        QVERIFY(w->SortDesc(ctVlans));
        QCOMPARE(w->VlanModel()->headerData(vcStatus, Qt::Horizontal).toString(), u"Status ▼"_s);
        // Descending: the unchanged ones (ids descending) first, the changes last.
        QCOMPARE(w->VlanRowIds(), (QList<int>{30, 20, 1, 99, 10}));
        w->ShowAllColumns(ctVlans);
        QVERIFY(!w->VlanGrid->isColumnHidden(vcIstName));
        w->ResetSort(ctVlans);
        QCOMPARE(w->VlanRowIds(), (QList<int>{1, 10, 20, 30, 99}));
    }

    void screenshotOfTheTab()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // VLAN 30 marked for deletion in the site's stored plans, its ports not yet moved.
        kit.PlanStored({}, {TPendingVlan{30, u"Server LAN"_s, true}});
        QVERIFY(kit.PlanVlanName(20, u"Voice"_s));
        QVERIFY(kit.PlanNewVlan(50, u"Kameras"_s));
        QVERIFY(kit.PlanUntagged(P(1, 1, 11), 50));
        QVERIFY(kit.PlanUntagged(P(1, 1, 24), 10));
        w.Tabs->setCurrentWidget(w.TabVlans);
        // VLAN 10 is selected, which keeps the selection away from rows 50 and 30, whose colours
        // are measured below.
        w.SelectVlan(10);
        w.show();
        // The window has to be on screen and laid out before it is grabbed, or the cell positions
        // would not be final.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SetSkin(skDark);
        const QString folder = KelmarTest::ScreenshotFolder();
        const QPixmap shot = w.grab();
        const QString file = folder + u"/talmero-vlans-dark.png"_s;
        QVERIFY2(shot.save(file), qPrintable(file));
        // The tints are drawn: the status cell of the new VLAN is green, of the deleted one red.
        const QImage view = w.VlanGrid->viewport()->grab().toImage();
        const auto colourAt = [&](int Vid) {
            const QRect cell = w.VlanGrid->visualRect(w.VlanModel()->index(w.VlanModel()->TableRowOf(Vid), vcStatus));
            // Samples a point near the cell's right edge, away from where the text starts, to hit
            // the background and not a letter.
            return QColor(view.pixel(cell.right() - 3, cell.center().y()));
        };
        const QColor green = colourAt(50);
        const QColor red = colourAt(30);
        // A margin of 30 is asked for so that a grey or barely tinted background, whose channels
        // are nearly equal, does not pass.
        QVERIFY2(green.green() > green.red() + 30, qPrintable(green.name()));
        QVERIFY2(red.red() > red.green() + 30, qPrintable(red.name()));
    }
};

// Registers the class with the test runner. The .moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
TALMERO_TEST(TestFormMainVlans)
#include "tst_formmain_vlans.moc"
