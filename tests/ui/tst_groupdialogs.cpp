// The assignment and group dialogs on their real widgets: the assignment's checks and its
// results (no group, a chosen group, a new name winning), the group dialog's members added
// in list notation over two stacks in stack order, re-ticking instead of duplicates, the
// tagged list following the untagged choice, its refusals, Cancel leaving the caller's values
// alone, and screenshots of both dialogs in the dark skin.
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/assigndialog.h"
#include "ui/dialogs/groupdialog.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The tests lean on these ids: the sample group uses 10 untagged and 20 and 99 tagged, which
// leaves 30 free to be ticked later.
const QList<TVlanItem> Vlans{{1, u"DEFAULT-VLAN"_s}, {10, u"Clients"_s}, {20, u"VoIP"_s}, {30, u"Server LAN"_s},
                             {99, u"MGMT"_s}};
// A stack is named by its position here, in the members and in the combo alike: 0 is Nord, 1 is
// Süd.
const QStringList Stacks{u"Nord"_s, u"Süd"_s};

// The members are given with stack 1 before stack 0, so a list that shows Nord first has been
// sorted by the dialog. Each call builds a new value, which lets the Cancel test compare against
// an untouched second copy.
TGroupEdit SampleEdit()
{
    TGroupEdit edit;
    edit.Name = u"AP"_s;
    edit.Notes = u"Neubau"_s;
    edit.Untagged = 10;
    edit.Tagged = {20, 99};
    edit.Members = {{1, P(1, 1, 5)}, {0, P(1, 1, 9)}};
    return edit;
}

// User has to stay declared before Dialog: members are constructed in that order, and the dialog's
// constructor is handed User.
struct TGroupDialogKit {
    TScriptedUser User;
    TGroupDialog Dialog;
    // The dialog starts on stack index 1. "Drucker" and "Kameras 2" are the names already taken,
    // and the callback supplies the note behind a port: 1/1/2 gets "Stack" plus the index on
    // either stack, other ports get an empty string.
    explicit TGroupDialogKit(const TGroupEdit &Edit = SampleEdit())
        : Dialog(User, u"Portgruppe bearbeiten"_s, Vlans, Stacks, 1, {u"Drucker"_s, u"Kameras 2"_s},
                 [](int Stack, TPortKey Port) { return Port == P(1, 1, 2) ? u"Stack %1"_s.arg(Stack) : QString(); }, Edit)
    {
    }
    // Works through the widgets as a user would. The stack must be chosen before the click,
    // because the typed ports go to the stack selected at that moment.
    void Add(int Stack, const QString &Ports)
    {
        Dialog.StackCombo()->setCurrentIndex(Stack);
        Dialog.SpecEdit()->setText(Ports);
        Dialog.AddButton()->click();
    }
    // An unticked member gets " [ ]" appended, so one string list checks order, text and tick
    // state together.
    QStringList Captions() const
    {
        QStringList c;
        for (int i = 0; i < Dialog.MemberList()->Count(); ++i)
            c << Dialog.MemberList()->Caption(i) + (Dialog.MemberList()->Checked(i) ? QString() : u" [ ]"_s);
        return c;
    }
};

} // namespace

// Dialogs are driven in two ways here: built directly, with accept() called on them, or opened by
// the Show... functions, where a script queued in TScriptedUser does the typing and clicking.
class TestGroupDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "row" is the list row and "chosen" the group index, one lower because row 0 is the "no
    // group" entry: row 2 gives 1, row 0 gives -1. A message of "*" means refused with a text that
    // is not compared. In refused rows "chosen" is not looked at.
    void assignValidation_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<int>("chosen");
        QTest::newRow("empty list") << u"  "_s << 1 << QString()
                                    << u"Bitte Ports angeben, z.B. 1/1/5 oder 1/1/1-24, 2/1/1-24."_s << 0;
        QTest::newRow("reversed range") << u"1/1/9-3"_s << 1 << QString() << u"*"_s << 0;
        QTest::newRow("nothing chosen") << u"1/1/5"_s << -1 << u"  "_s
                                        << u"Bitte eine Gruppe wählen oder einen Namen für eine neue Gruppe eingeben."_s << 0;
        QTest::newRow("no group") << u"1/1/5"_s << 0 << QString() << QString() << -1;
        QTest::newRow("second group") << u" 1/1/1-4, 2/1/1 "_s << 2 << QString() << QString() << 1;
        // Row 2 alone would give group 1; the typed name turns that into -1.
        QTest::newRow("new name wins") << u"1/1/5"_s << 2 << u" Neu "_s << QString() << -1;
        QTest::newRow("new name, nothing chosen") << u"1/1/5"_s << -1 << u"Neu"_s << QString() << -1;
    }
    void assignValidation()
    {
        QFETCH(QString, ports);
        QFETCH(int, row);
        QFETCH(QString, newName);
        QFETCH(QString, message);
        TScriptedUser user;
        // A failing QCOMPARE in here leaves only the lambda, not the test function, so the checks
        // after ShowAssignDialog still run.
        user.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TAssignDialog &>(Dialog);
            QCOMPARE(d.GroupList()->count(), 3);
            QCOMPARE(d.GroupList()->item(0)->text(), u"(keine Gruppe – Ports einzeln verwalten)"_s);
            QCOMPARE(d.GroupList()->currentRow(), 1); // preselected group 0
            d.SpecEdit()->setText(ports);
            d.GroupList()->setCurrentRow(row);
            d.NewEdit()->setText(newName);
            d.OkButton()->click();
            QCOMPARE(d.result() == QDialog::Accepted, message.isEmpty());
        };
        // Start values that no row expects as a result, so any write by a refused dialog shows up.
        QString list = u"vorher"_s, name = u"vorher"_s;
        int chosen = 42;
        const bool ok = ShowAssignDialog(user, {u"AP"_s, u"Kameras"_s}, 0, list, chosen, name);
        QCOMPARE(ok, message.isEmpty());
        if (!ok) {
            // The first entry is the one for opening the dialog, the second the refusal.
            QCOMPARE(user.Messages.size(), 2);
            if (message != u"*"_s)
                QCOMPARE(user.Messages[1], u"info: "_s + message);
            QCOMPARE(list, u"vorher"_s); // the caller's values stay
            QCOMPARE(chosen, 42);
            return;
        }
        // Only the outer blanks go; the notation inside is kept: " 1/1/1-4, 2/1/1 " comes back as
        // "1/1/1-4, 2/1/1".
        QCOMPARE(list, ports.trimmed());
        QCOMPARE(name, newName.trimmed());
        // QTEST compares with the "chosen" column of the current row itself, so that column needs
        // no QFETCH.
        QTEST(chosen, "chosen");
    }

    void membersInStackOrder()
    {
        TGroupDialogKit k;
        QCOMPARE(k.Dialog.StackCombo()->currentIndex(), 1);
        QCOMPARE(k.Captions(), (QStringList{u"Nord   1/1/9"_s, u"Süd   1/1/5"_s}));
        k.Add(1, u"1/1/1-3"_s);
        k.Add(0, u"2/1/1"_s);
        // Two sample members plus three and one added make six. Within a stack the ports are
        // sorted too: 1/1/5 was there first but ends up behind the new 1/1/1 to 1/1/3.
        QCOMPARE(k.Captions(), (QStringList{u"Nord   1/1/9"_s, u"Nord   2/1/1"_s, u"Süd   1/1/1"_s,
                                            u"Süd   1/1/2   Stack 1"_s, u"Süd   1/1/3"_s, u"Süd   1/1/5"_s}));
        QVERIFY(k.Dialog.SpecEdit()->text().isEmpty());
        // Unticked, then typed again: ticked, not listed twice.
        k.Dialog.MemberList()->SetChecked(5, false);
        // Rows 5 and 0 are Süd 1/1/5 and Nord 1/1/9 in the list above. Only the first is typed
        // again, so the second has to stay unticked.
        k.Dialog.MemberList()->SetChecked(0, false);
        k.Add(1, u"1/1/5"_s);
        QCOMPARE(k.Dialog.MemberList()->Count(), 6);
        QVERIFY(k.Dialog.MemberList()->Checked(5));
        QVERIFY(!k.Dialog.MemberList()->Checked(0));
        // "OK" takes over typed ports and leaves unticked members out.
        k.Dialog.SpecEdit()->setText(u"1/1/7"_s);
        // The pending 1/1/7 belongs to the stack selected when the dialog is accepted, so it must
        // come out as a Nord member.
        k.Dialog.StackCombo()->setCurrentIndex(0);
        k.Dialog.accept();
        QCOMPARE(k.Dialog.result(), int(QDialog::Accepted));
        const TGroupEdit r = k.Dialog.Result();
        // Nord 1/1/9 is gone because it was unticked, and 1/1/7 is sorted in ahead of 2/1/1.
        QCOMPARE(r.Members, (QList<TGroupMemberItem>{{0, P(1, 1, 7)}, {0, P(2, 1, 1)}, {1, P(1, 1, 1)},
                                                     {1, P(1, 1, 2)}, {1, P(1, 1, 3)}, {1, P(1, 1, 5)}}));
        QCOMPARE(r.Name, u"AP"_s);
        QCOMPARE(r.Notes, u"Neubau"_s);
        QCOMPARE(r.Untagged, 10);
        QCOMPARE(r.Tagged, (TVlanIds{20, 99}));
    }

    void untaggedChoiceRulesTheTaggedList()
    {
        TGroupDialogKit k;
        QCOMPARE(k.Dialog.UntaggedCombo()->currentText(), u"10 - Clients"_s);
        QCOMPARE(k.Dialog.UntaggedCombo()->itemText(0), u"(nicht festgelegt – Ports bleiben unverändert)"_s);
        QVERIFY(k.Dialog.TaggedList()->isEnabled());
        // VLAN 10 is the untagged one, so it can't be ticked as tagged as well.
        QVERIFY(!k.Dialog.TaggedList()->ItemEnabled(k.Dialog.TaggedList()->IndexOf(10)));
        k.Dialog.UntaggedCombo()->setCurrentIndex(k.Dialog.UntaggedCombo()->findText(u"20 - VoIP"_s));
        QCOMPARE(k.Dialog.TaggedList()->Selected(), (QList<int>{99})); // 20 taken out
        // Entry 0 is "nicht festgelegt": without an untagged VLAN the whole tagged list is
        // switched off.
        k.Dialog.UntaggedCombo()->setCurrentIndex(0);
        QVERIFY(!k.Dialog.TaggedList()->isEnabled());
        // Set by code, past the disabled list. The result must still carry no tagged VLANs.
        k.Dialog.TaggedList()->SetChecked(k.Dialog.TaggedList()->IndexOf(30), true);
        k.Dialog.accept();
        const TGroupEdit r = k.Dialog.Result();
        QCOMPARE(r.Untagged, 0);
        QVERIFY(r.Tagged.isEmpty());
    }

    void groupRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << u"   "_s << QString() << u"Bitte einen Namen für die Gruppe eingeben."_s;
        // Collides with "Kameras 2" despite the case and the outer blanks; the message quotes the
        // name trimmed but in the case typed.
        QTest::newRow("name of another group, other case") << u" kameras 2 "_s << QString()
                                                           << u"Eine Gruppe \"kameras 2\" gibt es an diesem Standort bereits."_s;
        QTest::newRow("typed ports unreadable") << u"AP"_s << u"1/1/x"_s << QString();
    }
    void groupRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, ports);
        QFETCH(QString, message);
        TGroupDialogKit k;
        k.Dialog.NameEdit()->setText(name);
        k.Dialog.SpecEdit()->setText(ports);
        k.Dialog.accept();
        // Rejected is also the value a QDialog starts with, so this says that accept() did not
        // close the dialog as accepted.
        QCOMPARE(k.Dialog.result(), int(QDialog::Rejected));
        // The kit builds the dialog directly, so there is no entry for opening it and the refusal
        // is the only message.
        QCOMPARE(k.User.Messages.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(k.User.Messages[0], u"info: "_s + message);
        QCOMPARE(k.Dialog.NameEdit()->text(), name); // entries as typed
        QCOMPARE(k.Dialog.SpecEdit()->text(), ports);
        QCOMPARE(k.Dialog.MemberList()->Count(), 2);
        // "Hinzufügen" without ports says so.
        k.Dialog.SpecEdit()->clear();
        k.Dialog.AddButton()->click();
        QCOMPARE(k.User.Messages.last(), u"info: Bitte Ports angeben, z.B. 1/1/1-24, 2/1/5."_s);
    }

    void cancelLeavesTheEditAlone()
    {
        TScriptedUser user;
        user.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            d.NameEdit()->setText(u"Anders"_s);
            d.UntaggedCombo()->setCurrentIndex(0);
            d.MemberList()->CheckShown(false);
            d.CancelButton()->click();
        };
        TGroupEdit edit = SampleEdit();
        // Neither taken names nor a port note callback are passed; the script below Cancel needs
        // neither.
        QVERIFY(!ShowGroupDialog(user, u"Portgruppe bearbeiten"_s, Vlans, Stacks, 0, {}, {}, edit));
        const TGroupEdit before = SampleEdit();
        QCOMPARE(edit.Name, before.Name);
        QCOMPARE(edit.Untagged, before.Untagged);
        QCOMPARE(edit.Tagged, before.Tagged);
        QCOMPARE(edit.Members, before.Members);
    }

    void screenshots()
    {
        ApplySkin(skDark);
        const QString folder = KelmarTest::ScreenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        {
            // The block destroys the first dialog before the assignment dialog is built.
            TGroupDialogKit k;
            k.Add(1, u"1/1/1-3"_s);
            k.Dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&k.Dialog));
            const QPixmap shot = k.Dialog.grab();
            // A grab is measured in device pixels and the dialog in logical ones, so this holds at
            // a scale factor of 1.
            QCOMPARE(shot.size(), k.Dialog.size());
            QVERIFY(MeanLightness(shot.toImage()) < 0.4); // the dark skin reaches the dialog
            QVERIFY(shot.save(folder + u"/dialog-group-dark.png"_s));
        }
        TScriptedUser user;
        TAssignDialog d(user, {u"AP   (untagged 10, tagged 20, 12 Ports)"_s, u"Drucker   (VLANs nicht festgelegt, 3 Ports)"_s},
                        1, u"1/1/1-4"_s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QPixmap shot = d.grab();
        QCOMPARE(shot.size(), d.size());
        QVERIFY(MeanLightness(shot.toImage()) < 0.4);
        QVERIFY(shot.save(folder + u"/dialog-assign-dark.png"_s));
    }
};

TALMERO_TEST(TestGroupDialogs)
#include "tst_groupdialogs.moc"
