// Port editing in the main window over the two-unit fixture, with scripted dialogs: the port
// dialog from the button, a table row and the front view (with the group lock), the bulk edit
// in each mode over ports of two units followed by "Vorschau", every refusal, the port CSV
// import and export (round trip, separators, spreadsheet files, faults without a half-import),
// "Alles zurücksetzen", and a screenshot of the bulk controls in the dark skin.
#include "core/csvtext.h"
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/taggedvlansdialog.h"
#include "ui/models/porttablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Drives the main window through its real buttons, table and front view, and checks what the
// window plans, logs and asks. Modal dialogs, questions and file choosers are answered from queues
// in the kit's User object, so an answer must be queued before the click that needs it. Results
// are read back in three ways: the recorded messages, the plan as text before and after an action,
// and the log lines added since a remembered position. Each test builds its own window, and the
// application's skin is the one thing they share.
const QString NoState = u"error: Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s;

// Everything the window plans, as text: each row with its current and planned values, each
// VLAN plan with its flags.
QStringList PlanText(const TFormMain &W)
{
    // A port with untagged 10, tagged 20 and no name, and no change planned, gives "1/1/2 Ist
    // 10|20| Soll 10|20|". Rows are listed in plan order, so an added row changes the text even if
    // it plans nothing. A VLAN line ends in three digits for Exists, Delete and ForGroup: an
    // existing VLAN marked for deletion outside a group ends in 110.
    QStringList out;
    for (const TPortRow &r : W.Plan().Rows())
        out << PortToStr(r.Port) + u" Ist "_s + QString::number(r.IstU) + u'|' + VlanListToStr(r.IstT) + u'|'
                + r.IstName + u" Soll "_s + QString::number(r.SollU) + u'|' + VlanListToStr(r.SollT) + u'|'
                + r.SollName;
    for (const TVlanPlan &p : W.Plan().Vlans())
        out << u"VLAN "_s + QString::number(p.Vid) + u'|' + p.IstName + u'|' + p.Name + u'|'
                + QString::number(p.Exists) + QString::number(p.Delete) + QString::number(p.ForGroup);
    return out;
}

// Ticks exactly these VLANs in the tagged-VLANs dialog and accepts it.
std::function<void(QDialog &)> TickTagged(const QList<int> &Vids)
{
    // The list is captured by value because the script runs later, when the caller's temporary
    // list is gone. The cast to a reference throws if another dialog opens, so a wrong dialog
    // cannot pass unnoticed. Unticking first keeps the window's own preselection out of the
    // result.
    return [Vids](QDialog &Dialog) {
        auto &d = dynamic_cast<TTaggedVlansDialog &>(Dialog);
        d.List()->CheckShown(false);
        for (int vid : Vids)
            d.List()->SetChecked(d.List()->IndexOf(vid), true);
        d.accept();
    };
}

void ChooseBulkUntagged(TFormMain &W, int Vid)
{
    // Entry 0 of the combo box is "(unverändert)", so the ids sit one place further down. With the
    // ids 1, 10, 20, 30, 99, VLAN 30 is at 3 and its entry is 4. An id that is not offered gives
    // -1 + 1 = 0 and so selects "(unverändert)".
    W.cbBulkUntagged->setCurrentIndex(Vid == 0 ? 0 : int(W.BulkIds().indexOf(Vid)) + 1);
}

// A configured group "Kameras" (untagged 99, tagged 20) holding the given ports of the shown stack.
TSiteGroup *AddGroup(TFormMain &W, const TPortKeys &Ports)
{
    // Needs a shown stack, whose Id goes into the members. They are appended straight to the group
    // without a refresh, so a test that needs the group's VLANs in the rows beforehand has to call
    // RefreshAll itself.
    TSiteGroup *g = W.Site()->AddGroup(u"Kameras"_s);
    g->Untagged = 99;
    g->Tagged = {20};
    for (TPortKey p : Ports)
        g->Members.append(TGroupMember{W.Stack()->Id, p});
    return g;
}

QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    // An unreadable file and an empty one both give an empty array. The caller's check of the
    // first bytes fails in either case.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WriteBytes(const TTempFolder &Folder, const QString &Name, const QByteArray &Bytes)
{
    // The bytes are written without text mode, so line ends and encodings reach the import exactly
    // as the test spells them. The file is closed on return, before the window opens it. A failed
    // or short write gives an empty path.
    const QString path = Folder.FilePath(Name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        return QString();
    return path;
}

// Press, release, double click, release: the events a real double click sends.
void DoubleClick(QWidget *Widget, QPoint Pos)
{
    QTest::mousePress(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseDClick(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, Pos);
}

// Runs "CSV importieren" on the file.
void Import(TWindowKit &Kit, const QString &Path)
{
    // The path is queued before the click because the chooser is asked while the click is being
    // handled.
    Kit.User.Files << Path;
    QTest::mouseClick(Kit.Window->btnCsvImport, Qt::LeftButton);
}

QStringList LogFrom(const TWindowKit &Kit, qsizetype From)
{
    // From is the log's length taken before an action, so the result holds just the lines which
    // that action added, and is empty if it logged nothing.
    return Kit.LogLines().mid(From);
}

} // namespace

// The expected values rest on the two-unit fixture. It has the VLANs 1, 10, 20, 30 and 99; 1/1/1
// to 1/1/4 are untagged in 10, 1/1/9 is untagged in 30 and named srv-01, and lag1 is named Core
// Uplink. A change to the fixture needs the literals here and in the data tables to follow.
class TestFormMainPorts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The skin belongs to the application and not to a window, so the screenshot test's dark skin
    // would stay on for later tests. Qt Test calls init before each test function and data row,
    // and cleanupTestCase once after the last.
    void init() { ApplySkin(skLight); }
    void cleanupTestCase() { ApplySkin(skLight); }

    // ---------------------------------------------------------------- port dialog

    void editPortFromEachTrigger_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("button") << u"button"_s;
        QTest::newRow("double click on a table row") << u"table"_s;
        QTest::newRow("double click on the front view") << u"face"_s;
    }
    void editPortFromEachTrigger()
    {
        QFETCH(QString, trigger);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.resize(1300, 860);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With a unit filter set, a table row number need not equal the plan's row index, which is
        // why the table case below maps it through TableRowOf. The selection that follows is what
        // the button trigger works on.
        w.SetUnitFilter(1);
        QVERIFY(w.SelectPort(P(1, 1, 9)));
        // Plans something on another port, so that the preview has commands. Without them the
        // later check for an empty list would pass even if the edit voided nothing.
        QVERIFY(kit.PlanName(P(2, 1, 1), u"x"_s));
        w.btnPreview->click(); // a preview, voided by the edit
        QVERIFY(!w.Plan().PendingCommands().isEmpty());

        // The script stores what the dialog showed, and the test compares it afterwards. A failing
        // QCOMPARE or QVERIFY inside the script leaves just the script, before it reaches accept.
        QString heading, name;
        int combo = -1;
        QList<int> tagged, disabled;
        kit.User.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TPortDialog &>(Dialog);
            QCOMPARE(d.parentWidget(), &w);
            heading = d.Heading()->text();
            name = d.NameEdit()->text();
            combo = d.SelectedUntagged();
            tagged = d.TaggedList()->Selected();
            // Collects the entries that cannot be ticked. For this port that is its untagged VLAN
            // 30, since a port does not carry the same VLAN untagged and tagged at once.
            for (int i = 0; i < d.TaggedList()->Count(); ++i) {
                if (!d.TaggedList()->ItemEnabled(i))
                    disabled << d.TaggedList()->Ids().at(i);
            }
            QVERIFY(d.LockLabel() == nullptr);
            // Unlike the bulk combo box, this one has no "(unverändert)" entry, so the position in
            // Ids is used without an offset. Moving from 30 to 20 comes before the ticks, which
            // add 10 and 99 as tagged VLANs.
            d.UntaggedCombo()->setCurrentIndex(int(d.Ids().indexOf(20)));
            d.TaggedList()->SetChecked(d.TaggedList()->IndexOf(10), true);
            d.TaggedList()->SetChecked(d.TaggedList()->IndexOf(99), true);
            // The blanks around the name must not reach the plan: the row is expected to hold
            // "srv-01 neu".
            d.NameEdit()->setText(u"  srv-01 neu "_s);
            d.accept();
        };
        if (trigger == u"button"_s) {
            QTest::mouseClick(w.btnEditPort, Qt::LeftButton);
        } else if (trigger == u"table"_s) {
            const QRect cell =
                w.PortGrid->visualRect(w.PortModel()->index(w.PortModel()->TableRowOf(w.FindOrAddRow(P(1, 1, 9))), 0));
            // An item view receives its mouse events on the viewport, and visualRect gives
            // coordinates in it, so the clicks go there and not to the view itself.
            DoubleClick(w.PortGrid->viewport(), cell.center());
        } else {
            w.FFace->grab(); // paints, so the cells are known
            // A cell refers to its port by the position in Ports(). If 1/1/9 were missing, the
            // index would equal the list's size, no cell would match, and the check for a null
            // centre would stop the test.
            const int index = int(std::find_if(w.FFace->Ports().cbegin(), w.FFace->Ports().cend(),
                                               [](const TFacePort &p) { return p.Key == P(1, 1, 9); })
                                  - w.FFace->Ports().cbegin());
            QPointF centre;
            for (const TSwitchFace::TCell &c : w.FFace->Cells()) {
                if (c.Index == index)
                    centre = c.R.center();
            }
            QVERIFY(!centre.isNull());
            // The front view knows the port under the mouse from its moves.
            QMouseEvent move(QEvent::MouseMove, centre, w.FFace->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(w.FFace, &move);
            DoubleClick(w.FFace, centre.toPoint());
        }
        // One entry means that the dialog opened once, although a double click also carries a
        // plain press and release ahead of it.
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: Port 1/1/9 bearbeiten"_s});
        QCOMPARE(heading, u"Port 1/1/9"_s);
        QCOMPARE(name, u"srv-01"_s);
        QCOMPARE(combo, 30);
        QCOMPARE(tagged, QList<int>{});
        QCOMPARE(disabled, QList<int>{30});
        const TPortRow &row = kit.Row(P(1, 1, 9));
        QCOMPARE(row.SollU, 20);
        QCOMPARE(row.SollT, (TVlanIds{10, 99}));
        QCOMPARE(row.SollName, u"srv-01 neu"_s);
        QCOMPARE(w.Plan().PendingCommands(), QStringList()); // refreshed: the preview is void
        // The marker is read through the table model, which shows that the view follows the plan
        // and not just that the row holds new values.
        QCOMPARE(w.PortModel()->data(w.PortModel()->index(w.PortModel()->TableRowOf(w.FindOrAddRow(P(1, 1, 9))), pcChanged))
                     .toString(),
                 u"*"_s);
    }

    void editPortRefusalsAndCancel()
    {
        TWindowKit kit;
        // Without a configuration.
        QTest::mouseClick(kit.Window->btnEditPort, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList{NoState});
        kit.User.Messages.clear();
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Taken after the fixture is shown and before the attempts, so one comparison at the end
        // covers the missing selection, the cancelled dialog and both indexes out of range.
        const QStringList before = PlanText(w);
        // Without a selected row.
        QTest::mouseClick(w.btnEditPort, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList{u"error: Bitte zuerst einen Port in der Liste markieren."_s});
        // Cancelled: nothing changes. An index outside the rows shows nothing.
        kit.User.Messages.clear();
        w.SelectPort(P(2, 1, 5));
        kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TPortDialog &>(Dialog);
            d.NameEdit()->setText(u"anders"_s);
            d.reject();
        };
        w.btnEditPort->click();
        // These are the first indexes beyond either end of the rows. The message list below still
        // holds the one cancelled dialog, so neither call opened anything.
        w.EditPort(-1);
        w.EditPort(int(w.Plan().Rows().size()));
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: Port 2/1/5 bearbeiten"_s});
        QCOMPARE(PlanText(w), before);
    }

    void editPortOfAGroupPort()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        AddGroup(w, {P(2, 1, 7)});
        w.RefreshAll(); // the group's VLANs are in force on the port before the edit
        QString lock;
        kit.User.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TPortDialog &>(Dialog);
            lock = d.LockLabel() ? d.LockLabel()->text() : QString();
            QVERIFY(!d.UntaggedCombo()->isEnabled());
            QVERIFY(!d.TaggedList()->isEnabled());
            // Being disabled keeps the user out of a combo box but not the program. The script
            // therefore plants VLAN 30 on purpose, and the edit has to ignore it and take over the
            // name alone.
            d.UntaggedCombo()->setCurrentIndex(int(d.Ids().indexOf(30)));
            d.NameEdit()->setText(u" Kamera Hof "_s);
            d.accept();
        };
        // A copy and not a reference, because the edit changes the row and the old tagged list is
        // needed for the comparison.
        const TPortRow old = kit.Row(P(2, 1, 7));
        w.EditPort(w.FindOrAddRow(P(2, 1, 7)));
        QCOMPARE(lock, u"Der Port gehört zur Gruppe „Kameras“ – seine VLANs legt die Gruppe fest (untagged 99, "
                       u"tagged 20). Hier ist nur der Portname änderbar."_s);
        const TPortRow &row = kit.Row(P(2, 1, 7));
        QCOMPARE(row.SollName, u"Kamera Hof"_s);
        QCOMPARE(row.SollT, old.SollT);
        // Separates the two ways to go wrong: 30 would mean that the locked field was taken over,
        // and another value than 99 that the group's VLAN was lost.
        QVERIFY(row.SollU != 30);
        QCOMPARE(row.SollU, 99);
    }

    // ---------------------------------------------------------------- bulk edit

    void bulkControlsFollowThePlans()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        // Before a configuration is loaded the combo box holds just its first entry. The buttons
        // stay enabled all the same, and a click without a state is answered with a message.
        QCOMPARE(w.cbBulkUntagged->count(), 1);
        QCOMPARE(w.cbBulkUntagged->itemText(0), u"(unverändert)"_s);
        QCOMPARE(w.btnBulkTagged->text(), u"VLANs wählen ..."_s);
        QVERIFY(w.btnBulkApply->isEnabled() && w.btnBulkTagged->isEnabled() && w.btnCsvImport->isEnabled()
                && w.btnCsvExport->isEnabled() && w.btnResetAll->isEnabled() && w.btnEditPort->isEnabled());
        // "VLANs wählen ..." needs a configuration.
        w.btnBulkTagged->click();
        QCOMPARE(kit.User.Messages, QStringList{NoState});

        kit.ShowFixture();
        QStringList items;
        for (int i = 0; i < w.cbBulkUntagged->count(); ++i)
            items << w.cbBulkUntagged->itemText(i);
        QCOMPARE(items, (QStringList{u"(unverändert)"_s, u"1 - DEFAULT-VLAN"_s, u"10 - Clients"_s, u"20 - VoIP"_s,
                                     u"30 - Server LAN"_s, u"99 - MGMT"_s}));
        QCOMPARE(w.BulkIds(), (QList<int>{1, 10, 20, 30, 99}));

        // The dialog shows the chosen VLANs ticked; OK switches "unverändert" to "ersetzen durch".
        kit.User.DialogScripts << TickTagged({20, 30, 99});
        // Accepting moves the mode from 0 to 1, because VLANs chosen under "unverändert" would
        // have no effect. Tests that want another mode must set it after this dialog.
        w.btnBulkTagged->click();
        QCOMPARE(w.BulkTagged(), (QList<int>{20, 30, 99}));
        QCOMPARE(w.btnBulkTagged->text(), u"20 30 99 ..."_s);
        QCOMPARE(w.cbBulkMode->currentIndex(), 1);
        // Mode 2 is set by hand, then the dialog is opened again and rejected. Both the mode and
        // the chosen VLANs have to survive that.
        w.cbBulkMode->setCurrentIndex(2);
        QList<int> shownTicked;
        kit.User.DialogScripts << [&](QDialog &Dialog) {
            shownTicked = dynamic_cast<TTaggedVlansDialog &>(Dialog).List()->Selected();
            Dialog.reject();
        };
        w.btnBulkTagged->click();
        QCOMPARE(shownTicked, (QList<int>{20, 30, 99}));
        QCOMPARE(w.BulkTagged(), (QList<int>{20, 30, 99})); // cancelled: kept
        QCOMPARE(w.cbBulkMode->currentIndex(), 2);          // a chosen mode stays

        // A refresh keeps the chosen untagged VLAN; VLANs marked for deletion leave both choices.
        ChooseBulkUntagged(w, 30);
        // Marking VLAN 30 for deletion rebuilds both choices. The untagged choice falls back to
        // entry 0, and the tagged choice 20 30 99 shrinks to 20 99 along with the button's text.
        QVERIFY(kit.PlanVlanDeletion(30));
        QCOMPARE(w.BulkIds(), (QList<int>{1, 10, 20, 99}));
        QCOMPARE(w.cbBulkUntagged->currentIndex(), 0);
        QCOMPARE(w.BulkTagged(), (QList<int>{20, 99}));
        QCOMPARE(w.btnBulkTagged->text(), u"20 99 ..."_s);
        ChooseBulkUntagged(w, 99);
        // Adding VLAN 50 rebuilds the list once more. The choice must still be VLAN 99 afterwards,
        // whatever position it then has. A VLAN without a name is listed by its number alone, with
        // no dash.
        QVERIFY(kit.PlanNewVlan(50, QString()));
        QCOMPARE(w.cbBulkUntagged->currentText(), u"99 - MGMT"_s);
        QCOMPARE(w.cbBulkUntagged->itemText(w.cbBulkUntagged->findText(u"50"_s)), u"50"_s);
    }

    // Ports 1/1/3-4 (untagged 10, tagged 20) and 2/1/2-3 (untagged 10); the preview's commands.
    void bulkEditEachMode_data()
    {
        QTest::addColumn<int>("untagged");
        QTest::addColumn<QList<int>>("tagged");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("commands");
        // The four ports make two ranges, since a range stays within one unit. The rows below
        // reuse the text wherever a command applies to all four.
        const QString all = u"ethe 1/1/3 to 1/1/4 ethe 2/1/2 to 2/1/3"_s;
        // The ports leave VLAN 10 before they join VLAN 30 as untagged. Their tagged VLANs do not
        // appear, because mode 0 does not touch them.
        QTest::newRow("untagged only, tagged unverändert")
            << 30 << QList<int>{} << 0 << QString()
            << QStringList{u"vlan 10"_s, u"no untagged "_s + all, u"exit"_s, u"vlan 30"_s, u"untagged "_s + all,
                           u"exit"_s};
        // VLAN 99 is both the new untagged VLAN and among the tagged ones. It ends up untagged
        // alone, which leaves 30 as the tagged list. VLAN 20 was tagged on 1/1/3 and 1/1/4 only,
        // so its removal names just those two. The blocks follow in ascending VLAN order.
        QTest::newRow("ersetzen durch, untagged among them")
            << 99 << QList<int>{30, 99} << 1 << QString()
            << QStringList{u"vlan 10"_s,         u"no untagged "_s + all, u"exit"_s,
                           u"vlan 20"_s,         u"no tagged ethe 1/1/3 to 1/1/4"_s,
                           u"exit"_s,            u"vlan 30"_s,
                           u"tagged "_s + all,   u"exit"_s,
                           u"vlan 99"_s,         u"untagged "_s + all,
                           u"exit"_s};
        // 1/1/3 and 1/1/4 already carry VLAN 20, so its command names the ports of unit 2 alone,
        // while VLAN 30 is new on all four.
        QTest::newRow("hinzufügen")
            << 0 << QList<int>{20, 30} << 2 << QString()
            << QStringList{u"vlan 20"_s, u"tagged ethe 2/1/2 to 2/1/3"_s, u"exit"_s, u"vlan 30"_s,
                           u"tagged "_s + all, u"exit"_s};
        // Removing the untagged VLAN 10 leaves it untagged; the name goes to every port.
        QTest::newRow("entfernen with a name")
            << 0 << QList<int>{10, 20} << 3 << u"  Flur Nord "_s
            << QStringList{u"vlan 20"_s,
                           u"no tagged ethe 1/1/3 to 1/1/4"_s,
                           u"exit"_s,
                           u"interface ethernet 1/1/3"_s,
                           u"port-name Flur Nord"_s,
                           u"exit"_s,
                           u"interface ethernet 1/1/4"_s,
                           u"port-name Flur Nord"_s,
                           u"exit"_s,
                           u"interface ethernet 2/1/2"_s,
                           u"port-name Flur Nord"_s,
                           u"exit"_s,
                           u"interface ethernet 2/1/3"_s,
                           u"port-name Flur Nord"_s,
                           u"exit"_s};
        // With entry 0 and mode 0 the VLANs stay as they are, so the preview has no vlan block.
        // Port names are set per interface and are not gathered into ranges.
        QTest::newRow("name only")
            << 0 << QList<int>{} << 0 << u"AP"_s
            << QStringList{u"interface ethernet 1/1/3"_s, u"port-name AP"_s, u"exit"_s,
                           u"interface ethernet 1/1/4"_s, u"port-name AP"_s, u"exit"_s,
                           u"interface ethernet 2/1/2"_s, u"port-name AP"_s, u"exit"_s,
                           u"interface ethernet 2/1/3"_s, u"port-name AP"_s, u"exit"_s};
    }
    void bulkEditEachMode()
    {
        QFETCH(int, untagged);
        QFETCH(QList<int>, tagged);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QStringList, commands);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Comes before the mode is set, because accepting the dialog can switch the mode to 1 and
        // would overwrite the row's own. Data rows without tagged VLANs skip the dialog and so
        // expect no message.
        if (!tagged.isEmpty()) {
            kit.User.DialogScripts << TickTagged(tagged);
            QTest::mouseClick(w.btnBulkTagged, Qt::LeftButton);
        }
        // Uses both spellings of a range, the short 1/1/3-4 and the full 2/1/2-2/1/3. Each gives
        // two ports, which makes the four in the log line.
        w.edBulkPorts->setText(u"1/1/3-4, 2/1/2-2/1/3"_s);
        ChooseBulkUntagged(w, untagged);
        w.cbBulkMode->setCurrentIndex(mode);
        w.edBulkName->setText(name);
        const qsizetype logStart = kit.LogLines().size();
        QTest::mouseClick(w.btnBulkApply, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, tagged.isEmpty() ? QStringList{}
                                                     : QStringList{u"dialog: Tagged-VLANs für die Massenbearbeitung"_s});
        QCOMPARE(LogFrom(kit, logStart), QStringList{u"Massenbearbeitung: 4 Ports geändert."_s});
        // The fields keep their contents.
        QCOMPARE(w.edBulkPorts->text(), u"1/1/3-4, 2/1/2-2/1/3"_s);
        QCOMPARE(w.edBulkName->text(), name);
        QCOMPARE(w.cbBulkMode->currentIndex(), mode);
        // One port per unit is enough here, as the commands below cover all four. A port's
        // untagged VLAN is never in its tagged list, and data rows with untagged 0 keep the
        // fixture's VLAN 10.
        for (TPortKey p : {P(1, 1, 3), P(2, 1, 3)}) {
            QVERIFY(!kit.Row(p).SollT.contains(kit.Row(p).SollU));
            QCOMPARE(kit.Row(p).SollU, untagged ? untagged : 10);
        }
        QTest::mouseClick(w.btnPreview, Qt::LeftButton);
        // The preview itself must report nothing, so the count stays at the one dialog, or at
        // none.
        QCOMPARE(kit.User.Messages.size(), tagged.isEmpty() ? 0 : 1);
        QCOMPARE(w.Plan().PendingCommands(), commands);
    }

    void bulkEditRefusals_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<int>("untagged");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // A name of blanks alone counts as no name, so with both choices unchanged there is
        // nothing to apply.
        QTest::newRow("nothing chosen") << u"1/1/1"_s << 0 << 0 << u"   "_s
                                        << u"error: Nichts ausgewählt: Untagged-VLAN, Tagged-Aktion oder Name angeben."_s;
        QTest::newRow("hinzufügen without VLANs") << u"1/1/1"_s << 0 << 2 << QString()
                                                  << u"error: Bitte zuerst die Tagged-VLANs wählen."_s;
        // The untagged VLAN 30 would be a valid change on its own. The missing tagged VLANs still
        // refuse the whole edit, so no half of it is applied.
        QTest::newRow("entfernen without VLANs") << u"1/1/1"_s << 30 << 3 << QString()
                                                 << u"error: Bitte zuerst die Tagged-VLANs wählen."_s;
        QTest::newRow("no ports") << u" , "_s << 30 << 0 << QString()
                                  << u"error: Bitte Ports angeben, z.B. 1/1/1-24, 2/1/1-24"_s;
        // Several rows begin with the valid port 1/1/1. If ports were changed while the list is
        // still being read, that port would already differ in the plan when the error appears.
        QTest::newRow("huge LAG range") << u"1/1/1, lag1-2000000000"_s << 30 << 0 << QString()
                                        << u"error: Ungültige Portangabe \"1/1/1, lag1-2000000000\""_s;
        QTest::newRow("reversed range") << u"1/1/1, 1/1/9-2"_s << 30 << 0 << QString()
                                        << u"error: Bereich \"1/1/9-2\" ist rückwärts angegeben"_s;
        QTest::newRow("range across units") << u"1/1/20-2/1/2"_s << 30 << 0 << QString()
                                            << u"error: Bereich \"1/1/20-2/1/2\" muss innerhalb derselben Unit/Modul "
                                               u"liegen"_s;
        // The refusal names 7/1/1, the first port of the range, and not the range as it was typed.
        QTest::newRow("unknown unit") << u"1/1/1, 7/1/1-4"_s << 30 << 0 << QString()
                                      << u"error: Port 7/1/1: Unit 7 gehört nicht zu diesem Stack."_s;
        QTest::newRow("not a port") << u"1/1/1, Gi0/1"_s << 0 << 0 << u"x"_s
                                    << u"error: Ungültiger Port: \"Gi0/1\" (erwartet z.B. 1/1/5 oder lag1)"_s;
    }
    void bulkEditRefusals()
    {
        QFETCH(QString, ports);
        QFETCH(int, untagged);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.btnPreview->click(); // nothing to do, but the refusal must not void anything either
        // Taken before the fields are filled, so the comparison after the click covers filling
        // them as well as the refused edit.
        const QStringList before = PlanText(w);
        const qsizetype logStart = kit.LogLines().size();
        w.edBulkPorts->setText(ports);
        ChooseBulkUntagged(w, untagged);
        w.cbBulkMode->setCurrentIndex(mode);
        w.edBulkName->setText(name);
        QTest::mouseClick(w.btnBulkApply, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList{message});
        QCOMPARE(PlanText(w), before);
        QCOMPARE(LogFrom(kit, logStart), QStringList{});
    }

    void bulkEditWithoutStateOrTaggedVlans()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.edBulkName->setText(u"x"_s);
        w.btnBulkApply->click();
        QCOMPARE(kit.User.Messages, QStringList{NoState});

        // "ersetzen durch" without VLANs asks; No changes nothing, Yes clears the tagged VLANs.
        kit.ShowFixture();
        kit.User.Messages.clear();
        const QStringList before = PlanText(w);
        w.edBulkPorts->setText(u"1/1/1-2, lag1"_s);
        // The name "x" from the first part would be a change of its own. With it gone, clearing
        // the tagged VLANs is all that the edit can do.
        w.edBulkName->clear();
        w.cbBulkMode->setCurrentIndex(1);
        const QString question = u"confirm: Keine Tagged-VLANs gewählt - alle Tagged-VLANs der Ports entfernen?"_s;
        kit.User.ConfirmAnswers = {false};
        w.btnBulkApply->click();
        QCOMPARE(kit.User.Messages, QStringList{question});
        QCOMPARE(PlanText(w), before);
        // The same click with the other answer. The ports 1/1/1, 1/1/2 and lag1 make the three in
        // the log line, and the untagged VLAN 10 of 1/1/1 stays although its tagged list is
        // emptied.
        kit.User.ConfirmAnswers = {true};
        w.btnBulkApply->click();
        QCOMPARE(kit.User.Messages, (QStringList{question, question}));
        QCOMPARE(kit.Row(P(1, 1, 1)).SollT, TVlanIds{});
        QCOMPARE(kit.Row(Lag(1)).SollT, TVlanIds{});
        QCOMPARE(kit.Row(P(1, 1, 1)).SollU, 10);
        QCOMPARE(kit.LogLines().last(), u"Massenbearbeitung: 3 Ports geändert."_s);
    }

    void bulkEditOfGroupPortsAndNewRows()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        AddGroup(w, {P(2, 1, 7), P(2, 1, 8)});
        // Remembered to prove that exactly one row is added. The three ports of unit 2 use the
        // rows they have, and the new row goes to the end of the list.
        const qsizetype rows = w.Plan().Rows().size();
        // 1/1/30 has no row yet (unit 1 exists): it gets one.
        w.edBulkPorts->setText(u"2/1/6-8, 1/1/30"_s);
        ChooseBulkUntagged(w, 30);
        const qsizetype logStart = kit.LogLines().size();
        w.btnBulkApply->click();
        QCOMPARE(kit.User.Messages, QStringList{});
        // The first line counts the ports 2/1/6, 2/1/7, 2/1/8 and 1/1/30, including the two in the
        // group. The second line tells that for those two the VLAN part was left out.
        QCOMPARE(LogFrom(kit, logStart),
                 (QStringList{u"Massenbearbeitung: 4 Ports geändert."_s,
                              u"Hinweis: 2 dieser Port(s) gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest, "
                              u"die VLAN-Änderung wurde dort nicht übernommen."_s}));
        QCOMPARE(w.Plan().Rows().size(), rows + 1);
        QCOMPARE(w.Plan().Rows().last().Port, P(1, 1, 30));
        QCOMPARE(w.Plan().Rows().last().SollU, 30);
        // A name alone is no VLAN change: no hint.
        ChooseBulkUntagged(w, 0);
        // Entry 0 takes the VLAN change away and leaves the name, which a group does not fix. So
        // all four ports take it, and the hint must not appear again.
        w.edBulkName->setText(u"Kamera"_s);
        const qsizetype logNext = kit.LogLines().size();
        w.btnBulkApply->click();
        QCOMPARE(LogFrom(kit, logNext), QStringList{u"Massenbearbeitung: 4 Ports geändert."_s});
        QCOMPARE(kit.Row(P(2, 1, 8)).SollName, u"Kamera"_s);
    }

    // ---------------------------------------------------------------- CSV

    void csvExportImportRoundTrip()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanNewVlan(31, QString())); // planned new VLANs, kept by the import as they are
        QVERIFY(kit.PlanNewVlan(32, QString()));
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        // The tagged list holds neighbours on purpose: 30, 31 and 32 are expected in the file as
        // 30-32, between the single VLANs 20 and 99.
        QVERIFY(kit.PlanTagged(P(1, 1, 5), {20, 30, 31, 32, 99}));
        // This name holds both the separator and quotes, so the cell must be quoted and its inner
        // quotes doubled. The next name begins with the comment sign, which must not turn its line
        // into a comment on the way back.
        QVERIFY(kit.PlanName(P(2, 1, 5), u"Raum \"A\"; Süd"_s));
        QVERIFY(kit.PlanName(P(2, 1, 6), u"# kein Kommentar"_s));
        QVERIFY(kit.PlanName(P(2, 1, 7), u"=HYPERLINK(\"http://x\";\"y\")"_s)); // a formula for a spreadsheet
        // An empty tagged list is written as "-". An empty cell would mean "leave as it is" to the
        // import, and the planned removal would be lost in the round trip.
        QVERIFY(kit.PlanTagged(Lag(1), {}));
        w.btnPreview->click();
        const QStringList planned = PlanText(w);
        const QStringList commands = w.Plan().PendingCommands();
        QVERIFY(commands.size() > 5);

        // The name has no extension, and the export is expected to add ".csv". The folder is
        // created first because the export does not create it, as csvWithoutStateOrFile shows.
        const QString file = kit.Folder.FilePath(u"export/ports"_s);
        QVERIFY(QDir().mkpath(kit.Folder.FilePath(u"export"_s)));
        kit.User.Files << file;
        const qsizetype logStart = kit.LogLines().size();
        w.btnCsvExport->click();
        QCOMPARE(kit.User.Messages, QStringList{});
        QCOMPARE(LogFrom(kit, logStart), QStringList{u"Ports exportiert: "_s + file + u".csv"_s});
        const QByteArray bytes = FileBytes(file + u".csv"_s);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "port;untagged;tagged;name\r\n"));
        // One line for the header and one for each row. The equal count of plain line feeds proves
        // that none stands without a carriage return.
        QCOMPARE(bytes.count("\r\n"), w.Plan().Rows().size() + 1);
        QCOMPARE(bytes.count('\n'), w.Plan().Rows().size() + 1);
        QVERIFY(bytes.contains("\r\n1/1/5;10;20 30-32 99;\r\n"));
        QVERIFY(bytes.contains("\r\nlag1;1;-;Core Uplink\r\n"));
        QVERIFY(bytes.contains(QString(u"\r\n2/1/5;30;-;\"Raum \"\"A\"\"; Süd\"\r\n"_s).toUtf8()));
        // The spreadsheet shows the formula as text.
        QVERIFY(bytes.contains(QString(u";\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"\r\n"_s).toUtf8()));

        // Reset, then import: the same plans and the same preview. The new VLANs are asked for once.
        kit.User.ConfirmAnswers = {true, true};
        // Uses the first of the two queued answers; the second is for the import's question about
        // VLANs. The reset also drops the planned VLANs 31 and 32, which is why the import has to
        // ask for them.
        w.btnResetAll->click();
        QVERIFY(PlanText(w) != planned);
        const qsizetype logImport = kit.LogLines().size();
        Import(kit, file + u".csv"_s);
        // Entry 0 is the reset's question and entry 1 the import's, which names both VLANs
        // together and not one after the other.
        QCOMPARE(kit.User.Messages.size(), 2);
        QCOMPARE(kit.User.Messages[1], u"confirm: VLANs 31, 32 existieren nicht – anlegen?"_s);
        QCOMPARE(LogFrom(kit, logImport),
                 (QStringList{u"CSV: VLAN 31 existiert nicht - als neues VLAN vorgemerkt (Name in der VLAN-Verwaltung "
                              u"setzen)."_s,
                              u"CSV: VLAN 32 existiert nicht - als neues VLAN vorgemerkt (Name in der VLAN-Verwaltung "
                              u"setzen)."_s,
                              u"CSV importiert: %1 Port-Einträge übernommen. Geänderte Zeilen sind farbig und mit * "
                              u"markiert."_s.arg(w.Plan().Rows().size())}));
        // Equality here also covers what the file changed in form: the apostrophe before the
        // formula, the doubled quotes and the range 30-32 are all undone on reading, and the VLAN
        // flags match again.
        QCOMPARE(PlanText(w), planned);
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), commands);
    }

    void csvImportForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows"); // the changed rows after the import: "port untagged|tagged|name"
        QTest::addColumn<int>("entries");
        // An empty cell keeps a value, "-" empties the tagged list, and a leading plus adds to it.
        // So 1/1/6 stays untagged in 10, and its tagged 20 becomes 20 99. One line for 1/1/5 and a
        // range of two ports make three entries.
        QTest::newRow("comma and quoted cells")
            << QByteArray("port,untagged,tagged,name\n\"1/1/5\",\"10\",\"-\",\"Drucker\"\n"
                          "\"1/1/6-7\",,\"+99\",\"Flur, Nord\"\n")
            << QStringList{u"1/1/5 10||Drucker"_s, u"1/1/6 10|20 99|Flur, Nord"_s, u"1/1/7 10|20 99|Flur, Nord"_s}
            << 3;
        // Lines apply in file order. The first sets 1/1/1 to untagged 20 and tagged 30, and the
        // later one adds 10, which gives 10 30. That port is counted twice, so four entries leave
        // three changed rows.
        QTest::newRow("aliases, replace and add, comments")
            << QByteArray("# Ports Etage 1\n\nInterface;PVID;Trunk;Beschreibung\n1/1/1;20;30;\n# Zwischenzeile\n"
                          "1/1/2;;+30,99;\n1/1/1;;+10;PC 1\nlag1;;-;\n")
            << QStringList{u"1/1/1 20|10 30|PC 1"_s, u"1/1/2 10|20 30 99|"_s, u"lag1 1||Core Uplink"_s} << 4;
        // Excel: BOM, CR LF, ";" and a quoted cell holding ";"; the untagged VLAN never stays tagged.
        QTest::newRow("spreadsheet file")
            << QByteArray("\xEF\xBB\xBFport;untagged;tagged;name\r\n2/1/1-2;99;;\"Kasse; 1\"\r\n2/1/3;;10,20;\r\n")
            << QStringList{u"2/1/1 99||Kasse; 1"_s, u"2/1/2 99||Kasse; 1"_s, u"2/1/3 10|20|"_s} << 3;
        // Windows-1252 ("ü" is 0xFC) is read as such.
        QTest::newRow("Windows-1252 file") << QByteArray("port;name\r\n1/1/3;B\xFCro 2\r\n")
                                           << QStringList{u"1/1/3 10|20|Büro 2"_s} << 1;
        // A header without data is a valid file with zero entries, unlike a file without any
        // header, which csvImportRefusals expects to be reported as empty.
        QTest::newRow("header only") << QByteArray("port;untagged;tagged;name\r\n") << QStringList{} << 0;
    }
    void csvImportForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(int, entries);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const qsizetype logStart = kit.LogLines().size();
        Import(kit, WriteBytes(kit.Folder, u"ports.csv"_s, bytes));
        QCOMPARE(kit.User.Messages, QStringList{});
        QCOMPARE(LogFrom(kit, logStart),
                 QStringList{u"CSV importiert: %1 Port-Einträge übernommen. Geänderte Zeilen sind farbig und mit * "
                             u"markiert."_s.arg(entries)});
        QStringList changed;
        // The list follows the plan's row order and not the file's, so the expected rows have to
        // be given in plan order.
        for (const TPortRow &r : w.Plan().Rows()) {
            if (r.Changed())
                changed << PortToStr(r.Port) + u' ' + QString::number(r.SollU) + u'|' + VlanListToStr(r.SollT) + u'|'
                        + r.SollName;
        }
        QCOMPARE(changed, rows);
    }

    // A fault in the third data row stops the import and leaves every plan as before; the
    // message names its line, column, value and reason.
    void csvImportFaults_data()
    {
        QTest::addColumn<QByteArray>("row3");
        QTest::addColumn<QString>("problem");
        // The message quotes the cell after "Wert" and gives the reason after the colon. For a
        // port cell the reason has the same wording as in the bulk edit.
        QTest::newRow("reversed range") << QByteArray("1/1/9-2;10;;")
                                        << u"Spalte „port“, Wert „1/1/9-2“: Bereich \"1/1/9-2\" ist rückwärts angegeben"_s;
        QTest::newRow("huge LAG range") << QByteArray("lag1-2000000000;10;;")
                                        << u"Spalte „port“, Wert „lag1-2000000000“: Ungültige Portangabe "
                                           u"\"lag1-2000000000\""_s;
        QTest::newRow("unknown unit") << QByteArray("9/1/1;10;;")
                                      << u"Spalte „port“, Wert „9/1/1“: Port 9/1/1: Unit 9 gehört nicht zu diesem Stack."_s;
        // The import is stricter than the bulk edit, which gives a port such as 1/1/30 a row of
        // its own and leaves the refusal to the preview.
        QTest::newRow("port the unit does not have")
            << QByteArray("1/1/99;10;;")
            << u"Spalte „port“, Wert „1/1/99“: Port 1/1/99 gibt es auf diesem Stack nicht (weder in der Konfiguration "
               u"noch im Port-Status von Unit 1)."_s;
        // VLAN ids run from 1 to 4095, so 0 and 4096 are the nearest values outside on either
        // side.
        QTest::newRow("untagged VLAN 0") << QByteArray("1/1/5;0;;")
                                         << u"Spalte „untagged“, Wert „0“: ungültiges Untagged-VLAN \"0\""_s;
        QTest::newRow("untagged VLAN 4096") << QByteArray("1/1/5;4096;;")
                                            << u"Spalte „untagged“, Wert „4096“: ungültiges Untagged-VLAN \"4096\""_s;
        QTest::newRow("untagged not a number") << QByteArray("1/1/5;zehn;;")
                                               << u"Spalte „untagged“, Wert „zehn“: ungültiges Untagged-VLAN \"zehn\""_s;
        // The value is the whole cell, while the reason picks out the faulty part: 10 is accepted
        // and 4096 is not.
        QTest::newRow("tagged VLAN 4096") << QByteArray("1/1/5;;10,4096;")
                                          << u"Spalte „tagged“, Wert „10,4096“: Ungültige VLAN-Angabe \"4096\" (1-4095)"_s;
        QTest::newRow("tagged VLAN 0") << QByteArray("1/1/5;;+0;")
                                       << u"Spalte „tagged“, Wert „+0“: Ungültige VLAN-Angabe \"0\" (1-4095)"_s;
        QTest::newRow("tagged not a list") << QByteArray("1/1/5;;10-;")
                                           << u"Spalte „tagged“, Wert „10-“: Ungültige VLAN-Liste \"10-\""_s;
        // Depends on the test body, which marks VLAN 20 for deletion before the import. Without
        // that step the cell would be valid.
        QTest::newRow("VLAN marked for deletion") << QByteArray("1/1/5;;+20;")
                                                  << u"Spalte „tagged“, Wert „+20“: VLAN 20 ist zum Löschen vorgemerkt."_s;
        // The literal is split because the "d" of "disable" is a hex digit and would be read as
        // part of the escape. "Kamera" has six characters, so the first DEL is at position 7. The
        // message shows a visible symbol in place of the control character.
        QTest::newRow("name with DEL") << QByteArray("1/1/5;;;Kamera\x7F\x7F" "disable")
                                       << u"Spalte „name“, Wert „Kamera\u2421\u2421disable“: Der Portname enthält das "
                                          u"Steuerzeichen DEL (U+007F) an Stelle 7 – erlaubt sind nur druckbare Zeichen "
                                          u"ohne „?“."_s;
    }
    void csvImportFaults()
    {
        QFETCH(QByteArray, row3);
        QFETCH(QString, problem);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanVlanDeletion(20));
        // Together with the deletion of VLAN 20 this gives the preview its commands. A failed
        // import must leave them as they are, whereas a successful edit voids them.
        QVERIFY(kit.PlanTagged(P(1, 1, 2), {}));
        w.btnPreview->click(); // a preview, which a failed import leaves valid
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        const QStringList before = PlanText(w);
        const QStringList preview = w.Plan().PendingCommands();
        const qsizetype rows = w.Plan().Rows().size();
        const qsizetype logStart = kit.LogLines().size();
        // Rows 1 and 2 would plan a new VLAN 50 and change a row, then row 3 fails: the file
        // is refused before the question about VLAN 50.
        const QByteArray bytes = "port;untagged;tagged;name\r\n1/1/3;50;-;Neu\r\n# Kommentar\r\n1/1/22;;99;\r\n" + row3
            + "\r\n1/1/4;;-;\r\n";
        Import(kit, WriteBytes(kit.Folder, u"fault.csv"_s, bytes));
        // The line number counts the lines of the file, not the data rows: header 1, first row 2,
        // comment 3, second row 4, faulty row 5.
        QCOMPARE(kit.User.Messages, QStringList{u"error: CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\nZeile 5, "_s
                                                + problem});
        QCOMPARE(PlanText(w), before);
        // PlanText would also differ if a row were added. The separate count makes it plain that
        // 1/1/22 and the ports of the faulty line leave no row behind.
        QCOMPARE(w.Plan().Rows().size(), rows);
        QCOMPARE(w.Plan().PendingCommands(), preview);
        QCOMPARE(LogFrom(kit, logStart), QStringList{});
    }

    // The measured case: a VLAN typo and a port the stack does not have. The file is refused
    // as a whole; without the unknown port the new VLAN is asked for once, and "Nein" leaves
    // everything as it was.
    void csvImportAsksForNewVlans()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const QStringList before = PlanText(w);
        const qsizetype rows = w.Plan().Rows().size();
        Import(kit, kit.Folder.WriteFile(u"a.csv"_s, u"port;untagged;tagged;name\n1/1/12;4000;;x\n1/1/99;10;;y\n"_s));
        QCOMPARE(kit.User.Messages,
                 QStringList{u"error: CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\nZeile 3, Spalte „port“, "
                             u"Wert „1/1/99“: Port 1/1/99 gibt es auf diesem Stack nicht (weder in der Konfiguration "
                             u"noch im Port-Status von Unit 1)."_s});
        QCOMPARE(PlanText(w), before);
        QCOMPARE(w.Plan().Rows().size(), rows);

        kit.User.Messages.clear();
        const QString file = kit.Folder.WriteFile(u"b.csv"_s, u"port;untagged;tagged;name\n1/1/12;4000;4001;x\n"_s);
        kit.User.ConfirmAnswers = {false};
        const qsizetype logStart = kit.LogLines().size();
        Import(kit, file);
        QCOMPARE(kit.User.Messages, QStringList{u"confirm: VLANs 4000, 4001 existieren nicht – anlegen?"_s});
        // Declining writes a log line and shows no error, since the user made the decision.
        // Neither the VLANs nor the port's values have been planned at that point.
        QCOMPARE(LogFrom(kit, logStart), QStringList{u"CSV-Import abgebrochen – nichts übernommen."_s});
        QCOMPARE(PlanText(w), before);
        QVERIFY(!w.Plan().Vlans().contains(4000));

        // The same file again, this time with consent. The refused attempt left nothing behind
        // that would alter the result.
        kit.User.ConfirmAnswers = {true};
        Import(kit, file);
        QVERIFY(w.Plan().Vlans().contains(4000) && w.Plan().Vlans().contains(4001));
        QCOMPARE(kit.Row(P(1, 1, 12)).SollU, 4000);
        QCOMPARE(kit.Row(P(1, 1, 12)).SollName, u"x"_s);
    }

    // A port the stack does not have, planned through another way (the bulk row here), is
    // refused by "Vorschau" before any line is offered for "Anwenden".
    void previewRefusesMissingPorts()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanUntagged(P(1, 1, 30), 10));
        // A valid change next to the faulty one. The commands are still empty afterwards, so one
        // missing port holds back the whole preview and not just its own lines.
        QVERIFY(kit.PlanUntagged(P(1, 1, 5), 20));
        w.RefreshAll();
        w.btnPreview->click();
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        QVERIFY(kit.LogLines().contains(u"FEHLER: Port 1/1/30 gibt es auf diesem Stack nicht (weder in der "
                                        u"Konfiguration noch im Port-Status von Unit 1)."_s));
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
    }

    void csvImportRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("port column missing")
            << QByteArray("untagged;tagged;name\r\n10;;x\r\n")
            << u"error: CSV: Spalte \"port\" fehlt. Erwartete Kopfzeile: port;untagged;tagged;name"_s;
        QTest::newRow("empty file") << QByteArray() << u"error: CSV ist leer."_s;
        QTest::newRow("only comments and blank lines") << QByteArray("# nichts\r\n  \r\n\t\r\n")
                                                       << u"error: CSV ist leer."_s;
        // The length is given because the data holds null bytes, and a plain literal would end at
        // the first of them. The 20 bytes are 8 up to the second line feed, then 4, then the 4
        // letters IHDR, then 4.
        QTest::newRow("binary junk")
            << QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x01\x00", 20)
            << u"error: CSV: Die Datei enthält Binärdaten (Nullbytes) und ist keine CSV-Textdatei."_s;
    }
    void csvImportRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Nothing is planned yet, so any row or VLAN that a refused file left behind would show up
        // as a difference.
        const QStringList before = PlanText(w);
        Import(kit, WriteBytes(kit.Folder, u"x.csv"_s, bytes));
        QCOMPARE(kit.User.Messages, QStringList{message});
        QCOMPARE(PlanText(w), before);
    }

    void csvWithoutStateOrFile()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        // One path for each of the two clicks. Both are still queued afterwards, which proves that
        // the missing state is noticed before a file is asked for.
        kit.User.Files << kit.Folder.FilePath(u"nie.csv"_s) << kit.Folder.FilePath(u"nie.csv"_s);
        w.btnCsvImport->click();
        w.btnCsvExport->click();
        QCOMPARE(kit.User.Messages, (QStringList{NoState, NoState}));
        QCOMPARE(kit.User.Files.size(), 2); // no file was asked for
        // Cancelled file choosers do nothing; an unwritable export is reported, not logged.
        kit.ShowFixture();
        // With an empty queue the chooser answers as if it were cancelled. The message list is not
        // cleared, so it must still hold just the two earlier refusals.
        kit.User.Files.clear();
        const qsizetype logStart = kit.LogLines().size();
        w.btnCsvImport->click();
        w.btnCsvExport->click();
        QCOMPARE(kit.User.Messages, (QStringList{NoState, NoState}));
        // The folder "fehlt" does not exist, so the file cannot be opened for writing. The third
        // message is this error, and neither a file nor a log line may result.
        kit.User.Files << kit.Folder.FilePath(u"fehlt/ports.csv"_s);
        w.btnCsvExport->click();
        QCOMPARE(kit.User.Messages.size(), 3);
        QVERIFY(kit.User.Messages.last().startsWith(u"error: "_s));
        QVERIFY(!QFile::exists(kit.Folder.FilePath(u"fehlt/ports.csv"_s)));
        QCOMPARE(LogFrom(kit, logStart), QStringList{});
    }

    void csvOfGroupPorts()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        AddGroup(w, {P(2, 1, 7), P(2, 1, 8)});
        const qsizetype logStart = kit.LogLines().size();
        kit.User.ConfirmAnswers = {true};
        // Two of the three lines give VLANs for group ports, and one gives a name. All three count
        // as imported, but the hint speaks of two, because the name is taken over and is no VLAN
        // entry.
        Import(kit, kit.Folder.WriteFile(u"g.csv"_s, u"port;untagged;tagged;name\n2/1/7;77;;\n2/1/8;;;Kamera\n"_s
                                                          u"2/1/8;;+30;\n"_s));
        QCOMPARE(kit.User.Messages, QStringList{u"confirm: VLAN 77 existiert nicht – anlegen?"_s});
        // A VLAN named for a group port is still planned as new.
        QCOMPARE(LogFrom(kit, logStart),
                 (QStringList{u"CSV: VLAN 77 existiert nicht - als neues VLAN vorgemerkt (Name in der VLAN-Verwaltung "
                              u"setzen)."_s,
                              u"CSV importiert: 3 Port-Einträge übernommen. Geänderte Zeilen sind farbig und mit * "
                              u"markiert."_s,
                              u"Hinweis: 2 Port-Einträge betreffen Ports einer Gruppe – deren VLANs legt die Gruppe "
                              u"fest, die VLAN-Angaben der CSV wurden dort nicht übernommen."_s}));
        QVERIFY(w.Plan().Vlans().contains(77));
        // The VLAN is planned but not yet on the switch, so a later preview still has to create
        // it.
        QVERIFY(!w.Plan().Vlans()[77].Exists);
        QCOMPARE(kit.Row(P(2, 1, 8)).SollName, u"Kamera"_s);
    }

    // ---------------------------------------------------------------- reset

    void resetAll()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.btnResetAll->click(); // without a configuration: nothing, not even a question
        QCOMPARE(kit.User.Messages, QStringList{});

        kit.ShowFixture();
        const QStringList clean = PlanText(w);
        // The pointer is kept so that the end of the test can tell the same object from an equal
        // one that was parsed anew.
        const TSwitchState *state = w.State();
        const TDateTime statusTime = 46000.25;
        // The time is set by hand to a known value, as a reset must keep the age of the port
        // status along with the state. The fraction .25 is a quarter of a day.
        w.SetStatusTime(statusTime);
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanName(P(1, 1, 30), u"neu"_s)); // a row of its own
        QVERIFY(kit.PlanVlanName(20, u"Voice"_s));
        const QStringList planned = PlanText(w);
        const QString question = u"confirm: Alle vorgemerkten Port- und VLAN-Änderungen dieses Stacks verwerfen?\r\n"
                                 u"\r\nGruppen bleiben bestehen – die VLANs ihrer Ports gelten weiter (Reiter "
                                 u"\"Gruppen\")."_s;
        // Declining comes first, while there is something to lose: the planned text must be
        // unchanged, including the extra row for 1/1/30.
        kit.User.ConfirmAnswers = {false};
        w.btnResetAll->click();
        QCOMPARE(kit.User.Messages, QStringList{question});
        QCOMPARE(PlanText(w), planned);

        kit.User.ConfirmAnswers = {true};
        w.btnResetAll->click();
        QCOMPARE(kit.User.Messages, (QStringList{question, question}));
        // As the text lists all rows, equality also proves that the row added for 1/1/30 is gone
        // and not merely set back.
        QCOMPARE(PlanText(w), clean);
        QCOMPARE(w.State(), state); // the same state object, shown again
        QCOMPARE(w.StatusTime(), statusTime);
        QCOMPARE(w.Source(), u"Testdaten"_s);
        QVERIFY(w.lblSource->text().contains(DateTimeToQDateTime(statusTime).toString(u"dd.MM.yyyy hh:mm"_s)));
        QCOMPARE(kit.LogLines().last(), u"Alle Änderungen verworfen."_s);
        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        // A return of 0 confirms through the plan's own count that no port or VLAN change is left
        // to apply.
        QCOMPARE(w.Plan().CollectPending(ports, vlans), 0);
    }

    // ---------------------------------------------------------------- screenshot

    void screenshotOfTheBulkControls()
    {
        const QString folder = KelmarTest::ScreenshotFolder();
        // Set before the window is built, so its controls are created under the dark skin. The
        // next init, or cleanupTestCase after the last test, brings back the light one.
        ApplySkin(skDark);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        kit.User.DialogScripts << TickTagged({20, 99});
        w.btnBulkTagged->click();
        w.edBulkPorts->setText(u"1/1/1-8, 2/1/1-4"_s);
        ChooseBulkUntagged(w, 10);
        // Set after the dialog, which on accept had switched the mode to 1.
        w.cbBulkMode->setCurrentIndex(2);
        w.edBulkName->setText(u"Büro"_s);
        w.resize(1300, 860);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *bulk = w.edBulkPorts->parentWidget();
        QWidget *nameLine = w.edBulkName->parentWidget();
        const QPoint top = bulk->mapTo(w.TabPorts, QPoint(0, 0));
        // The area spans the tab's full width, from 4 pixels above the port field's container to 4
        // below the name line. The height therefore adds 8: 4 make up for the raised top and 4 are
        // the lower margin. Both positions are mapped to the tab, since that is the widget being
        // grabbed.
        const QRect area(0, top.y() - 4, w.TabPorts->width(),
                         nameLine->mapTo(w.TabPorts, QPoint(0, nameLine->height())).y() - top.y() + 8);
        const QImage shot = w.TabPorts->grab(area).toImage();
        // The image counts device pixels and the area logical ones, so the two sizes agree at a
        // device pixel ratio of 1.
        QCOMPARE(shot.size(), area.size());
        double sum = 0;
        int n = 0;
        // Samples one pixel in four of every second line, which is enough for a mean. Lightness
        // runs from 0 for black to 1 for white, so light text on dark controls stays below 0.4,
        // while a light background would push the mean above it.
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 4, ++n)
                sum += shot.pixelColor(x, y).lightnessF();
        }
        QVERIFY2(sum / n < 0.4, qPrintable(QString::number(sum / n))); // the dark skin reached the controls
        QCOMPARE(w.btnBulkTagged->text(), u"20 99 ..."_s);
        const QString file = folder + u"/bulk-controls-dark.png"_s;
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

TALMERO_TEST(TestFormMainPorts)
#include "tst_formmain_ports.moc"
