// Many ports at once on the "Ports" tab: the selection in the port table and the front view
// (one selection for both), the port dialog over a selection, the bulk-edit row filled from
// the selection, the filter above the table, and how a selection looks in both skins.
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/portsdialog.h"
#include "ui/models/porttablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/theme/themecolors.h"
#include "ui/widgets/vlanchecklist.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The fixture on unit 1, the window shown and painted.
struct TShownKit : TWindowKit {
    TFormMain &W() { return *Window; }

    bool Show()
    {
        ShowFixture();
        W().resize(1366, 768);
        W().SetUnitFilter(1);
        W().show();
        return QTest::qWaitForWindowExposed(&W()) && QTest::qWaitFor([this] { return !W().FFace->Cells().isEmpty(); });
    }

    QPoint RowPoint(TPortKey Port)
    {
        const int tableRow = W().PortModel()->TableRowOf(W().Plan().RowOf(Port));
        const QModelIndex cell = W().PortModel()->index(tableRow, pcPort);
        W().PortGrid->scrollTo(cell);
        return W().PortGrid->visualRect(cell).center();
    }
    void ClickRow(TPortKey Port, Qt::KeyboardModifiers Modifiers = {})
    {
        QTest::mouseClick(W().PortGrid->viewport(), Qt::LeftButton, Modifiers, RowPoint(Port));
    }

    QRectF Cell(TPortKey Port)
    {
        const TFacePorts &ports = W().FFace->Ports();
        for (const TSwitchFace::TCell &c : W().FFace->Cells()) {
            if (ports[c.Index].Key == Port)
                return c.R;
        }
        return {};
    }
    QPoint FacePoint(TPortKey Port) { return Cell(Port).center().toPoint(); }
    void ClickFace(TPortKey Port, Qt::KeyboardModifiers Modifiers = {})
    {
        QTest::mouseClick(W().FFace, Qt::LeftButton, Modifiers, FacePoint(Port));
    }
    // A box dragged with the left button from one port to another.
    void DragFace(TPortKey From, TPortKey To, Qt::KeyboardModifiers Modifiers = {})
    {
        const QPoint start = FacePoint(From);
        const QPoint end = FacePoint(To);
        QTest::mousePress(W().FFace, Qt::LeftButton, Modifiers, start);
        for (const QPoint &p : {(start + end) / 2, end}) {
            QMouseEvent move(QEvent::MouseMove, p, W().FFace->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Modifiers);
            QApplication::sendEvent(W().FFace, &move);
        }
        QTest::mouseRelease(W().FFace, Qt::LeftButton, Modifiers, end);
    }

    // Untagged VLAN, tagged VLANs and name planned for the port.
    std::tuple<int, TVlanIds, QString> Planned(TPortKey Port)
    {
        const TPortRow &row = Row(Port);
        return {row.SollU, row.SollT, row.SollName};
    }
};

using TPlanned = std::tuple<int, TVlanIds, QString>;

// Press, release, double click, release: the events of a real double click.
void DoubleClick(QWidget *Widget, QPoint Pos)
{
    QTest::mousePress(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseDClick(Widget, Qt::LeftButton, {}, Pos);
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, Pos);
}

} // namespace

class TestPortSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Shift/Ctrl click and Ctrl+A in the table; "Port bearbeiten ..." on the selection changes
    // only what was changed in the dialog, on every selected port.
    void tableSelectionEditsEveryPort()
    {
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        const TPortKey a = P(1, 1, 1), b = P(1, 1, 2), c = P(1, 1, 9), other = P(1, 1, 3);
        kit.ClickRow(a);
        kit.ClickRow(b, Qt::ControlModifier);
        kit.ClickRow(c, Qt::ControlModifier);
        QCOMPARE(w.SelectedPorts(), (TPortKeys{a, b, c}));
        QCOMPARE(w.FFace->Selection(), (TPortKeys{a, b, c}));

        // The ports differ in every field: the dialog starts with each one unchanged.
        bool started = false;
        kit.User.DialogScripts << [&started](QDialog &D) {
            auto &d = dynamic_cast<TPortsDialog &>(D);
            started = d.Heading()->text() == u"3 Ports: 1/1/1-2, 1/1/9"_s
                && d.UntaggedCombo()->currentText() == u"(unverändert)"_s
                && d.TaggedState(20) == Qt::PartiallyChecked && d.TaggedState(99) == Qt::Unchecked
                && d.NameEdit()->text().isEmpty() && d.NameEdit()->placeholderText() == u"(unverändert)"_s
                && !d.LockLabel();
            d.SetTaggedState(99, Qt::Checked);
            d.accept();
        };
        w.btnEditPort->click();
        QVERIFY(started);
        QCOMPARE(kit.Planned(a), (TPlanned{10, {20, 99}, u"Empfang PC"_s}));
        QCOMPARE(kit.Planned(b), (TPlanned{10, {20, 99}, QString()}));
        QCOMPARE(kit.Planned(c), (TPlanned{30, {99}, u"srv-01"_s}));
        QCOMPARE(kit.Planned(other), (TPlanned{10, {20}, QString()}));
        QVERIFY(kit.LogLines().contains(u"Ports bearbeitet: 3 Ports geändert."_s));
        QCOMPARE(w.SelectedPorts(), (TPortKeys{a, b, c})); // the selection survives the refresh

        // Untagged VLAN and name for all; VLAN 20, on some ports only, taken from all.
        kit.User.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TPortsDialog &>(D);
            d.UntaggedCombo()->setCurrentIndex(int(d.Ids().indexOf(30)));
            d.SetTaggedState(20, Qt::Unchecked);
            d.NameEdit()->setText(u"Etage 2"_s);
            d.accept();
        };
        w.btnEditPort->click();
        for (TPortKey port : {a, b, c})
            QCOMPARE(kit.Planned(port), (TPlanned{30, {99}, u"Etage 2"_s}));
        QCOMPARE(kit.Planned(other), (TPlanned{10, {20}, QString()}));

        // A double click on a row of the selection edits the whole selection.
        int edited = 0;
        kit.User.DialogScripts << [&edited](QDialog &D) {
            edited = dynamic_cast<TPortsDialog &>(D).Heading()->text().section(u' ', 0, 0).toInt();
            D.reject();
        };
        DoubleClick(w.PortGrid->viewport(), kit.RowPoint(b));
        QCOMPARE(edited, 3);
        QCOMPARE(w.SelectedPorts(), (TPortKeys{a, b, c}));

        // Shift click spans rows; Ctrl+A takes every row shown.
        kit.ClickRow(P(1, 1, 4));
        kit.ClickRow(P(1, 1, 6), Qt::ShiftModifier);
        QCOMPARE(w.SelectedPorts(), (TPortKeys{P(1, 1, 4), P(1, 1, 5), P(1, 1, 6)}));
        w.PortGrid->setFocus();
        QTest::keyClick(w.PortGrid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.SelectedPorts().size(), w.PortOrder().size());

        // One port selected: the dialog of one port, as before.
        kit.ClickRow(other);
        bool single = false;
        kit.User.DialogScripts << [&single](QDialog &D) {
            single = dynamic_cast<TPortDialog *>(&D) != nullptr;
            D.reject();
        };
        w.btnEditPort->click();
        QVERIFY(single);
    }

    // From the keyboard: Enter and F2 on the current row edit it as a double click does, and
    // Tab leaves the table instead of moving from cell to cell.
    void keyboardEditsAndLeavesTheTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }
    void keyboardEditsAndLeavesTheTable()
    {
        QFETCH(int, key);
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        const TPortKey port = P(1, 1, 2);
        kit.ClickRow(port);
        w.PortGrid->setFocus(Qt::OtherFocusReason);
        QString heading;
        kit.User.DialogScripts << [&heading](QDialog &D) {
            heading = dynamic_cast<TPortDialog &>(D).Heading()->text();
            D.reject();
        };
        QTest::keyClick(w.PortGrid, Qt::Key(key));
        QCOMPARE(heading, u"Port 1/1/2"_s);
        QCOMPARE(w.SelectedPorts(), TPortKeys{port});

        QVERIFY(w.PortGrid->hasFocus());
        QTest::keyClick(w.PortGrid, Qt::Key_Tab);
        QVERIFY(!w.PortGrid->hasFocus());
        QCOMPARE(w.SelectedPorts(), TPortKeys{port}); // Tab moved no selection
    }

    // Ports of a group keep their group's VLANs in a multi-port edit; their names change.
    void groupPortsKeepTheirVlans()
    {
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        TSiteGroup *g = w.Site()->AddGroup(u"AP"_s);
        g->Untagged = 30;
        g->Members << TGroupMember{w.Stack()->Id, P(1, 1, 11)};
        w.RefreshAll();
        w.SelectPorts({P(1, 1, 11), P(1, 1, 12)});
        bool noted = false;
        kit.User.DialogScripts << [&noted](QDialog &D) {
            auto &d = dynamic_cast<TPortsDialog &>(D);
            noted = d.LockLabel() && d.LockLabel()->text().startsWith(u"1 Port gehört zu einer Gruppe"_s)
                && d.UntaggedCombo()->isEnabled();
            d.UntaggedCombo()->setCurrentIndex(int(d.Ids().indexOf(99)));
            d.NameEdit()->setText(u"Flur"_s);
            d.accept();
        };
        w.btnEditPort->click();
        QVERIFY(noted);
        QCOMPARE(kit.Planned(P(1, 1, 11)), (TPlanned{30, {}, u"Flur"_s}));
        QCOMPARE(kit.Planned(P(1, 1, 12)), (TPlanned{99, {}, u"Flur"_s}));
        QVERIFY(kit.LogLines().contains(u"Hinweis: 1 Port gehört zu einer Gruppe – seine VLANs legt die Gruppe fest, die "
                                        u"VLAN-Änderung wurde dort nicht übernommen."_s));
    }

    // Ctrl click and a dragged box in the front view select in the table too; a double click on
    // a port of the selection edits the whole selection.
    void frontViewSelectionEditsEveryPort()
    {
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        kit.DragFace(P(1, 1, 5), P(1, 1, 8));
        const TPortKeys box{P(1, 1, 5), P(1, 1, 6), P(1, 1, 7), P(1, 1, 8)};
        QCOMPARE(w.FFace->Selection(), box);
        QCOMPARE(w.SelectedPorts(), box);
        kit.ClickFace(P(1, 1, 9), Qt::ControlModifier);
        kit.ClickFace(P(1, 1, 6), Qt::ControlModifier);
        const TPortKeys chosen{P(1, 1, 5), P(1, 1, 7), P(1, 1, 8), P(1, 1, 9)};
        QCOMPARE(w.SelectedPorts(), chosen);
        QCOMPARE(w.FFace->Selection(), chosen);
        QVERIFY(w.FFace->DragBox().isEmpty());

        int ports = 0;
        kit.User.DialogScripts << [&ports](QDialog &D) {
            auto &d = dynamic_cast<TPortsDialog &>(D);
            ports = d.Heading()->text().section(u' ', 0, 0).toInt();
            d.NameEdit()->setText(u"Kamera"_s);
            d.accept();
        };
        DoubleClick(w.FFace, kit.FacePoint(P(1, 1, 7)));
        QCOMPARE(ports, 4);
        QCOMPARE(kit.Planned(P(1, 1, 5)), (TPlanned{10, {20}, u"Kamera"_s}));
        QCOMPARE(kit.Planned(P(1, 1, 9)), (TPlanned{30, {}, u"Kamera"_s}));
        QCOMPARE(kit.Planned(P(1, 1, 6)), (TPlanned{10, {20}, QString()}));

        // The table's selection shows in the front view.
        kit.ClickRow(P(1, 1, 10), Qt::ControlModifier);
        QVERIFY(w.FFace->Selection().contains(P(1, 1, 10)));
        QCOMPARE(w.FFace->Selection(), w.SelectedPorts());
    }

    // The bulk-edit row takes a new selection as its ports; typed ports stay until the next one.
    void bulkRowTakesTheSelection()
    {
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        kit.ClickRow(P(1, 1, 2));
        kit.ClickRow(P(1, 1, 4), Qt::ShiftModifier);
        kit.ClickRow(P(1, 1, 9), Qt::ControlModifier);
        QCOMPARE(w.edBulkPorts->text(), u"1/1/2-4, 1/1/9"_s);
        w.cbBulkUntagged->setCurrentIndex(int(w.BulkIds().indexOf(99)) + 1);
        w.btnBulkApply->click();
        for (TPortKey port : {P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 9)})
            QCOMPARE(kit.Row(port).SollU, 99);
        QCOMPARE(kit.Row(P(1, 1, 5)).SollU, 10);

        w.edBulkPorts->setText(u"1/1/20"_s);
        w.RefreshAll();
        QCOMPARE(w.edBulkPorts->text(), u"1/1/20"_s);
        kit.ClickRow(P(1, 1, 12));
        QCOMPARE(w.edBulkPorts->text(), u"1/1/12"_s);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TPortKeys>("shown");
        const TPortKeys server{P(1, 1, 9), P(1, 1, 10), P(2, 1, 5), Lag(1)};
        QTest::newRow("port") << u"2/1/5"_s << TPortKeys{P(2, 1, 5)};
        QTest::newRow("name") << u"drucker"_s << TPortKeys{P(2, 1, 5)};
        QTest::newRow("VLAN id") << u"30"_s << server;
        QTest::newRow("VLAN name") << u"server lan"_s << server;
        QTest::newRow("planned VLAN") << u"55"_s << TPortKeys{P(1, 1, 4)};
        QTest::newRow("status") << u"disable"_s << TPortKeys{P(1, 1, 7)};
        QTest::newRow("two words") << u"up 30"_s << TPortKeys{P(1, 1, 9), P(2, 1, 5), Lag(1)};
        QTest::newRow("no match") << u"xyz"_s << TPortKeys{};
    }

    // The filter narrows the rows; sorting, planned-change colours and the front view stay.
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(TPortKeys, shown);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanNewVlan(55, u"Labor"_s));
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 55));
        const qsizetype all = w.PortOrder().size();
        w.SetUnitFilter(1);
        const qsizetype faceCells = w.FFace->Ports().size();
        w.SetUnitFilter(-1);

        w.edPortFilter->setText(text);
        TPortKeys ports = kit.TablePorts();
        std::sort(ports.begin(), ports.end());
        QCOMPARE(ports, shown);
        QCOMPARE(w.PortModel()->rowCount(), shown.size());
        if (shown.contains(P(1, 1, 4))) // a planned change keeps its colour
            QVERIFY(w.PortModel()->index(0, pcSollU).data(Qt::BackgroundRole).isValid());
        if (shown.size() > 1) { // descending by port
            w.HeaderClick(ctPorts, pcPort);
            w.HeaderClick(ctPorts, pcPort);
            QCOMPARE(kit.TablePorts().first(), shown.last());
        }
        w.SetUnitFilter(1);
        QCOMPARE(w.FFace->Ports().size(), faceCells);
        w.SetUnitFilter(-1);

        w.edPortFilter->clear();
        QCOMPARE(w.PortOrder().size(), all);
    }

    // The selection of several ports in the table and the front view, in both skins.
    void screenshots()
    {
        TShownKit kit;
        QVERIFY(kit.Show());
        TFormMain &w = kit.W();
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        const TPortKeys selected{P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 5), P(1, 1, 9)};
        w.SelectPorts(selected);
        QCOMPARE(w.FFace->Selection(), selected);
        const QString folder = ScreenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        for (TAppSkin skin : {skDark, skLight}) {
            w.SetSkin(skin);
            const QImage shot = w.grab().toImage();
            QCOMPARE(shot.size(), w.size());
            const QString file = folder + u"/talmero-selection-"_s + SkinName(skin) + u".png"_s;
            QVERIFY2(shot.save(file), qPrintable(file));
            // The selected rows are drawn in the selection colour: alike, and unlike a row not selected.
            auto nameCell = [&](TPortKey Port) {
                const int tableRow = w.PortModel()->TableRowOf(w.Plan().RowOf(Port));
                const QRect cell = w.PortGrid->visualRect(w.PortModel()->index(tableRow, pcIstName));
                return shot.pixelColor(w.PortGrid->viewport()->mapTo(&w, QPoint(cell.right() - 3, cell.center().y())));
            };
            const QColor rowColour = nameCell(P(1, 1, 3));
            QCOMPARE(nameCell(P(1, 1, 4)), rowColour);
            QVERIFY2(nameCell(P(1, 1, 6)) != rowColour, qPrintable(rowColour.name()));
            // A selected port of the front view has its frame in the selection colour.
            const QRectF port = kit.Cell(P(1, 1, 9));
            const QPoint frame = w.FFace->mapTo(&w, QPointF(port.left() - 2, port.center().y()).toPoint());
            const QColor frameColour = shot.pixelColor(frame);
            const QColor selection = ThemeColor(TThemeColor::Selection);
            QVERIFY2(qAbs(frameColour.red() - selection.red()) < 40 && qAbs(frameColour.green() - selection.green()) < 40
                         && qAbs(frameColour.blue() - selection.blue()) < 40,
                     qPrintable(frameColour.name()));
        }
    }
};

TALMERO_TEST(TestPortSelection)
#include "tst_portselection.moc"
