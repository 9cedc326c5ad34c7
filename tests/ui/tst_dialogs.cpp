// The dialog frame and its check lists on real widgets: rows, the OK path through Validate
// (Enter, OK, Escape, Abbrechen, boxes raised by the dialog), results written only on OK, the
// filter with "Alle"/"Keine", disabled items, the count label, toggle notifications, the VLAN
// list's selection and disabled VLAN, the text viewer (also opened through the window), and
// screenshots of a check-list dialog in a dark and the light skin.
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/basedialog.h"
#include "ui/dialogs/textdialog.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/vlanchecklist.h"
#include "ui/widgets/vlanitemcaption.h"

#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Runs the dialog frame, the check lists and the text viewer as real widgets and checks what they
// show, report and hand back. For a modal run the test first queues a script in the scripted user,
// then opens the dialog; the script works the widgets by mouse, key or method while that call is
// still running, and the test compares the returned values and the recorded messages afterwards.
// Tests of a list or of the frame alone drive the widget directly and need no script. The skin is
// state shared by the whole application, so it is set back to light around the tests.
const QList<TVlanItem> SampleVlans{{1, u"DEFAULT-VLAN"_s}, {10, u"Büro"_s}, {20, u"Server"_s},
                                   {30, u""_s},            {99, u"BÜRO-Gäste"_s}};

// A dialog on the frame as the program's dialogs are built: a name, an untagged VLAN whose
// choice takes that VLAN out of the tagged list, and the tagged VLANs. An empty name is
// refused; a name with characters above "~" needs a Yes.
class TSampleDialog : public TBaseDialog {
public:
    // Fills the combo and the list before connecting them, so the first SetDisabled is an explicit
    // call and the later ones come from the signal. Tagged may contain the untagged VLAN: with 20
    // and {10, 20, 30} the list starts with 10 and 30 selected.
    TSampleDialog(IUserInteraction &User, const QString &Name, int Untagged, const QList<int> &Tagged)
        : TBaseDialog(User, u"Probe"_s, 440, 560)
    {
        AddLabel(u"Name:"_s);
        FName = AddEdit(Name, 32);
        FName->setObjectName(u"edName"_s);
        AddLabel(u"Untagged-VLAN:"_s);
        FUntagged = new QComboBox;
        FUntagged->setObjectName(u"cbUntagged"_s);
        AddRow(FUntagged, 26, 2);
        AddLabel(u"Tagged-VLANs:"_s);
        FTagged = new TVlanCheckList;
        AddFill(FTagged, 2);
        // The combo carries the VLAN id as item data, so lookups go by id and not by row or
        // caption. VLAN 30 has no name and appears as plain "30".
        for (const TVlanItem &vlan : SampleVlans)
            FUntagged->addItem(VlanItemCaption(vlan), vlan.Id);
        // An id that is not among the items makes findData return -1, which leaves the combo
        // without a choice. currentData().toInt() is then 0, and SetDisabled(0) disables no VLAN.
        FUntagged->setCurrentIndex(FUntagged->findData(Untagged));
        FTagged->SetItems(SampleVlans, Tagged);
        // Must follow SetItems, because there has to be an item to untick and disable. It is also
        // needed although the combo is connected below: the index was set before the connection
        // existed, so no signal reaches the list for the starting VLAN.
        FTagged->SetDisabled(FUntagged->currentData().toInt());
        connect(FUntagged, &QComboBox::currentIndexChanged, this,
                [this] { FTagged->SetDisabled(FUntagged->currentData().toInt()); });
    }

    // Public because the scripts and ShowSampleDialog read and set these widgets directly. The
    // pointers are valid only as long as the dialog lives.
    QLineEdit *FName;
    QComboBox *FUntagged;
    TVlanCheckList *FTagged;

protected:
    // Decides whether the OK path may close the dialog: false keeps it open with its entries. It
    // tests the trimmed name, so blanks alone count as empty; the caller has to trim again when it
    // takes the name over.
    bool Validate() override
    {
        const QString name = FName->text().trimmed();
        if (name.isEmpty())
            return Refuse(u"Bitte einen Namen eingeben."_s);
        // The first character above "~" settles the matter, since its answer is returned at once.
        // "Büro" therefore raises one question, at the "ü", and a name with several umlauts would
        // still raise just one.
        for (QChar c : name) {
            if (c.unicode() > 0x7E)
                return User().Confirm(u"Der Name enthält Umlaute. Trotzdem verwenden?"_s, true);
        }
        return true;
    }
};

// Name, Untagged and Tagged are both the starting values and the results. They are written only
// after Execute returned true, so any other way out leaves the caller's values as they were.
bool ShowSampleDialog(IUserInteraction &User, QString &Name, int &Untagged, QList<int> &Tagged)
{
    TSampleDialog dialog(User, Name, Untagged, Tagged);
    if (!dialog.Execute())
        return false;
    // The dialog is closed by now but still on the stack, so its widgets can be read. This trim
    // matches the one in Validate: "  Lab 2 " is accepted and handed back as "Lab 2".
    Name = dialog.FName->text().trimmed();
    Untagged = dialog.FUntagged->currentData().toInt();
    Tagged = dialog.FTagged->Selected();
    return true;
}

// The middle of an item's check box: the box sits at the left of the item.
QPoint CheckBoxOf(QListWidget *List, int Row)
{
    // visualItemRect is in viewport coordinates, so clicks on this point have to go to
    // List->viewport() and not to the list itself.
    const QRect rect = List->visualItemRect(List->item(Row));
    return QPoint(rect.left() + 10, rect.center().y());
}

// Returns item indexes, not positions on the screen: with items 0, 2 and 5 left by a filter the
// result is {0, 2, 5}.
QList<int> ShownItems(const TCheckList &List)
{
    QList<int> shown;
    for (int i = 0; i < List.Count(); ++i) {
        if (List.Shown(i))
            shown << i;
    }
    return shown;
}

// Looks at the state alone, so items that are disabled or hidden by the filter are included when
// they are checked.
QList<int> CheckedItems(const TCheckList &List)
{
    QList<int> checked;
    for (int i = 0; i < List.Count(); ++i) {
        if (List.Checked(i))
            checked << i;
    }
    return checked;
}

// Types the text key by key (umlauts included, which QTest::keyClicks cannot).
void TypeText(QWidget *Widget, const QString &Text)
{
    // Sends the character as the text of a key event with no real key code, so it needs no
    // keyboard mapping for "ü" or "ß". The widget sees the text grow by one character at a time,
    // as with a user.
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}


} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before each test function and each data row. A failed check in screenshots()
    // returns at once and could leave the dark skin in force; this and cleanupTestCase() undo
    // that.
    void init() { ApplySkin(skLight); }
    void cleanupTestCase() { ApplySkin(skLight); }

    void vlanItemCaption_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("named") << 20 << u"Server"_s << u"20 - Server"_s;
        QTest::newRow("no name") << 30 << u""_s << u"30"_s;
        QTest::newRow("name with umlaut and blank") << 4095 << u"Büro 2"_s << u"4095 - Büro 2"_s;
    }
    void vlanItemCaption()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QCOMPARE(VlanItemCaption({id, name}), caption);
    }

    // Checks the frame in two stages: the row arithmetic before the dialog is shown, then the real
    // geometry once the layout has run. The expected positions are built from the neighbouring
    // widget, so a wrong height or margin shows at the row that causes it.
    void frameStacksRowsAboveTheButtonBar()
    {
        TScriptedUser user;
        TBaseDialog d(user, u"Rahmen"_s, 520, 420);
        QCOMPARE(d.windowTitle(), u"Rahmen"_s);
        QVERIFY(d.isModal());
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(d.OkButton()->text(), u"OK"_s);
        QCOMPARE(d.CancelButton()->text(), u"Abbrechen"_s);
        QVERIFY(d.OkButton()->isDefault());
        QVERIFY(!d.CancelButton()->isDefault());
        QCOMPARE(d.NextY(), 0);
        QLabel *label = d.AddLabel(u"Name des Standorts:"_s);
        QLineEdit *edit = d.AddEdit(u"Zentrale Köln und Umgebung"_s, 8);
        // A limit of 0 means no limit: the 11 characters go in whole, where the limit of 8 above
        // cuts its text.
        QLineEdit *free = d.AddEdit(u"ohne Grenze"_s, 0);
        // NextY grows by height, top margin and 1 for each row: 29 + 29 + 29 = 87. The extra 1 is
        // not a pixel on the screen. In the geometry below the three rows end 84 below the body's
        // top margin, at y = 94.
        QCOMPARE(d.NextY(), (20 + 8 + 1) + 2 * (26 + 2 + 1));
        QPlainTextEdit *memo = d.AddMemo(u"Notiz\r\nzweite Zeile"_s);
        QCOMPARE(edit->text(), u"Zentrale"_s); // at most 8 characters
        QCOMPARE(free->text(), u"ohne Grenze"_s);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->toPlainText(), u"Notiz\nzweite Zeile"_s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.size(), QSize(520, 420));
        QWidget *body = d.Body();
        // Rows top to bottom with their heights and top margins, across the body's inner width.
        QCOMPARE(label->geometry(), QRect(12, 10 + 8, body->width() - 24, 20));
        // QRect::bottom() is top + height - 1, hence the + 1 in these sums. The label covers 18 to
        // 37, so the edit starts at 38 + 2 = 40 and the next edit at 66 + 2 = 68.
        QCOMPARE(edit->geometry(), QRect(12, label->geometry().bottom() + 1 + 2, body->width() - 24, 26));
        QCOMPARE(free->y(), edit->geometry().bottom() + 1 + 2);
        // The memo fills what is left of the body, 4 above its bottom; the bar is 46 high.
        QCOMPARE(memo->y(), free->geometry().bottom() + 1 + 2);
        // With a body of 420 - 46 = 374 the memo runs from y = 96 to the row before 370, which
        // leaves the 4 below it.
        QCOMPARE(memo->geometry().bottom() + 1 + 4, body->height());
        QCOMPARE(body->height(), 420 - 46);
        QVERIFY(d.OkButton()->geometry().right() < d.CancelButton()->geometry().left());
        QCOMPARE(d.CancelButton()->width(), 100);
        // Maps the button's right edge into the dialog, since its own position is relative to its
        // parent. In a dialog 520 wide the edge has to lie at 508.
        QCOMPARE(d.width() - d.CancelButton()->mapTo(&d, QPoint(d.CancelButton()->width(), 0)).x(), 12);
    }

    // The two flags tell three outcomes apart: accepted and closed, refused and still open, and
    // given up and closed. A row needs exactly as many answers as it has questions in "boxes",
    // because okPaths() checks that none is left over.
    void okPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<QStringList>("boxes");
        const QString refused = u"info: Bitte einen Namen eingeben."_s;
        const QString question = u"confirm: Der Name enthält Umlaute. Trotzdem verwenden?"_s;
        QTest::newRow("Enter with a refusing Validate") << u"   "_s << u"enter"_s << QList<bool>{} << false << true
                                                        << QStringList{refused};
        QTest::newRow("OK with a refusing Validate") << u""_s << u"ok"_s << QList<bool>{} << false << true
                                                     << QStringList{refused};
        QTest::newRow("accept() with a refusing Validate") << u" "_s << u"accept"_s << QList<bool>{} << false
                                                           << true << QStringList{refused};
        QTest::newRow("question answered No") << u"Büro"_s << u"enter"_s << QList<bool>{false} << false << true
                                              << QStringList{question};
        QTest::newRow("Enter") << u"  Lab 2 "_s << u"enter"_s << QList<bool>{} << true << false << QStringList{};
        QTest::newRow("OK") << u"Lab 2"_s << u"ok"_s << QList<bool>{} << true << false << QStringList{};
        QTest::newRow("question answered Yes") << u"Büro"_s << u"ok"_s << QList<bool>{true} << true << false
                                               << QStringList{question};
        QTest::newRow("Escape") << u"Lab 2"_s << u"escape"_s << QList<bool>{} << false << false << QStringList{};
        QTest::newRow("Abbrechen") << u"Lab 2"_s << u"cancel"_s << QList<bool>{} << false << false
                                   << QStringList{};
        QTest::newRow("closed by the title bar") << u"Lab 2"_s << u"close"_s << QList<bool>{} << false << false
                                                 << QStringList{};
    }
    // Opens the sample dialog with one script that enters the same data in every row and then
    // leaves by the row's action. The results are compared with the entries when accepted, and
    // with the starting values otherwise.
    void okPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, accepted);
        QFETCH(bool, stillOpen);
        QFETCH(QStringList, boxes);

        TScriptedUser user;
        user.ConfirmAnswers = answers;
        bool openAfter = false;
        QList<int> shownSelection;
        // The lambda captures locals by reference and runs inside ShowSampleDialog, so it has to
        // be queued before that call and its locals have to outlive it.
        user.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TSampleDialog &>(Dialog);
            d.show();
            // The real widgets, by name: name, untagged VLAN 30, and clicks on the tagged VLANs 1, 10, 99.
            d.findChild<QLineEdit *>(u"edName"_s)->setText(typed);
            QComboBox *combo = d.findChild<QComboBox *>(u"cbUntagged"_s);
            // Comes before the clicks, because it changes which tagged VLANs are enabled: 20 is
            // enabled again and stays unticked, 30 is disabled. The list starts as {10}; the
            // clicks then tick 1, untick 10 and tick 99, which gives {1, 99}.
            combo->setCurrentIndex(combo->findData(30));
            QListWidget *list = d.FTagged->List();
            for (int row : {0, 1, 4})
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, row));
            shownSelection = d.FTagged->Selected();
            if (action == u"enter")
                QTest::keyClick(d.FName, Qt::Key_Return);
            else if (action == u"ok")
                QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            else if (action == u"accept")
                d.accept();
            else if (action == u"escape")
                QTest::keyClick(d.FName, Qt::Key_Escape);
            else if (action == u"cancel")
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
            else
                d.close();
            // Has to be read inside the script: the dialog is a local of ShowSampleDialog and is
            // gone when that returns.
            openAfter = d.isVisible();
        };

        // The starting values differ from what the script enters, so a result written without
        // acceptance would show up below.
        QString name = u"Alt"_s;
        int untagged = 20;
        QList<int> tagged{10, 20};
        const bool result = ShowSampleDialog(user, name, untagged, tagged);

        QCOMPARE(user.DialogScripts.size(), 0);
        QCOMPARE(shownSelection, (QList<int>{1, 99})); // 10 unticked by its click, 20 unticked when it came in disabled
        QCOMPARE(result, accepted);
        QCOMPARE(openAfter, stillOpen);
        // The title message comes first and the boxes follow in the order they were raised. An
        // additional box fails the comparison just as a missing one does.
        QCOMPARE(user.Messages, QStringList{u"dialog: Probe"_s} + boxes);
        QCOMPARE(user.ConfirmAnswers.size(), 0);
        if (accepted) {
            QCOMPARE(name, typed.trimmed());
            QCOMPARE(untagged, 30);
            QCOMPARE(tagged, (QList<int>{1, 99}));
        } else {
            QCOMPARE(name, u"Alt"_s);
            QCOMPARE(untagged, 20);
            QCOMPARE(tagged, (QList<int>{10, 20}));
        }
    }

    // A single script makes both attempts: the first accept() is refused and returns to the
    // script, the second one closes the dialog. VLAN 30 is ticked before the refusal and has to be
    // in the result.
    void refusedThenCorrected()
    {
        // The dialog stays open with the entries as typed; a corrected name then passes.
        TScriptedUser user;
        QString typedAfterRefusal;
        user.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TSampleDialog &>(Dialog);
            d.FName->setText(u"  "_s);
            d.FTagged->SetChecked(d.FTagged->IndexOf(30), true);
            d.accept();
            typedAfterRefusal = d.FName->text();
            d.FName->setText(u"Neu"_s);
            d.accept();
        };
        QString name = u"Alt"_s;
        int untagged = 1;
        QList<int> tagged;
        QVERIFY(ShowSampleDialog(user, name, untagged, tagged));
        QCOMPARE(typedAfterRefusal, u"  "_s);
        QCOMPARE(user.Messages, (QStringList{u"dialog: Probe"_s, u"info: Bitte einen Namen eingeben."_s}));
        QCOMPARE(name, u"Neu"_s);
        QCOMPARE(untagged, 1);
        QCOMPARE(tagged, QList<int>{30});
    }

    void filterThenAll_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("checkedAfterAll");
        QTest::addColumn<QList<int>>("checkedAfterNone");
        // The indexes reported by "Alle" followed by those reported by "Keine". Without a filter
        // "Alle" changes 0, 2, 3 and 4, as 1 is disabled and 5 already checked; "Keine" then
        // changes those four and 5.
        QTest::addColumn<QList<int>>("toggles");
        // Items: 0 "1/1/1  Drucker", 1 "1/1/2  Büro" (disabled, checked), 2 "1/1/10",
        // 3 "2/1/1  BÜRO Süd", 4 "2/1/2  Straße", 5 "LAG 1/1/1 Uplink" (checked).
        QTest::newRow("no filter") << u""_s << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 2, 3, 4, 5}
                                   << QList<int>{1} << QList<int>{0, 2, 3, 4, 0, 2, 3, 4, 5};
        // The text may match anywhere in the caption, so "LAG 1/1/1 Uplink" is shown too. "2/1/1
        // BÜRO Süd" is not, as no slash follows its "1/1".
        QTest::newRow("port prefix") << u"1/1/"_s << QList<int>{0, 1, 2, 5} << QList<int>{0, 1, 2, 5}
                                     << QList<int>{1} << QList<int>{0, 2, 0, 2, 5};
        // The blanks have to be cut off before matching: "1/1/1" finds item 2, "1/1/10", while
        // "1/1/1 " with its blank would not. Item 1 is hidden here but keeps its check mark.
        QTest::newRow("blanks around the text") << u"  1/1/1 "_s << QList<int>{0, 2, 5} << QList<int>{0, 1, 2, 5}
                                                << QList<int>{1} << QList<int>{0, 2, 0, 2, 5};
        // Item 3 is the only one shown and enabled, so it is reported once by each button. Item 1
        // is shown but disabled, and item 5 is hidden; both stay checked after "Keine".
        QTest::newRow("umlaut in other case") << u"büro"_s << QList<int>{1, 3} << QList<int>{1, 3, 5}
                                              << QList<int>{1, 5} << QList<int>{3, 3};
        QTest::newRow("upper-case umlaut and sharp s") << u"STRAßE"_s << QList<int>{4} << QList<int>{1, 4, 5}
                                                       << QList<int>{1, 5} << QList<int>{4, 4};
        QTest::newRow("nothing matches") << u"xyz"_s << QList<int>{} << QList<int>{1, 5} << QList<int>{1, 5}
                                         << QList<int>{};
    }
    void filterThenAll()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, checkedAfterAll);
        QFETCH(QList<int>, checkedAfterNone);
        QFETCH(QList<int>, toggles);
        TCheckList list;
        QList<int> toggled;
        list.OnToggle = [&](int I) { toggled << I; };
        list.SetCaptions({u"1/1/1  Drucker"_s, u"1/1/2  Büro"_s, u"1/1/10"_s, u"2/1/1  BÜRO Süd"_s,
                          u"2/1/2  Straße"_s, u"LAG 1/1/1 Uplink"_s},
                         {false, true, false, false, false, true});
        // Disabling alone does not take the check mark away: items 1 and 5 still make "2
        // ausgewählt". Neither this call nor SetCaptions reports a toggle, although the handler is
        // already set.
        list.SetItemEnabled(1, false);
        QCOMPARE(toggled, QList<int>{});
        QCOMPARE(list.CountLabel()->text(), u"2 ausgewählt"_s);

        TypeText(list.FilterEdit(), filter);
        QCOMPARE(ShownItems(list), shown);
        QTest::mouseClick(list.AllButton(), Qt::LeftButton);
        QCOMPARE(CheckedItems(list), checkedAfterAll);
        QCOMPARE(list.CheckedCount(), checkedAfterAll.size());
        QCOMPARE(list.CountLabel()->text(), u"%1 ausgewählt"_s.arg(checkedAfterAll.size()));

        // Clearing the filter shows every item with the state it had.
        list.FilterEdit()->clear();
        // clear() is a change made by code and not by typing, and the filter has to follow it as
        // well. The same holds for the setText() below.
        QCOMPARE(ShownItems(list), (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(CheckedItems(list), checkedAfterAll);

        // "Keine" under the same filter unchecks the shown and enabled items only.
        list.FilterEdit()->setText(filter);
        QTest::mouseClick(list.NoneButton(), Qt::LeftButton);
        list.FilterEdit()->clear();
        QCOMPARE(CheckedItems(list), checkedAfterNone);
        QCOMPARE(list.CountLabel()->text(), u"%1 ausgewählt"_s.arg(checkedAfterNone.size()));
        // Each change reported once, by index.
        QCOMPARE(toggled, toggles);
    }

    void userClicksAndToggles()
    {
        TCheckList list;
        list.resize(300, 300);
        list.SetCaptions({u"a"_s, u"b"_s, u"c"_s}, {true});
        QCOMPARE(list.CheckedCount(), 1);
        QList<int> toggled;
        // The index is stored before the nested change, so the order is 2, then 0. SetChecked(0,
        // false) calls the handler again from within itself; that inner call has I == 0, fails the
        // condition and ends the chain.
        list.OnToggle = [&](int I) {
            toggled << I;
            // A handler may change other items, as the members dialog does.
            if (I == 2 && list.Checked(2))
                list.SetChecked(0, false);
        };
        list.SetItemEnabled(1, false);
        QVERIFY(!list.ItemEnabled(1));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QListWidget *view = list.List();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CheckBoxOf(view, 1)); // disabled: no change
        QVERIFY(!list.Checked(1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CheckBoxOf(view, 2));
        QVERIFY(list.Checked(2));
        QVERIFY(!list.Checked(0));
        QCOMPARE(toggled, (QList<int>{2, 0}));
        // Counted after the nested change: item 2 is on, item 0 went off, and item 1 never
        // changed.
        QCOMPARE(list.CountLabel()->text(), u"1 ausgewählt"_s);
        // SetChecked reports a change only when there is one; enabling again lets the user click.
        list.SetChecked(2, true);
        list.SetItemEnabled(1, true);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CheckBoxOf(view, 1));
        QCOMPARE(toggled, (QList<int>{2, 0, 1}));
        QCOMPARE(list.CountLabel()->text(), u"2 ausgewählt"_s);
        // A shorter array of states leaves the rest unchecked; refilling reports nothing.
        list.SetCaptions({u"x"_s, u"y"_s}, {});
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.CheckedCount(), 0);
        QCOMPARE(list.CountLabel()->text(), u"0 ausgewählt"_s);
        // Still the three reports from before, although the refill dropped the check marks of
        // items 1 and 2.
        QCOMPARE(toggled.size(), 3);
        QVERIFY(list.ItemEnabled(0) && list.ItemEnabled(1));
    }

    // Follows one list through a chain of SetDisabled calls, in which every step builds on the
    // state left by the one before. The indexes are those of the unsorted items: 0 is VLAN 99, 1
    // is 20, 2 is 10 and 3 is 30.
    void vlanListSelectionAndDisabled()
    {
        TVlanCheckList list;
        QCOMPARE(list.FilterEdit()->placeholderText(), u"Filter: Nummer oder Name"_s);
        const QList<TVlanItem> items{{99, u"Gäste"_s}, {20, u"Server"_s}, {10, u""_s}, {30, u"Drucker"_s}};
        // VLAN 7 is in the selection but not among the items; it is dropped, so three are counted
        // and not four.
        list.SetItems(items, {30, 20, 99, 7});
        QCOMPARE(list.Count(), 4);
        QCOMPARE(list.Caption(0), u"99 - Gäste"_s);
        QCOMPARE(list.Caption(2), u"10"_s);
        QCOMPARE(list.Ids(), (QList<int>{99, 20, 10, 30}));
        QCOMPARE(list.Selected(), (QList<int>{20, 30, 99})); // ascending, whatever the item order
        QCOMPARE(list.CountLabel()->text(), u"3 ausgewählt"_s);

        list.SetDisabled(20);
        QVERIFY(!list.ItemEnabled(1));
        QVERIFY(!list.Checked(1));
        QCOMPARE(list.Selected(), (QList<int>{30, 99}));
        QCOMPARE(list.CountLabel()->text(), u"2 ausgewählt"_s);
        // "Alle" does not reach the disabled VLAN.
        list.CheckShown(true);
        QCOMPARE(list.Selected(), (QList<int>{10, 30, 99}));
        // Checked but disabled stays out of the selection.
        list.SetChecked(1, true);
        // The two numbers part here: CheckedCount includes the disabled VLAN 20, Selected leaves
        // it out. Code that needs the VLANs to be used has to ask Selected.
        QCOMPARE(list.CheckedCount(), 4);
        QCOMPARE(list.Selected(), (QList<int>{10, 30, 99}));

        // Only one VLAN is disabled at a time, so this releases 20. The tick it was given while
        // disabled does not survive. VLAN 30 was ticked when it was taken out, and that is
        // remembered for its return.
        list.SetDisabled(30);
        QVERIFY(list.ItemEnabled(1));
        QVERIFY(!list.Checked(1)); // the starting untagged VLAN comes back unticked
        QVERIFY(!list.ItemEnabled(3));
        QCOMPARE(list.Selected(), (QList<int>{10, 99}));
        // Now 20 is ticked while enabled, so taking it out and bringing it back keeps the tick,
        // unlike the first time.
        list.SetChecked(1, true);
        list.SetDisabled(20);
        list.SetDisabled(30);
        QVERIFY(list.Checked(1)); // later ones come back as they were taken out
        QCOMPARE(list.Selected(), (QList<int>{10, 20, 99}));
        // Neither 0 nor 4000 is an id in the list, so the VLAN disabled last is released and no
        // other takes its place.
        for (int vid : {0, 4000}) {
            list.SetDisabled(vid);
            for (int i = 0; i < list.Count(); ++i)
                QVERIFY(list.ItemEnabled(i));
        }
        QCOMPARE(list.Selected(), (QList<int>{10, 20, 30, 99})); // 30 back as it was ticked
    }

    void disabledVlanFollowsTheCombo()
    {
        TScriptedUser user;
        TSampleDialog d(user, u"x"_s, 20, {10, 20, 30});
        TVlanCheckList *tagged = d.FTagged;
        QVERIFY(!tagged->ItemEnabled(tagged->IndexOf(20)));
        QVERIFY(!tagged->Checked(tagged->IndexOf(20)));
        QCOMPARE(tagged->Selected(), (QList<int>{10, 30}));
        // The combo's signal reaches the list directly, so the result can be checked at once,
        // without showing the dialog or running an event loop. Of {10, 20, 30} only 10 remains: 20
        // lost its tick at the start and 30 is disabled now.
        d.FUntagged->setCurrentIndex(d.FUntagged->findData(30));
        QVERIFY(tagged->ItemEnabled(tagged->IndexOf(20)));
        QVERIFY(!tagged->Checked(tagged->IndexOf(20))); // enabled again, still unchecked
        QVERIFY(!tagged->ItemEnabled(tagged->IndexOf(30)));
        QCOMPARE(tagged->Selected(), QList<int>{10});
        QCOMPARE(tagged->CountLabel()->text(), u"1 ausgewählt"_s);
    }

    void textViewer()
    {
        TScriptedUser user;
        const QString text = u"MAC            VLAN  IP\r\n0011.2233.4455   10  10.0.0.5\r\n"_s;
        for (const QString &button : {u"ok"_s, u"cancel"_s}) {
            bool closed = false;
            bool accepted = false;
            // A failed QCOMPARE in here returns from the lambda only, not from the test. "closed"
            // then stays false, and the check after ShowTextDialog ends the test.
            user.DialogScripts << [&](QDialog &Dialog) {
                auto &d = dynamic_cast<TTextDialog &>(Dialog);
                QCOMPARE(d.size(), QSize(760, 520));
                QCOMPARE(d.CaptionLabel()->text(), u"Port 1/1/5  „Drucker“"_s);
                QCOMPARE(d.Memo()->toPlainText(), u"MAC            VLAN  IP\n0011.2233.4455   10  10.0.0.5\n"_s);
                QVERIFY(d.Memo()->isReadOnly());
                QCOMPARE(d.Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
                // The columns line up: a narrow and a wide letter take the same room.
                const QFontMetrics metrics(d.Memo()->font());
                QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'M'));
                QCOMPARE(d.Memo()->font().pixelSize(), 12);
                d.show();
                QTest::mouseClick(button == u"ok"_s ? d.OkButton() : d.CancelButton(), Qt::LeftButton);
                closed = !d.isVisible();
                accepted = d.result() == QDialog::Accepted;
            };
            ShowTextDialog(user, u"Geräte an 1/1/5"_s, u"Port 1/1/5  „Drucker“"_s, text);
            QVERIFY(closed);
            QCOMPARE(accepted, button == u"ok"_s);
        }
        QCOMPARE(user.Messages, (QStringList{u"dialog: Geräte an 1/1/5"_s, u"dialog: Geräte an 1/1/5"_s}));
    }

    void textViewerThroughTheWindow()
    {
        TWindowKit kit;
        QString title, caption, text;
        QWidget *parent = nullptr;
        // Copies what it needs out of the dialog while that is open, so the checks below do not
        // touch a dialog that may be gone. The widgets are found by object name; renaming one
        // makes findChild return null and the script crash.
        kit.User.DialogScripts << [&](QDialog &Dialog) {
            title = Dialog.windowTitle();
            parent = Dialog.parentWidget();
            caption = Dialog.findChild<QLabel *>(u"lblCaption"_s)->text();
            text = Dialog.findChild<QPlainTextEdit *>(u"memoText"_s)->toPlainText();
            Dialog.accept();
        };
        kit.Window->ShowTextDialog(u"Geräte an 2/1/7"_s, u"Port 2/1/7"_s, u"LLDP: ap-flur-2\r\nIP 10.1.2.3"_s);
        QCOMPARE(title, u"Geräte an 2/1/7"_s);
        QCOMPARE(parent, kit.Window.get());
        QCOMPARE(caption, u"Port 2/1/7"_s);
        QCOMPARE(text, u"LLDP: ap-flur-2\nIP 10.1.2.3"_s);
        QVERIFY(kit.User.DialogScripts.isEmpty());
        QVERIFY(kit.User.Messages.contains(u"dialog: Geräte an 2/1/7"_s));
    }

    void screenshots()
    {
        const QString folder = KelmarTest::ScreenshotFolder();
        QMap<TAppSkin, double> lightness;
        // Dark comes first and light last, so a full run ends in the skin the other tests expect.
        for (TAppSkin skin : {skDark, skLight}) {
            ApplySkin(skin);
            QCOMPARE(CurrentSkin(), skin);
            // A dialog lives for one modal run, so it is built under the skin in force.
            TScriptedUser user;
            TBaseDialog d(user, u"Tagged-VLANs für die Massenbearbeitung"_s, 440, 560);
            auto *list = new TVlanCheckList;
            d.AddFill(list, 0);
            QList<TVlanItem> vlans = SampleVlans;
            vlans << TVlanItem{100, u"Kameras"_s} << TVlanItem{110, u"VoIP"_s} << TVlanItem{200, u"Management"_s};
            list->SetItems(vlans, {10, 20, 100});
            // Unticks and disables 20, so the picture shows ticked, unticked and disabled rows
            // together.
            list->SetDisabled(20);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            const QPixmap shot = d.grab();
            // A pixmap's size is in device pixels and the dialog's in logical ones, so this holds
            // at a scale factor of 1.
            QCOMPARE(shot.size(), d.size());
            lightness[skin] = MeanLightness(shot.toImage());
            const QString file = folder + u"/dialog-checklist-"_s + SkinName(skin) + u".png"_s;
            QVERIFY2(shot.save(file), qPrintable(file));
        }
        // The skin reaches the dialog: the dark picture is clearly darker.
        QVERIFY2(lightness[skDark] + 0.3 < lightness[skLight],
                 qPrintable(u"%1 / %2"_s.arg(lightness[skDark]).arg(lightness[skLight])));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included below the class, because that output
// refers to its full definition.
TALMERO_TEST(TestDialogs)
#include "tst_dialogs.moc"
