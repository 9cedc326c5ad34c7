// The port dialog and the tagged-VLANs dialog on real widgets: rows and choices, the untagged
// VLAN taken out of the tagged list as the combo changes, the group lock, results written only
// on "OK", and screenshots of the port dialog with and without the lock in the dark skin.
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/groupdialog.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/portsdialog.h"
#include "ui/dialogs/taggedvlansdialog.h"
#include "ui/theme/appskin.h"
#include "ui/theme/contrast.h"
#include "ui/theme/themecolors.h"
#include "ui/widgets/vlanchecklist.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The order of this list matters to the tests below, which pick rows by number: index 2 is VLAN 20
// and index 3 is VLAN 30, in the combo as in the tagged list. VLAN 99 has an empty name, so its
// caption is the bare number "99".
const QList<TVlanItem> Choices{{1, u"DEFAULT-VLAN"_s}, {10, u"Clients"_s}, {20, u"VoIP"_s},
                               {30, u"Server LAN"_s},  {99, u""_s}};

// Handed to the dialog as finished text. The VLAN numbers in it are not read back: in the "group
// lock" rows it speaks of untagged 99 while the port has 20, and 20 is what stays.
const QString LockText = u"Der Port gehört zur Gruppe „Kameras“ – seine VLANs legt die Gruppe fest (untagged 99, "
                         u"tagged 20). Hier ist nur der Portname änderbar."_s;

// Walks the rows from top to bottom, so the ids come back in list order. With Choices and untagged
// 20 the result is {20}; it is empty when the untagged VLAN is not among the choices.
QList<int> DisabledIds(const TVlanCheckList &List)
{
    QList<int> ids;
    for (int i = 0; i < List.Count(); ++i) {
        if (!List.ItemEnabled(i))
            ids << List.Ids().at(i);
    }
    return ids;
}

// The point lies 10 pixels right of the row's left edge at half its height. visualItemRect answers
// in viewport coordinates, so the click has to go to List->viewport(), and the dialog should be on
// screen so that its rows are laid out.
QPoint CheckBoxOf(QListWidget *List, int Row)
{
    const QRect rect = List->visualItemRect(List->item(Row));
    return QPoint(rect.left() + 10, rect.center().y());
}

// One step of the untagged combo downwards, the way a user takes it.
void StepDown(QComboBox *Combo, const QString &Way)
{
    if (Way == u"keys"_s) {
        Combo->setFocus();
        QTest::keyClick(Combo, Qt::Key_Down);
    } else if (Way == u"wheel"_s) {
        // An angle delta of -120 is one notch of a usual wheel, turned towards the user, which
        // moves the combo one entry down. sendEvent delivers it directly, so the new choice is in
        // place when this helper returns.
        const QPointF at = QPointF(Combo->rect().center());
        QWheelEvent wheel(at, Combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Combo, &wheel);
    } else {
        // The popup has to be exposed before its rows can be measured and clicked. The row aimed
        // at is the current index plus one, so the combo must not stand on its last entry. A
        // failing QVERIFY here leaves only this helper; the calling test still runs on to its own
        // comparisons.
        Combo->showPopup();
        QAbstractItemView *view = Combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect rect = view->visualRect(view->model()->index(Combo->currentIndex() + 1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
}

} // namespace

// Two ways of testing are used. Where the state of the widgets matters, a test builds the dialog
// itself and reads its fields. Where the written results matter, it calls the Show function with a
// TScriptedUser, whose queued script operates the dialog while that call is running.
class TestPortDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a test starts in the
    // light skin whatever skin the one before it left behind.
    void init() { ApplySkin(skLight); }
    // screenshots() runs last and leaves the dark skin on, and no further init() follows it. This
    // puts the light skin back for whatever runs later in the same process.
    void cleanupTestCase() { ApplySkin(skLight); }

    void portDialogRowsAndChoices()
    {
        TScriptedUser user;
        // VLAN 20 is passed both as the untagged VLAN and among the tagged ones. The dialog
        // resolves the overlap in favour of untagged: row 20 is disabled and the tagged selection
        // reads {10, 30}.
        TPortDialog d(user, u"1/1/5"_s, Choices, 20, {10, 20, 30}, u"Drucker"_s, QString());
        QCOMPARE(d.windowTitle(), u"Port 1/1/5 bearbeiten"_s);
        QCOMPARE(d.Heading()->text(), u"Port 1/1/5"_s);
        QVERIFY(d.Heading()->font().bold());
        QCOMPARE(d.Heading()->font().pointSize(), 16);
        QCOMPARE(d.NameEdit()->text(), u"Drucker"_s);
        QCOMPARE(d.NameEdit()->maxLength(), 255);
        QVERIFY(d.LockLabel() == nullptr);
        QComboBox *combo = d.UntaggedCombo();
        QStringList captions;
        for (int i = 0; i < combo->count(); ++i)
            captions << combo->itemText(i);
        QCOMPARE(captions, (QStringList{u"1 - DEFAULT-VLAN"_s, u"10 - Clients"_s, u"20 - VoIP"_s,
                                        u"30 - Server LAN"_s, u"99"_s}));
        QCOMPARE(d.Ids(), (QList<int>{1, 10, 20, 30, 99}));
        QCOMPARE(combo->currentText(), u"20 - VoIP"_s);
        QVERIFY(combo->isEnabled());
        QCOMPARE(d.TaggedList()->Count(), 5);
        QCOMPARE(DisabledIds(*d.TaggedList()), QList<int>{20});
        QCOMPARE(d.TaggedList()->Selected(), (QList<int>{10, 30}));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.size(), QSize(520, 640));
        // The tagged list fills the body below the rows.
        QVERIFY(d.TaggedList()->geometry().top() > combo->geometry().bottom());
        QVERIFY(d.TaggedList()->height() > 300);

        // Choosing 30 takes 30 out of the tagged list and gives 20 back, still unchecked.
        combo->setCurrentIndex(3);
        QCOMPARE(DisabledIds(*d.TaggedList()), QList<int>{30});
        // 20 was already the untagged choice when the dialog opened, so there is no earlier tick
        // to bring back. This differs from untaggedStepsKeepTaggedTicks, where 20 starts as a
        // ticked tagged VLAN and gets its tick back once the combo has moved past it.
        QVERIFY(!d.TaggedList()->Checked(d.TaggedList()->IndexOf(20)));
        QCOMPARE(d.TaggedList()->Selected(), QList<int>{10});
        QCOMPARE(d.SelectedUntagged(), 30);
    }

    void showPortDialog_data()
    {
        // An empty lock text means the port is not locked. The tagged VLANs {10, 20, 30} and the
        // name "Drucker" have no input column because showPortDialog() passes them in for each
        // row; a row that expects exactly these values expects them untouched.
        QTest::addColumn<QString>("lock");
        QTest::addColumn<int>("untaggedIn");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("untaggedOut");
        QTest::addColumn<QList<int>>("taggedOut");
        // Traced for the "OK" row: of {10, 20, 30} the list opens with 10 and 30 ticked, since 20
        // is untagged. Choosing 30 takes out 30, the click adds 99, and {10, 99} is written back
        // with untagged 30.
        QTest::addColumn<QString>("nameOut");
        // The script picks 30 in the combo, clicks VLAN 99 in the tagged list and types "  Flur 2 ".
        QTest::newRow("OK") << QString() << 20 << u"ok"_s << true << 30 << QList<int>{10, 99} << u"Flur 2"_s;
        QTest::newRow("Enter") << QString() << 20 << u"enter"_s << true << 30 << QList<int>{10, 99} << u"Flur 2"_s;
        QTest::newRow("Abbrechen") << QString() << 20 << u"cancel"_s << false << 20 << QList<int>{10, 20, 30}
                                   << u"Drucker"_s;
        QTest::newRow("Escape") << QString() << 20 << u"escape"_s << false << 20 << QList<int>{10, 20, 30}
                                << u"Drucker"_s;
        // Untagged VLAN not offered: nothing selected, nothing disabled, kept on OK.
        QTest::newRow("untagged not offered") << QString() << 77 << u"ok-no-combo"_s << true << 77
                                              << QList<int>{10, 20, 30, 99} << u"Flur 2"_s;
        // Locked by a group: only the trimmed name is taken, the VLANs stay exactly as passed in.
        QTest::newRow("group lock") << LockText << 20 << u"ok"_s << true << 20 << QList<int>{10, 20, 30}
                                    << u"Flur 2"_s;
        // Cancelling under the lock drops the typed name as well, although the name is the one
        // field that a lock leaves open.
        QTest::newRow("group lock cancelled") << LockText << 20 << u"cancel"_s << false << 20
                                              << QList<int>{10, 20, 30} << u"Drucker"_s;
    }
    void showPortDialog()
    {
        QFETCH(QString, lock);
        QFETCH(int, untaggedIn);
        QFETCH(QString, action);
        QFETCH(bool, result);
        QFETCH(int, untaggedOut);
        QFETCH(QList<int>, taggedOut);
        QFETCH(QString, nameOut);

        TScriptedUser user;
        QList<int> disabledAtStart;
        // -1 is a real answer here, meaning that nothing is selected. Starting at -2 makes a
        // script that did not run show up as a failure in the "untagged not offered" row too.
        int comboAtStart = -2;
        // The script is queued first and runs inside ShowPortDialog below. It captures by
        // reference, so the locals it fills must live until that call has returned. The cast to a
        // reference throws if a dialog of another type is opened.
        user.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TPortDialog &>(Dialog);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Both values are taken before the script moves the combo, because the dialog is no
            // longer at hand when they are compared after ShowPortDialog.
            disabledAtStart = DisabledIds(*d.TaggedList());
            comboAtStart = d.UntaggedCombo()->currentIndex();
            if (action != u"ok-no-combo"_s)
                d.UntaggedCombo()->setCurrentIndex(3); // programmatic, so it also reaches a locked combo
            QListWidget *list = d.TaggedList()->List();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, d.TaggedList()->IndexOf(99)));
            // The blanks at both ends check the trimming: "  Flur 2 " has to come back as "Flur
            // 2".
            d.NameEdit()->setText(u"  Flur 2 "_s);
            if (action.startsWith(u"ok"_s))
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            else if (action == u"enter"_s)
                QTest::keyClick(d.NameEdit(), Qt::Key_Return);
            else if (action == u"escape"_s)
                QTest::keyClick(d.NameEdit(), Qt::Key_Escape);
            else
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        };
        // These three are input and output at once: ShowPortDialog reads its starting values from
        // them and writes to them only when the dialog is accepted.
        int untagged = untaggedIn;
        TVlanIds tagged{10, 20, 30};
        QString name = u"Drucker"_s;
        QCOMPARE(ShowPortDialog(user, u"1/1/5"_s, Choices, untagged, tagged, name, lock), result);
        QCOMPARE(user.Messages, QStringList{u"dialog: Port 1/1/5 bearbeiten"_s});
        // 77 is not in Choices, so the combo opens at index -1 and no tagged row is disabled. 20
        // therefore keeps its tick, and with 99 added the result is {10, 20, 30, 99}.
        if (untaggedIn == 77) {
            QCOMPARE(comboAtStart, -1);
            QCOMPARE(disabledAtStart, QList<int>{});
        } else {
            QCOMPARE(comboAtStart, 2);
            QCOMPARE(disabledAtStart, QList<int>{20});
        }
        QCOMPARE(untagged, untaggedOut);
        QCOMPARE(tagged, taggedOut);
        QCOMPARE(name, nameOut);
    }

    // Port 1/1/4 untagged in 10 and tagged in 20; the user ticks 99, then steps the untagged
    // choice down twice (10 -> 20 -> 30). Passing 20 takes it out only while it is the choice:
    // the tagged list ends as the user left it, and only 99 is new.
    void untaggedStepsKeepTaggedTicks_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("way");
        // Crosses three dialogs with three ways of stepping, nine rows from "port keys" to "group
        // mouse", so each dialog is driven by keyboard, wheel and mouse.
        for (const QString &dialog : {u"port"_s, u"ports"_s, u"group"_s}) {
            for (const QString &way : {u"keys"_s, u"wheel"_s, u"mouse"_s})
                QTest::newRow(qPrintable(dialog + u" "_s + way)) << dialog << way;
        }
    }
    void untaggedStepsKeepTaggedTicks()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        TScriptedUser user;
        // Holds whichever dialog the row asks for, so that the steps below are written once. combo
        // and tagged point to widgets inside that dialog and are valid only as long as d keeps it.
        std::unique_ptr<TBaseDialog> d;
        QComboBox *combo = nullptr;
        TVlanCheckList *tagged = nullptr;
        if (dialog == u"port"_s) {
            auto *port = new TPortDialog(user, u"1/1/4"_s, Choices, 10, {20}, QString(), QString());
            combo = port->UntaggedCombo();
            tagged = port->TaggedList();
            d.reset(port);
        } else if (dialog == u"ports"_s) {
            // Describes two ports that agree: both are untagged in 10 and both carry 20 tagged.
            // This is the starting point against which Edit() reports its changes further down.
            TPortsCommon common;
            common.Ports = 2;
            common.Untagged = 10;
            common.TaggedOnAll = {20};
            auto *ports = new TPortsDialog(user, u"1/1/4-5"_s, Choices, common);
            combo = ports->UntaggedCombo();
            tagged = ports->TaggedList();
            d.reset(ports);
        } else {
            TGroupEdit edit;
            edit.Name = u"AP"_s;
            edit.Untagged = 10;
            edit.Tagged = {20};
            auto *group = new TGroupDialog(user, u"Portgruppe bearbeiten"_s, Choices, {u"Nord"_s}, 0, {},
                                           [](int, TPortKey) { return QString(); }, edit);
            combo = group->UntaggedCombo();
            tagged = group->TaggedList();
            d.reset(group);
        }
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCOMPARE(tagged->DisabledVid(), 10);
        QListWidget *list = tagged->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, tagged->IndexOf(99)));
        QCOMPARE(tagged->Selected(), (QList<int>{20, 99}));

        StepDown(combo, way);
        QCOMPARE(tagged->DisabledVid(), 20);
        QCOMPARE(tagged->Selected(), QList<int>{99}); // 20 is the untagged choice for now
        StepDown(combo, way);
        QCOMPARE(tagged->DisabledVid(), 30);
        // The tick of 20 comes back by itself once 30 is the choice. Had the first step cleared it
        // for good, only 99 would be left here.
        QCOMPARE(tagged->Selected(), (QList<int>{20, 99}));
        QVERIFY(tagged->ItemEnabled(tagged->IndexOf(20)));

        // TPortsDialog reports changes and not the final list: going from {20} to {20, 99} gives
        // 99 to add and nothing to remove. A tick of 20 lost on the way would appear in
        // RemoveTagged. The port dialog needs no branch, as its list was compared just above.
        if (auto *ports = dynamic_cast<TPortsDialog *>(d.get())) {
            const TPortsEdit edit = ports->Edit();
            QCOMPARE(edit.Untagged, std::optional<int>(30));
            QCOMPARE(edit.AddTagged, TVlanIds{99});
            QCOMPARE(edit.RemoveTagged, TVlanIds{});
        } else if (auto *group = dynamic_cast<TGroupDialog *>(d.get())) {
            QCOMPARE(group->Result().Untagged, 30);
            QCOMPARE(group->Result().Tagged, (TVlanIds{20, 99}));
        }
    }

    // Opened from the keyboard, the dialog starts in its first field and names each field by
    // its label: the label's buddy and the field's accessible name.
    void opensOnItsFirstFieldWithNamedFields()
    {
        TScriptedUser user;
        TPortDialog d(user, u"1/1/4"_s, Choices, 10, {20}, u"Drucker"_s, QString());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(QApplication::focusWidget(), d.NameEdit());
        const QList<QPair<QString, QWidget *>> named{{u"Portname"_s, d.NameEdit()},
                                                      {u"Untagged-VLAN (native)"_s, d.UntaggedCombo()},
                                                      {u"Tagged-VLANs"_s, d.TaggedList()}};
        for (const auto &[name, field] : named) {
            QCOMPARE(field->accessibleName(), name);
            bool hasBuddy = false;
            // Looks through the labels for one whose buddy is this field; a single match is
            // enough, and the field's name is printed if there is none.
            for (QLabel *label : d.findChildren<QLabel *>())
                hasBuddy = hasBuddy || label->buddy() == field;
            QVERIFY2(hasBuddy, qPrintable(name));
        }
        // The tagged list's item of the untagged VLAN tells a screen reader it cannot be chosen.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(d.TaggedList()->List());
        QVERIFY(list);
        QStringList notChoosable;
        // Collects the names of the items that carry the description. 10 is the untagged choice of
        // this dialog, so its item must be the only one found.
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->text(QAccessible::Description) == u"nicht wählbar"_s)
                notChoosable << list->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(notChoosable, QStringList{u"10 - Clients"_s});
        // Tab walks the fields before it reaches the buttons.
        QList<QWidget *> order;
        // The limit of 12 steps ends the walk if Tab does not reach "OK"; the comparison after the
        // loop then fails instead of the test running on without end.
        for (int i = 0; i < 12 && QApplication::focusWidget() != d.OkButton(); ++i) {
            order << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), d.OkButton());
        QVERIFY(order.contains(d.UntaggedCombo()));
        // The name field is the first entry of the list, because the focus check above found it
        // focused. That check matters: a missing widget would give index -1, which would pass this
        // comparison as well.
        QVERIFY(order.indexOf(d.NameEdit()) < order.indexOf(d.UntaggedCombo()));
        QTest::keyClick(d.OkButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.CancelButton());
    }

    void groupLockDisablesTheVlans()
    {
        TScriptedUser user;
        TPortDialog d(user, u"2/1/7"_s, Choices, 99, {20}, u"Kamera Hof"_s, LockText);
        QVERIFY(d.Locked());
        QVERIFY(d.LockLabel() != nullptr);
        QCOMPARE(d.LockLabel()->text(), LockText);
        QVERIFY(d.LockLabel()->wordWrap());
        QVERIFY(d.LockLabel()->font().bold());
        // The "geändert" orange, darkened where needed until it reads on the dialog's background.
        const QPalette pal = d.LockLabel()->palette();
        QCOMPARE(pal.color(QPalette::WindowText), ChangedTextColor(pal.color(QPalette::Window)));
        QVERIFY(ContrastRatio(pal.color(QPalette::WindowText), pal.color(QPalette::Window)) >= MinTextContrast);
        // The lock shows in two ways: the widgets are disabled, so they take no input, and an
        // opacity effect of 0.5 makes them look faded. The casts give both entries the common type
        // that the list in braces needs.
        for (QWidget *w : {static_cast<QWidget *>(d.UntaggedCombo()), static_cast<QWidget *>(d.TaggedList())}) {
            QVERIFY(!w->isEnabled());
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
            QVERIFY(effect);
            QCOMPARE(effect->opacity(), 0.5);
        }
        QVERIFY(d.NameEdit()->isEnabled());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.LockLabel()->height(), 40);
        // A click on a tagged item of the locked list changes nothing.
        QListWidget *list = d.TaggedList()->List();
        // 10 is not among the tagged VLANs passed in, so its box starts empty. A click that got
        // through the lock would tick it and fail the check below.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, d.TaggedList()->IndexOf(10)));
        QVERIFY(!d.TaggedList()->Checked(d.TaggedList()->IndexOf(10)));
    }

    void taggedVlansDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QList<int>>("result");
        // Traced: the dialog opens with 20 and 30 ticked, the script clears 30 and ticks 99 and 1.
        // The result {1, 20, 99} follows the order of the list and not the order of the clicks.
        QTest::newRow("OK") << true << QList<int>{1, 20, 99};
        QTest::newRow("Abbrechen") << false << QList<int>{30, 20}; // untouched, in its own order
    }
    void taggedVlansDialog()
    {
        QFETCH(bool, accept);
        QFETCH(QList<int>, result);
        TScriptedUser user;
        QList<int> checkedAtStart;
        QSize size;
        user.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TTaggedVlansDialog &>(Dialog);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            size = d.size();
            checkedAtStart = d.List()->Selected();
            QCOMPARE(d.List()->Caption(3), u"30 - Server LAN"_s);
            d.List()->SetChecked(d.List()->IndexOf(30), false);
            d.List()->SetChecked(d.List()->IndexOf(99), true);
            d.List()->SetChecked(d.List()->IndexOf(1), true);
            if (accept)
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            else
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        };
        // Passed in against the order of the list on purpose of the check below: a cancelled
        // dialog that still wrote its selection back would turn {30, 20} into {20, 30}.
        QList<int> selected{30, 20};
        QCOMPARE(ShowTaggedVlansDialog(user, u"Tagged-VLANs für die Massenbearbeitung"_s, Choices, selected), accept);
        QCOMPARE(user.Messages, QStringList{u"dialog: Tagged-VLANs für die Massenbearbeitung"_s});
        QCOMPARE(size, QSize(440, 560));
        QCOMPARE(checkedAtStart, (QList<int>{20, 30}));
        QCOMPARE(selected, result);
    }

    void screenshots()
    {
        const QString folder = ScreenshotFolder();
        // Saving an image does not create missing folders, so the folder has to exist first.
        // mkpath also succeeds when it is already there.
        QVERIFY(QDir().mkpath(folder));
        ApplySkin(skDark);
        for (const QString &lock : {QString(), LockText}) {
            TScriptedUser user;
            TPortDialog d(user, u"1/1/5"_s, Choices, 30, {10, 20}, u"Drucker 2.OG"_s, lock);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            const QImage shot = d.grab().toImage();
            // grab() delivers device pixels, so this holds at a pixel ratio of 1. The search for
            // the note's colour below relies on it, since it uses widget coordinates as image
            // coordinates.
            QCOMPARE(shot.size(), d.size());
            // A low mean lightness shows that the dark skin was really painted and not merely set;
            // the measured value is printed on failure.
            QVERIFY2(MeanLightness(shot) < 0.4, qPrintable(QString::number(MeanLightness(shot))));
            if (!lock.isEmpty()) {
                // The lock note is drawn in its colour.
                const QRect note(d.LockLabel()->mapTo(&d, QPoint(0, 0)), d.LockLabel()->size());
                bool orange = false;
                for (int y = note.top(); y <= note.bottom() && !orange; ++y) {
                    for (int x = note.left(); x <= note.right() && !orange; ++x) {
                        const QColor c = shot.pixelColor(x, y);
                        // Accepts a range around orange, since smoothed letter edges blend with
                        // the background. For example, (255, 140, 0) passes, while a light grey of
                        // (200, 200, 200) fails on green and blue. One matching pixel is enough
                        // and ends both loops.
                        orange = c.red() > 180 && c.green() > 100 && c.green() < 180 && c.blue() < 80;
                    }
                }
                QVERIFY(orange);
            }
            // The two variants get separate file names, so the locked dialog does not overwrite
            // the picture of the unlocked one.
            const QString file =
                folder + (lock.isEmpty() ? u"/dialog-port-dark.png"_s : u"/dialog-port-locked-dark.png"_s);
            QVERIFY2(shot.save(file), qPrintable(file));
        }
    }
};

TALMERO_TEST(TestPortDialogs)
#include "tst_portdialogs.moc"
