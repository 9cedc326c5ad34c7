// The VLAN dialogs on real widgets: the id and name checks of the VLAN dialog in their order,
// the shared name test (quote refusal, the question for umlauts with No as the answer that
// keeps the dialog open), results written only on OK; the members dialog's columns, captions,
// locks of the default VLAN and of group ports, the toggle rules, its name check and result;
// and a screenshot of the members dialog in the dark skin.
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/vlandialog.h"
#include "ui/dialogs/vlanmembersdialog.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/checkvlanname.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The expected boxes are written as the scripted user records them: "info:" for a plain message,
// "confirm:" for a question that takes an answer. The tests compare the full text, so a changed
// word or dash in a dialog's message has to be changed here as well.
const QString IdRange = u"info: Die VLAN-ID muss zwischen 1 und 4095 liegen."_s;
const QString QuoteRefused = u"info: Der Name darf keine Anführungszeichen enthalten."_s;
const QString UmlautQuestion = u"confirm: Der Name enthält Umlaute/Sonderzeichen. Nicht jede FastIron-Version "
                                u"speichert diese korrekt. Trotzdem verwenden?"_s;
const QString NameRequired = u"info: Ein vorhandener VLAN-Name kann nicht gelöscht, nur geändert werden."_s;

// Six ports: untagged in 10, tagged in 10, untagged in 1, a group port tagged in 10, one in
// both marks on the way in (tagged wins nothing: untagged counts), a named port elsewhere.
QList<TVlanPortItem> SampleItems()
{
    // The order in an item is port, port name, VLAN it is untagged in now, Untagged, Tagged,
    // group. The tests address the ports by position, so 0 is 1/1/1, 3 the group port 2/1/4 and 4
    // the port with both marks. Inserting or reordering entries shifts the expected lists in the
    // tests below.
    return {
        {u"1/1/1"_s, u"Empfang"_s, u""_s, true, false, u""_s},
        {u"1/1/2"_s, u""_s, u"1 (DEFAULT-VLAN)"_s, false, true, u""_s},
        {u"1/1/3"_s, u""_s, u"1 (DEFAULT-VLAN)"_s, false, false, u""_s},
        {u"2/1/4"_s, u"Kamera"_s, u"30 (Kameras)"_s, false, true, u"Kameras"_s},
        {u"2/1/5"_s, u""_s, u""_s, true, true, u""_s},
        {u"lag 1"_s, u"Uplink"_s, u"99 (MGMT)"_s, false, false, u""_s},
    };
}

// Reads one property of the whole list, the enabled flags or the ticks, so that one comparison
// covers all items and also catches a change on a port the test did not touch.
QList<bool> States(const TCheckList &List, bool Enabled)
{
    QList<bool> states;
    for (int i = 0; i < List.Count(); ++i)
        states << (Enabled ? List.ItemEnabled(i) : List.Checked(i));
    return states;
}

// Runs the members dialog with the script and returns whether it was accepted.
bool RunMembers(TScriptedUser &User, int Vid, int DefaultVlan, bool Required, QString &Name,
                QList<TVlanPortItem> &Items, std::function<void(TVlanMembersDialog &)> Script)
{
    // The script is queued before the dialog opens, because ShowVlanMembersDialog returns only
    // when the dialog is over. The cast is unchecked and holds because the dialog opened by the
    // next call is a TVlanMembersDialog. Name and Items are passed on by reference and carry both
    // the start values and the result.
    User.DialogScripts << [Script](QDialog &D) { Script(static_cast<TVlanMembersDialog &>(D)); };
    return ShowVlanMembersDialog(User, Vid, DefaultVlan, Required, Name, Items);
}


} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Some tests go through the Show functions with a queued script, which
// covers the return value and the results written back; others build the dialog directly and look
// at its widgets.
class TestVlanDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so a test starts in the light skin even if
    // the one before it switched to dark or stopped at a failure.
    void init() { ApplySkin(skLight); }
    // No init() follows the last test, and that one leaves the dark skin on. This puts the light
    // one back for whatever runs later in the same process.
    void cleanupTestCase() { ApplySkin(skLight); }

    void vlanPortCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("withOther");
        QTest::addColumn<QString>("caption");
        // Two spaces separate the port from its name and three precede each bracketed part. The
        // parts come in the order name, present untagged VLAN, group, and an empty part takes its
        // spacing with it.
        QTest::newRow("bare") << u""_s << u""_s << u""_s << true << u"1/1/5"_s;
        QTest::newRow("name") << u"Drucker"_s << u""_s << u""_s << true << u"1/1/5  Drucker"_s;
        QTest::newRow("other untagged")
            << u"Drucker"_s << u"10 (Clients)"_s << u""_s << true << u"1/1/5  Drucker   (jetzt untagged: 10 (Clients))"_s;
        // withOther = false is what the tagged column uses: the present untagged VLAN is dropped
        // from the caption although the item carries one.
        QTest::newRow("other untagged left out") << u""_s << u"10 (Clients)"_s << u""_s << false << u"1/1/5"_s;
        QTest::newRow("group") << u""_s << u"10"_s << u"Kameras"_s << true
                               << u"1/1/5   (jetzt untagged: 10)   [Gruppe „Kameras“]"_s;
        QTest::newRow("group, tagged column") << u"Kam"_s << u"10"_s << u"Kameras"_s << false
                                              << u"1/1/5  Kam   [Gruppe „Kameras“]"_s;
    }
    void vlanPortCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(QString, group);
        QFETCH(bool, withOther);
        QFETCH(QString, caption);
        // Both marks stay false here; the rows vary just the texts the caption is built from.
        const TVlanPortItem item{u"1/1/5"_s, name, other, false, false, group};
        QCOMPARE(VlanPortCaption(item, withOther), caption);
    }

    void checkVlanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("plain") << u"Server LAN-2_(alt)~"_s << QList<bool>{} << true << QStringList{};
        // An empty name passes the shared test without a box. Whether a name may be left empty is
        // decided by the dialog, as the "required, cleared" row of the members dialog shows.
        QTest::newRow("empty") << u""_s << QList<bool>{} << true << QStringList{};
        // The name holds an umlaut and quotes. One info box and no question shows that the quote
        // test comes first and ends the check.
        QTest::newRow("quote refused without question")
            << u"Büro \"A\""_s << QList<bool>{} << false << QStringList{QuoteRefused};
        QTest::newRow("umlaut, yes") << u"Büro"_s << QList<bool>{true} << true << QStringList{UmlautQuestion};
        QTest::newRow("umlaut, no") << u"Büro"_s << QList<bool>{false} << false << QStringList{UmlautQuestion};
        // A character the switch's line editor acts on is refused before any question.
        QTest::newRow("DEL refused") << u"A\u007F"_s << QList<bool>{} << false
                                     << QStringList{u"info: Der VLAN-Name enthält das Steuerzeichen DEL (U+007F) an "
                                                    u"Stelle 2 – erlaubt sind nur druckbare Zeichen ohne „?“."_s};
        // The position in the message counts from 1: in "Gäste?" the question mark is character 6.
        // The "ä" would lead to the umlaut question, but the refusal comes before it, so that box
        // is missing from the expected list.
        QTest::newRow("question mark refused") << u"Gäste?"_s << QList<bool>{} << false
                                               << QStringList{u"info: Der VLAN-Name enthält ein „?“ (ruft am Switch die "
                                                              u"Hilfe auf) an Stelle 6 – erlaubt sind nur druckbare "
                                                              u"Zeichen ohne „?“."_s};
    }
    void checkVlanName()
    {
        QFETCH(QString, name);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, passes);
        QFETCH(QStringList, boxes);
        TScriptedUser user;
        // The answers are used up by confirm questions, so they must be in place before the call.
        // Rows with an empty list expect no question.
        user.ConfirmAnswers = answers;
        QCOMPARE(CheckVlanName(user, name), passes);
        // Comparing the complete list also proves that no further box appeared.
        QCOMPARE(user.Messages, boxes);
    }

    // The checks run in their order; a refused entry keeps the dialog open as typed.
    void vlanDialogChecks_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("empty id") << true << u""_s << u"A"_s << false << QStringList{IdRange};
        // 0 and 4096 lie just outside the permitted range 1 to 4095; the row "4095" further down
        // covers the upper limit itself. The empty field gives the same message as a number out of
        // range.
        QTest::newRow("0") << true << u"0"_s << u"A"_s << false << QStringList{IdRange};
        QTest::newRow("4096") << true << u"4096"_s << u"A"_s << false << QStringList{IdRange};
        // Id and name are both wrong here, and just the id is reported. The first failed check
        // ends the run, so the user sees one box per click on OK.
        QTest::newRow("id before name") << true << u"0"_s << u"\"x\""_s << false << QStringList{IdRange};
        QTest::newRow("in use") << true << u"20"_s << u"A"_s << false
                                << QStringList{u"info: VLAN 20 existiert bereits."_s};
        QTest::newRow("in use before name") << true << u"20"_s << u"\"x\""_s << false
                                            << QStringList{u"info: VLAN 20 existiert bereits."_s};
        QTest::newRow("quote") << true << u"21"_s << u"a\"b"_s << false << QStringList{QuoteRefused};
        QTest::newRow("umlaut, no") << true << u"21"_s << u"Küche"_s << false << QStringList{UmlautQuestion};
        // The blanks around the name are cut from the result, giving "Rand", while the field keeps
        // them as typed.
        QTest::newRow("4095") << true << u"4095"_s << u"  Rand  "_s << true << QStringList{};
        // 20 is in the list of used ids given to the dialog. For an existing VLAN that is its own
        // id, so the test for use must not apply.
        QTest::newRow("existing: id not checked for use") << false << u"20"_s << u"Voice"_s << true << QStringList{};
    }
    void vlanDialogChecks()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QStringList, boxes);
        TScriptedUser user;
        if (boxes.contains(UmlautQuestion))
            user.ConfirmAnswers = {false};
        bool idEnabled = false;
        QString shownId, typedAfter;
        bool visibleAfter = false;
        // The script captures the locals by reference, which is fine because it runs inside the
        // ShowVlanDialog call below, while they still exist. A failing QCOMPARE in here leaves
        // just the script, not the test function, so the values are collected and compared
        // outside.
        user.DialogScripts << [&](QDialog &D) {
            auto &dialog = static_cast<TVlanDialog &>(D);
            QCOMPARE(dialog.size(), QSize(400, 260));
            idEnabled = dialog.IdEdit()->isEnabled();
            shownId = dialog.IdEdit()->text();
            dialog.IdEdit()->setText(id);
            dialog.NameEdit()->setText(name);
            // The dialog is shown before the click so that isVisible() afterwards tells a refused
            // OK, which leaves it open, from an accepted one, which closes it.
            dialog.show();
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
            visibleAfter = dialog.isVisible();
            typedAfter = dialog.NameEdit()->text();
        };
        int vid = isNew ? 0 : 20;
        // A start value that no row types. If it is still there after a refused OK, the dialog
        // wrote nothing back.
        QString vlanName = u"vorher"_s;
        const bool ok = ShowVlanDialog(user, isNew ? u"Neues VLAN"_s : u"VLAN"_s, isNew, {1, 10, 20}, vid, vlanName);
        QCOMPARE(ok, accepted);
        QCOMPARE(idEnabled, isNew);
        // A new VLAN starts with an empty id field, not with the 0 passed in.
        QCOMPARE(shownId, isNew ? QString() : u"20"_s);
        // The first recorded message is not one of the boxes raised by the checks, so the
        // comparison starts at the second.
        QCOMPARE(user.Messages.mid(1), boxes);
        QCOMPARE(visibleAfter, !accepted);
        QCOMPARE(typedAfter, name);
        if (accepted) {
            QCOMPARE(vid, id.toInt());
            QCOMPARE(vlanName, name.trimmed());
        } else {
            QCOMPARE(vid, isNew ? 0 : 20);
            QCOMPARE(vlanName, u"vorher"_s);
        }
    }

    void vlanDialogIdTakesFourDigitsOnly()
    {
        TScriptedUser user;
        TVlanDialog d(user, u"Neues VLAN"_s, true, {}, 0, QString());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.IdEdit()->setFocus();
        // Real key strokes are needed because a validator on a line edit filters typing but not
        // setText(). The letter, the dash and the blank are dropped, leaving 1, 2, 3, 4, and the 5
        // no longer fits into four digits.
        QTest::keyClicks(d.IdEdit(), u"1a2-3 45"_s);
        QCOMPARE(d.IdEdit()->text(), u"1234"_s);
        QCOMPARE(d.NameEdit()->maxLength(), 32);
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    void membersDialogShowsBothColumns()
    {
        TScriptedUser user;
        TVlanMembersDialog d(user, 10, 1, true, u"Clients"_s, SampleItems());
        QCOMPARE(d.windowTitle(), u"VLAN 10 bearbeiten"_s);
        QCOMPARE(d.size(), QSize(1000, 720));
        QCOMPARE(d.NameEdit()->text(), u"Clients"_s);
        QVERIFY(d.HintLabel()->text().contains(u"Haken entfernen setzt ihn ins Default-VLAN 1 zurück."_s));
        QVERIFY(d.HintLabel()->text().endsWith(u" Ports einer Gruppe [Gruppe …] sind gesperrt – ihre VLANs legt die "
                                               u"Gruppe fest."_s));
        QCOMPARE(d.HintLabel()->palette().color(QPalette::WindowText), HintTextColor());
        TCheckList &u = *d.UntaggedList();
        TCheckList &t = *d.TaggedList();
        QCOMPARE(u.FilterEdit()->placeholderText(), u"Filter: Port, Name oder VLAN"_s);
        QCOMPARE(t.FilterEdit()->placeholderText(), u"Filter: Port oder Name"_s);
        QCOMPARE(u.Caption(1), u"1/1/2   (jetzt untagged: 1 (DEFAULT-VLAN))"_s);
        QCOMPARE(t.Caption(1), u"1/1/2"_s);
        QCOMPARE(u.Caption(3), u"2/1/4  Kamera   (jetzt untagged: 30 (Kameras))   [Gruppe „Kameras“]"_s);
        // Untagged wins over tagged on the way in.
        QCOMPARE(States(u, false), (QList<bool>{true, false, false, false, true, false}));
        QCOMPARE(States(t, false), (QList<bool>{false, true, false, true, false, false}));
        // Tagged is locked where untagged is ticked, untagged where tagged is; the group port in both.
        QCOMPARE(States(u, true), (QList<bool>{true, false, true, false, true, true}));
        QCOMPARE(States(t, true), (QList<bool>{false, true, true, false, false, true}));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Left column (1000 - 24) / 2 - 6 wide, 12 before the right one.
        QWidget *left = u.parentWidget();
        QWidget *right = t.parentWidget();
        // With 24 taken off the dialog's width, 976 remain, half of that is 488, and less half the
        // gap it is 482. The layout has to be done first, hence the wait for the exposed window
        // above.
        QCOMPARE(left->width(), (1000 - 24) / 2 - 6);
        // QRect::right() is the last pixel inside the rectangle (x + width - 1), so the extra 1 is
        // needed to get the true gap.
        QCOMPARE(right->x() - left->geometry().right() - 1, 12);
    }

    void membersDialogForTheDefaultVlan()
    {
        TScriptedUser user;
        TVlanMembersDialog d(user, 1, 1, true, u"DEFAULT-VLAN"_s, SampleItems());
        // Relies on the heading being the first label found under Body(); a label put before it
        // would be picked up instead.
        QLabel *heading = d.Body()->findChildren<QLabel *>().first();
        QCOMPARE(heading->text(), u"VLAN 1  (Default-VLAN)"_s);
        QVERIFY(heading->font().bold());
        QVERIFY(d.HintLabel()->text().startsWith(u"Ein Port ist immer in genau einem VLAN untagged. Haken setzen holt "
                                                 u"den Port in dieses VLAN. Untagged-Ports des Default-VLANs lassen "
                                                 u"sich nur entfernen"_s));
        TCheckList &u = *d.UntaggedList();
        // Its untagged ports cannot be unticked, "Keine" passes them by.
        QVERIFY(!u.ItemEnabled(0));
        QVERIFY(!u.ItemEnabled(4));
        // Unticks the items shown in the list but skips the locked ones, so ports 0 and 4 keep
        // their ticks.
        u.CheckShown(false);
        QCOMPARE(States(u, false), (QList<bool>{true, false, false, false, true, false}));
        // Ticking others brings them in.
        u.SetChecked(2, true);
        const QList<TVlanPortItem> result = d.Result();
        QVERIFY(result[0].Untagged);
        QVERIFY(result[2].Untagged);
        // The port that came in with both marks leaves with one: Result() gives what the lists
        // show, not the marks passed in.
        QVERIFY(result[4].Untagged && !result[4].Tagged);
    }

    void membersDialogToggles()
    {
        TScriptedUser user;
        TVlanMembersDialog d(user, 10, 1, false, QString(), SampleItems());
        TCheckList &u = *d.UntaggedList();
        TCheckList &t = *d.TaggedList();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // 1/1/3: tagged first, so untagged is locked; untick tagged unlocks untagged again.
        t.SetChecked(2, true);
        QVERIFY(!u.ItemEnabled(2));
        t.SetChecked(2, false);
        QVERIFY(u.ItemEnabled(2));
        // Untagged ticked for 1/1/3 locks its tagged item.
        u.SetChecked(2, true);
        QVERIFY(!t.ItemEnabled(2));
        // A port ticked in both (set behind the locks) loses its tagged tick when untagged is toggled.
        t.SetChecked(5, true);
        // SetChecked() gets past the lock that the tagged tick has just put on this item. Ticking
        // untagged then clears the tagged tick and locks the tagged item, so the port cannot end
        // up in both.
        u.SetChecked(5, true);
        QVERIFY(!t.Checked(5));
        QVERIFY(!t.ItemEnabled(5));
        // "Alle" in the tagged list takes only the enabled items: 1/1/2 (already) and not the group port.
        t.CheckShown(true);
        // Items 0, 2, 4 and 5 are locked here because they are ticked as untagged, so "Alle"
        // leaves them out. Item 3 is ticked because it came in tagged, not because of "Alle".
        QCOMPARE(States(t, false), (QList<bool>{false, true, false, true, false, false}));
        // Unticking untagged of 1/1/1 frees its tagged item.
        u.SetChecked(0, false);
        QVERIFY(t.ItemEnabled(0));
        QVERIFY(u.ItemEnabled(0));
    }

    void membersDialogResult()
    {
        TScriptedUser user;
        QString name = u"Clients"_s;
        QList<TVlanPortItem> items = SampleItems();
        // No answer is scripted for this run, and the question then counts as answered No. The
        // script calls accept() rather than clicking OK and still meets the name check.
        const bool ok = RunMembers(user, 10, 1, true, name, items, [](TVlanMembersDialog &D) {
            D.NameEdit()->setText(u"  Büro  "_s);
            D.UntaggedList()->SetChecked(0, false); // 1/1/1 leaves
            D.TaggedList()->SetChecked(0, true);    // ... and becomes tagged
            D.UntaggedList()->SetChecked(1, true);  // 1/1/2 from tagged to untagged
            D.TaggedList()->SetChecked(3, false);   // the group port is locked: no effect
            D.UntaggedList()->SetChecked(3, true);
            D.accept();
        });
        QVERIFY(!ok); // the umlaut question was answered No
        QCOMPARE(name, u"Clients"_s);
        // Port 2/1/5 still has both marks here, so a refused run does not even write back the
        // tidied marks.
        QCOMPARE(items, SampleItems());
        QCOMPARE(user.Messages.last(), UmlautQuestion);

        // Name and items are unchanged after the refusal, so the second run starts from the same
        // state and differs just in the answer.
        user.ConfirmAnswers = {true};
        const bool ok2 = RunMembers(user, 10, 1, true, name, items, [](TVlanMembersDialog &D) {
            D.NameEdit()->setText(u"  Büro  "_s);
            D.UntaggedList()->SetChecked(0, false);
            D.TaggedList()->SetChecked(0, true);
            D.UntaggedList()->SetChecked(1, true);
            D.TaggedList()->SetChecked(3, false);
            D.UntaggedList()->SetChecked(3, true);
            D.accept();
        });
        QVERIFY(ok2);
        QCOMPARE(name, u"Büro"_s);
        QList<bool> untagged, tagged;
        for (const TVlanPortItem &item : items) {
            untagged << item.Untagged;
            tagged << item.Tagged;
        }
        // Port 0 went from untagged to tagged and port 1 the other way. The group port 3 keeps its
        // tagged mark despite both attempts to change it, and port 4 keeps untagged alone.
        QCOMPARE(untagged, (QList<bool>{false, true, false, false, true, false}));
        QCOMPARE(tagged, (QList<bool>{true, false, false, true, false, false}));
    }

    void membersDialogName_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("boxes");
        // Blanks alone count as empty, because the name is trimmed before the test.
        QTest::newRow("required, cleared") << true << u"   "_s << false << QStringList{NameRequired};
        // The VLAN had the name "Alt", yet without the requirement it may be cleared; the result
        // is then an empty name.
        QTest::newRow("not required, cleared") << false << u"   "_s << true << QStringList{};
        QTest::newRow("quote") << false << u"a\"b"_s << false << QStringList{QuoteRefused};
        QTest::newRow("changed") << true << u"Neu"_s << true << QStringList{};
    }
    void membersDialogName()
    {
        QFETCH(bool, required);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QStringList, boxes);
        TScriptedUser user;
        QString name = u"Alt"_s;
        QList<TVlanPortItem> items = SampleItems();
        bool stillOpen = false;
        const bool ok = RunMembers(user, 20, 1, required, name, items, [&](TVlanMembersDialog &D) {
            D.show();
            D.NameEdit()->setText(typed);
            QTest::mouseClick(D.OkButton(), Qt::LeftButton);
            stillOpen = D.isVisible();
        });
        QCOMPARE(ok, accepted);
        QCOMPARE(stillOpen, !accepted);
        QCOMPARE(user.Messages.mid(1), boxes);
        QCOMPARE(name, accepted ? typed.trimmed() : u"Alt"_s);
    }

    void screenshotMembersDialog()
    {
        const QString folder = KelmarTest::ScreenshotFolder();
        // The skin is set before the dialog is built, so the dialog is created with the dark
        // colours.
        ApplySkin(skDark);
        TScriptedUser user;
        QList<TVlanPortItem> items = SampleItems();
        // Adds 19 ports to the six samples so that the lists are well filled in the picture. Ports
        // 10, 15 and 20 get a name with an umlaut, and 7, 14 and 21 are tagged.
        for (int p = 6; p <= 24; ++p)
            items << TVlanPortItem{u"1/1/%1"_s.arg(p), p % 5 == 0 ? u"Büro %1"_s.arg(p) : QString(),
                                   u"1 (DEFAULT-VLAN)"_s, false, p % 7 == 0, QString()};
        TVlanMembersDialog d(user, 10, 1, true, u"Clients"_s, items);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QPixmap shot = d.grab();
        // grab() delivers device pixels, so the sizes agree at a device pixel ratio of 1.
        QCOMPARE(shot.size(), d.size());
        // An average over the whole picture is enough to tell the skins apart and does not depend
        // on single pixels or fonts.
        QVERIFY2(MeanLightness(shot.toImage()) < 0.4, "the dark skin reaches the dialog");
        const QString file = folder + u"/dialog-vlanmembers-dark.png"_s;
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

TALMERO_TEST(TestVlanDialogs)
#include "tst_vlandialogs.moc"
