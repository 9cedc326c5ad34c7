// Front panel control: layout figures and cell positions, hit testing, mouse
// handling, and painting checked on the rendered pixels.
#include "testregistry.h"
#include "ui/switchface/switchface.h"
#include "ui/theme/appskin.h"
#include "ui/theme/themecolors.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Checks the front panel widget TSwitchFace at three levels: static functions that compute
// colours, port area and layout from plain numbers; widget state after synthetic mouse, keyboard
// and accessibility access; and pixels of a rendered image. UnitPorts builds a port list,
// TFaceFixture hands it to the panel, and Render paints the panel into an image. Painting also
// fills the panel's cell list, so a test has to call Render before it reads a cell's position or
// aims the mouse. Tests that send input show the window first as well. A slot with the suffix
// _data supplies the rows for the test of the same name, one run per row.
Q_DECLARE_METATYPE(Kelmar::TFaceLink)

namespace {

// Packs unit, module and port into decimal groups of one 64-bit number, so P(1, 2, 2) is 1002002.
// The groups stay apart as long as module and port are below 1000. With positive parts no key can
// be -1, the value the tests read as "no selection".
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// The unit is fixed at 1. Pending, Tagged and Placeholder keep the defaults of TFacePort; tests
// that need them set them afterwards. The Info text says "inaktiv" whatever Link is, so it is
// sample text for the bottom strip and no statement about the port's state.
TFacePort MakePort(int Module, int Number, TFaceLink Link = TFaceLink::flDown, double SpeedMbit = 0)
{
    TFacePort p;
    p.Key = P(1, Module, Number);
    p.Module = Module;
    p.Number = Number;
    p.Link = Link;
    p.SpeedMbit = SpeedMbit;
    p.Info = PortToStr(p.Key) + u"  ·  inaktiv"_s;
    return p;
}

// Ports of unit 1, module by module, with the given number of ports each.
TFacePorts UnitPorts(const QList<int> &ModuleSizes)
{
    TFacePorts ports;
    // Modules are numbered from 1, list indexes from 0. With sizes 48, 2, 4, the list most tests
    // use, index 47 is port 1/1/48, index 48 is 1/2/1, index 50 is 1/3/1 and index 53, the last,
    // is 1/3/4.
    for (int m = 0; m < ModuleSizes.size(); ++m)
        for (int n = 1; n <= ModuleSizes[m]; ++n)
            ports.append(MakePort(m + 1, n));
    return ports;
}

// The largest difference in a single channel, from 0 to 255, with alpha ignored. (10, 20, 30)
// against (12, 25, 30) gives 5. The pixel checks use it with a tolerance, because blending and
// antialiasing shift channels slightly.
int Distance(const QColor &A, const QColor &B)
{
    return std::max({std::abs(A.red() - B.red()), std::abs(A.green() - B.green()), std::abs(A.blue() - B.blue())});
}

// The opaque colour that results when Top is painted over Under with opacity Alpha. Per channel,
// 200 over 100 at 0.92 gives 192. Tests use it to predict a pixel the panel paints half
// transparent.
QColor Blend(const QColor &Top, const QColor &Under, double Alpha)
{
    auto mix = [&](int t, int u) { return qRound(Alpha * t + (1 - Alpha) * u); };
    return QColor(mix(Top.red(), Under.red()), mix(Top.green(), Under.green()), mix(Top.blue(), Under.blue()));
}

// Mouse move without buttons, straight to the control: QTest::mouseMove goes through the window
// system, which keeps the last cursor position across tests and drops moves to the same spot.
void MoveTo(QWidget &Widget, const QPoint &Pos)
{
    // No button and no held buttons make this a plain hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(Pos), Widget.mapToGlobal(QPointF(Pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers before it returns and leaves the event with the caller, so the event may
    // live on the stack and Hover() can be checked on the next line.
    QCoreApplication::sendEvent(&Widget, &move);
}

// Truncates to the pixel that contains the point, so 29.5 reads pixel 29. Rounding could step over
// a cell's edge.
QColor PixelAt(const QImage &Image, double X, double Y) { return Image.pixelColor(int(X), int(Y)); }

// A front panel of 1200 × 148 (the window's height) showing the given ports.
struct TFaceFixture {
    TSwitchFace Face;

    // The size is set before the ports, but neither call lays out cells; Cells() stays empty until
    // the first Render. The last argument, the hint shown when there are no ports, is left empty.
    explicit TFaceFixture(const TFacePorts &Ports, bool HasStatus = true, QSize Size = QSize(1200, 148))
    {
        Face.resize(Size);
        Face.ShowSwitch(u"Switch 1"_s, u"ICX7150-48P"_s, u"Status 10:15:00"_s, HasStatus, Ports, QString());
    }
    // grab() paints at once, even when the widget is hidden, and so also refreshes Cells(). The
    // fixed format gives the pixel checks opaque 32-bit colours whatever the platform's own format
    // is.
    QImage Render() { return Face.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Needs an earlier Render: at() asserts in debug builds when the index is outside the list,
    // and the list is empty before the first painting.
    QRectF Cell(int Index) const { return Face.Cells().at(Index).R; }
    QPoint Centre(int Index) const { return Cell(Index).center().toPoint(); }
    // Needed by tests that depend on focus or real window events; tests that merely look at the
    // picture can use Render alone.
    bool ShowAndWait()
    {
        Face.show();
        return QTest::qWaitForWindowExposed(&Face);
    }
};

} // namespace

// The slots share no panel: each one that needs a widget builds its own, so selection, hover and
// focus can't leak from one test into the next and the slots may run in any order.
class TestSwitchFace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of the speed limits: 999 is still amber and 1000 green, 2499 is
    // still green and 2500 blue. An active link with speed 0, meaning no speed is known, counts as
    // green and not as slow.
    void colours_data()
    {
        QTest::addColumn<TFaceLink>("link");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QColor>("colour");
        // QTest compares the type of each streamed value with its column, so the speeds need a
        // decimal point; a plain 10 would be an int and abort the run.
        QTest::newRow("up 10M") << TFaceLink::flUp << 10.0 << QColor(0xE3A21A);
        QTest::newRow("up 100M") << TFaceLink::flUp << 100.0 << QColor(0xE3A21A);
        QTest::newRow("up 999M") << TFaceLink::flUp << 999.0 << QColor(0xE3A21A);
        QTest::newRow("up 1G") << TFaceLink::flUp << 1000.0 << QColor(0x3DBE4F);
        QTest::newRow("up 2499M") << TFaceLink::flUp << 2499.0 << QColor(0x3DBE4F);
        QTest::newRow("up no speed") << TFaceLink::flUp << 0.0 << QColor(0x3DBE4F);
        QTest::newRow("up 2.5G") << TFaceLink::flUp << 2500.0 << QColor(0x2E9BE6);
        QTest::newRow("up 10G") << TFaceLink::flUp << 10000.0 << QColor(0x2E9BE6);
        // Speed matters for active links only. This row and "unknown" carry a speed on purpose, to
        // show that it does not change the colour.
        QTest::newRow("down ignores speed") << TFaceLink::flDown << 10000.0 << QColor(0x4B5157);
        QTest::newRow("disabled") << TFaceLink::flDisabled << 0.0 << QColor(0x7A2E2E);
        QTest::newRow("error") << TFaceLink::flError << 0.0 << QColor(0xE04848);
        QTest::newRow("unknown") << TFaceLink::flUnknown << 1000.0 << QColor(0x3A3F45);
    }
    void colours()
    {
        QFETCH(TFaceLink, link);
        QFETCH(double, speed);
        QFETCH(QColor, colour);
        QCOMPARE(TSwitchFace::LinkColor(link, speed), colour);
    }

    void tints_data()
    {
        // The enum travels as int and is cast back in the test, which spares it a metatype
        // declaration of its own.
        QTest::addColumn<int>("tint");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<QColor>("colour");
        // The fourth figure is alpha: 0x90 for a strong tint, 0x45 for a faint one. QCOMPARE on
        // QColor includes it, so a tint with the right hue but the wrong strength fails.
        QTest::newRow("green strong") << int(TTint::Green) << true << QColor(0x2E, 0xA0, 0x43, 0x90);
        QTest::newRow("red strong") << int(TTint::Red) << true << QColor(0xE5, 0x53, 0x4B, 0x90);
        QTest::newRow("amber faint") << int(TTint::Amber) << false << QColor(0xF0, 0xA0, 0x20, 0x45);
    }
    void tints()
    {
        QFETCH(int, tint);
        QFETCH(bool, strong);
        QFETCH(QColor, colour);
        QCOMPARE(TintColor(TTint(tint), strong), colour);
    }

    void portArea()
    {
        // 166 pixels on the left hold the information box, 14 stay free on the right and 10 on
        // top; below, the 24 pixel strip and 10 pixels of space go off. That leaves 1200 - 166 -
        // 14 = 1020 by 148 - 10 - 34 = 104.
        QCOMPARE(TSwitchFace::PortArea(QSizeF(1200, 148)), QRectF(166, 10, 1020, 104));
    }

    // Rows, width units and cell size for typical units in a port area of the given size.
    void layoutFigures_data()
    {
        // Widths are counted in cell widths: 1.2 per column, 0.5 per block gap and 1.2 between
        // modules. For 48, 2 and 4 ports in two rows that is 24 × 1.2 + 3 × 0.5 + 1.2 + 1.2 + 1.2
        // + 2.4 = 36.3. The cell width is the area width divided by these units, at most 40; the
        // height is 0.95 of the width unless the rows leave less room.
        QTest::addColumn<QList<int>>("modules");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("cellWidth");
        QTest::addColumn<double>("cellHeight");
        QTest::newRow("12 ports, one row") << QList<int>{12} << QSizeF(1000, 104) << 1 << 14.9 << 40.0 << 38.0;
        // One port more than the row above changes to two rows. 13 ports then need 7 columns, so
        // the units fall to 7 × 1.2 + 0.5 = 8.9.
        QTest::newRow("13 ports, two rows") << QList<int>{13} << QSizeF(1000, 104) << 2 << 8.9 << 40.0 << 38.0;
        QTest::newRow("24 ports") << QList<int>{24} << QSizeF(298, 104) << 2 << 14.9 << 20.0 << 19.0;
        QTest::newRow("48 + 2 + 4 uplinks") << QList<int>{48, 2, 4} << QSizeF(726, 104) << 2 << 36.3 << 20.0 << 19.0;
        // Eight columns with one block gap make 10.1 units, the gap between modules 1.2 and the
        // two uplinks 2.4, together 13.7; 274 / 13.7 = 20.
        QTest::newRow("8 + 2, one row") << QList<int>{8, 2} << QSizeF(274, 104) << 1 << 13.7 << 20.0 << 19.0;
        QTest::newRow("wide: width capped at 40") << QList<int>{48, 2, 4} << QSizeF(5000, 104) << 2 << 36.3 << 40.0
                                                  << 38.0;
        // The width alone would allow a height of 38, but two rows and the 7 pixel gap between
        // them must fit into 50: (50 - 7) / 2 = 21.5. The width stays at 40, so the cells become
        // flatter.
        QTest::newRow("low: height from rows") << QList<int>{24} << QSizeF(2000, 50) << 2 << 14.9 << 40.0 << 21.5;
        QTest::newRow("narrow") << QList<int>{48, 2, 4} << QSizeF(363, 104) << 2 << 36.3 << 10.0 << 9.5;
    }
    void layoutFigures()
    {
        QFETCH(QList<int>, modules);
        QFETCH(QSizeF, area);
        QFETCH(int, rows);
        QFETCH(double, units);
        QFETCH(double, cellWidth);
        QFETCH(double, cellHeight);
        const TFacePorts ports = UnitPorts(modules);
        const TFaceLayout layout = TSwitchFace::Layout(ports, QRectF(QPointF(0, 0), area));
        QCOMPARE(layout.Rows, rows);
        // QCOMPARE on doubles allows a tiny relative error, which is needed because sums of 1.2
        // and 0.5 steps are not exact in binary.
        QCOMPARE(layout.Units, units);
        QCOMPARE(layout.CellWidth, cellWidth);
        QCOMPARE(layout.CellHeight, cellHeight);
        QCOMPARE(layout.Cells.size(), ports.size());
        for (const QRectF &r : layout.Cells) {
            QCOMPARE(r.size(), QSizeF(cellWidth, cellHeight));
            // Plain comparisons have no such tolerance, so the right edge gets a small allowance
            // of its own.
            QVERIFY(r.left() >= 0 && r.right() <= area.width() + 1e-9);
        }
    }

    // With cell width 20: column step 24, block gap 10 after six columns, group gap 24.
    void cellPositions_data()
    {
        // Each position is column × 24, plus 10 for each block gap passed, plus 24 for each module
        // passed. In two rows the ports run down the column first: odd numbers above, even ones
        // below.
        QTest::addColumn<QList<int>>("modules");
        QTest::addColumn<double>("areaWidth");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPointF>("topLeft");
        const QList<int> m24{24}, m48{48, 2, 4}, m12{12}, m8{8, 2};
        // Two rows of h 19 in 104: top row at 29.5, bottom row at 29.5 + 19 + 7.
        QTest::newRow("24: port 1 upper row") << m24 << 298.0 << 0 << QPointF(0, 29.5);
        QTest::newRow("24: port 2 below port 1") << m24 << 298.0 << 1 << QPointF(0, 55.5);
        QTest::newRow("24: port 3 next column") << m24 << 298.0 << 2 << QPointF(24, 29.5);
        QTest::newRow("24: port 12, sixth column") << m24 << 298.0 << 11 << QPointF(120, 55.5);
        // Column 6 counted from 0: 6 × 24 + 10 = 154.
        QTest::newRow("24: port 13 after block gap") << m24 << 298.0 << 12 << QPointF(154, 29.5);
        QTest::newRow("24: port 24 last") << m24 << 298.0 << 23 << QPointF(274, 55.5);
        // Port 48 is in column 23 counted from 0: 23 × 24 + 3 × 10 = 582.
        QTest::newRow("48: port 48, three block gaps") << m48 << 726.0 << 47 << QPointF(582, 55.5);
        // One full column step after port 48, 582 + 24 = 606, and then the module gap of 24 gives
        // 630. Module 3 follows after one column and one more gap, at 678.
        QTest::newRow("48: module 2 after group gap") << m48 << 726.0 << 48 << QPointF(630, 29.5);
        QTest::newRow("48: module 2 port 2 below") << m48 << 726.0 << 49 << QPointF(630, 55.5);
        QTest::newRow("48: module 3 port 1") << m48 << 726.0 << 50 << QPointF(678, 29.5);
        QTest::newRow("48: module 3 port 4") << m48 << 726.0 << 53 << QPointF(702, 55.5);
        // One row of h 19 in 104: top at 42.5.
        QTest::newRow("12: port 7 after block gap") << m12 << 298.0 << 6 << QPointF(154, 42.5);
        QTest::newRow("12: port 12") << m12 << 298.0 << 11 << QPointF(274, 42.5);
        QTest::newRow("8+2: port 8") << m8 << 274.0 << 7 << QPointF(178, 42.5);
        // Module 1 takes 8 × 24 + 10 = 202, and the module gap of 24 leads to 226. The block count
        // starts again with each module, so the two uplinks have no block gap between them.
        QTest::newRow("8+2: module 2 port 1") << m8 << 274.0 << 8 << QPointF(226, 42.5);
        QTest::newRow("8+2: module 2 port 2") << m8 << 274.0 << 9 << QPointF(250, 42.5);
        // Width capped at 40 (h 38): the first group starts at the left, rows centred vertically.
        QTest::newRow("wide: port 1 at the left") << m24 << 2000.0 << 0 << QPointF(0, 10.5);
        QTest::newRow("wide: port 2") << m24 << 2000.0 << 1 << QPointF(0, 55.5);
        // All horizontal steps grow with the cell: at width 40 the column step is 48 and the block
        // gap 20, so 6 × 48 + 20 = 308. The gap between the rows stays 7: 10.5 + 38 + 7 = 55.5.
        QTest::newRow("wide: port 13") << m24 << 2000.0 << 12 << QPointF(308, 10.5);
    }
    void cellPositions()
    {
        QFETCH(QList<int>, modules);
        QFETCH(double, areaWidth);
        QFETCH(int, index);
        QFETCH(QPointF, topLeft);
        // An origin away from (0, 0) makes the test fail if the layout forgets to add the area's
        // position.
        const QPointF origin(50, 10);
        const TFaceLayout layout = TSwitchFace::Layout(UnitPorts(modules), QRectF(origin, QSizeF(areaWidth, 104)));
        QCOMPARE(layout.Cells.at(index).topLeft(), origin + topLeft);
    }

    void layoutFollowsSize()
    {
        TFaceFixture f(UnitPorts({48, 2, 4}));
        QVERIFY(f.Face.Cells().isEmpty()); // nothing laid out before the first painting
        // Three cases of width: about 28.1 per cell at 1200 (1020 / 36.3), narrower cells at 700,
        // and the cap of 40 at 3000. Render after each resize is what brings Cells() up to date.
        for (const QSize size : {QSize(1200, 148), QSize(700, 148), QSize(3000, 300)}) {
            f.Face.resize(size);
            f.Render();
            const TFaceLayout expected = TSwitchFace::Layout(f.Face.Ports(), TSwitchFace::PortArea(QSizeF(size)));
            QCOMPARE(f.Face.Cells().size(), 54);
            for (int i = 0; i < 54; ++i) {
                QCOMPARE(f.Face.Cells()[i].Index, i);
                QCOMPARE(f.Face.Cells()[i].R, expected.Cells[i]);
            }
        }
        QCOMPARE(f.Cell(0).width(), 40.0); // 3000 wide: capped
    }

    // The point midway between the centres of two cells: the cell itself when both are the same
    // port, otherwise a gap that must hit nothing.
    void hitTesting_data()
    {
        // Two port indexes describe a point without fixed pixel figures, so the rows still hold
        // when the panel's size changes.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("first port") << 0 << 0 << 0;
        QTest::newRow("lower row") << 1 << 1 << 1;
        QTest::newRow("module 2") << 48 << 48 << 48;
        QTest::newRow("last port") << 53 << 53 << 53;
        // Indexes 0 and 2 are neighbours in the upper row, since index 1 lies below index 0.
        QTest::newRow("column gap") << 0 << 2 << -1;
        QTest::newRow("row gap") << 0 << 1 << -1;
        QTest::newRow("block gap") << 10 << 12 << -1;
        // Index 46 is port 47, the last one in the upper row of module 1; index 48 is the first
        // port of module 2 in the same row.
        QTest::newRow("module gap") << 46 << 48 << -1;
        QTest::newRow("placeholder") << 52 << 52 << -1;
    }
    void hitTesting()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        TFacePorts ports = UnitPorts({48, 2, 4});
        ports[52].Placeholder = true;
        TFaceFixture f(ports);
        // The point comes from the static Layout because the panel has no cells of its own yet,
        // and the next check needs the point before the first painting.
        const TFaceLayout layout = TSwitchFace::Layout(ports, TSwitchFace::PortArea(QSizeF(f.Face.size())));
        const QPointF point = (layout.Cells[a].center() + layout.Cells[b].center()) / 2;
        QCOMPARE(f.Face.PortAt(point), -1); // before the first painting
        f.Render();
        QCOMPARE(f.Face.PortAt(point), expected);
    }

    void hitTestingEveryCell()
    {
        TFaceFixture f(UnitPorts({48, 2, 4}));
        f.Render();
        for (const auto &cell : f.Face.Cells()) {
            QCOMPARE(f.Face.PortAt(cell.R.center()), cell.Index);
            // The upper left corner belongs to the cell. Half a pixel outside it is already gap,
            // since cells are 0.2 of a width apart (about 5.6 pixels here) and rows 7 pixels.
            QCOMPARE(f.Face.PortAt(cell.R.topLeft()), cell.Index);
            QCOMPARE(f.Face.PortAt(cell.R.topLeft() - QPointF(0.5, 0.5)), -1);
        }
        QCOMPARE(f.Face.PortAt(QPointF(80, 60)), -1); // information box
    }

    void click_data()
    {
        QTest::addColumn<int>("target"); // port index, -1 for the gap after port 1
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<qint64>("selected");
        QTest::newRow("left click on port") << 5 << Qt::LeftButton << false << P(1, 1, 6);
        QTest::newRow("uplink module") << 49 << Qt::LeftButton << false << P(1, 2, 2);
        // The cast is needed for the column's type, as a bare -1 would be an int.
        QTest::newRow("right click") << 5 << Qt::RightButton << false << qint64(-1);
        QTest::newRow("gap") << -1 << Qt::LeftButton << false << qint64(-1);
        QTest::newRow("placeholder") << 5 << Qt::LeftButton << true << qint64(-1);
    }
    void click()
    {
        QFETCH(int, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, placeholder);
        QFETCH(qint64, selected);
        TFacePorts ports = UnitPorts({48, 2, 4});
        // The gap row has target -1, which must not be used as an index.
        if (target >= 0)
            ports[target].Placeholder = placeholder;
        TFaceFixture f(ports);
        QVERIFY(f.ShowAndWait());
        f.Render();
        QSignalSpy clicks(&f.Face, &TSwitchFace::OnPortClick);
        // Rounding to whole pixels moves the point by half a pixel at most, so it stays inside the
        // gap of about 5.6 pixels.
        const QPoint pos = target >= 0 ? f.Centre(target)
                                       : ((f.Cell(0).center() + f.Cell(2).center()) / 2).toPoint();
        QTest::mouseClick(&f.Face, button, {}, pos);
        QCOMPARE(f.Face.Selected(), selected);
        // One column decides both checks: where nothing gets selected, no signal may be sent
        // either.
        QCOMPARE(clicks.size(), selected >= 0 ? 1 : 0);
        if (selected >= 0) {
            // The signal carries the sending panel first and the port's key second, so a receiver
            // can serve several panels.
            QCOMPARE(clicks[0][0].value<TSwitchFace *>(), &f.Face);
            QCOMPARE(clicks[0][1].value<qint64>(), selected);
        }
    }

    void hoverAndLeave()
    {
        TFacePorts ports = UnitPorts({24});
        ports[3].Placeholder = true;
        TFaceFixture f(ports);
        QVERIFY(f.ShowAndWait());
        f.Render();
        MoveTo(f.Face, f.Centre(7));
        QCOMPARE(f.Face.Hover(), 7);
        QCOMPARE(f.Face.cursor().shape(), Qt::PointingHandCursor);
        MoveTo(f.Face, f.Centre(3)); // placeholder: no hover
        QCOMPARE(f.Face.Hover(), -1);
        QCOMPARE(f.Face.cursor().shape(), Qt::ArrowCursor);
        // A fresh hover is needed here: after the placeholder Hover() is already -1, and the leave
        // event below would prove nothing.
        MoveTo(f.Face, f.Centre(2));
        QCOMPARE(f.Face.Hover(), 2);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&f.Face, &leave);
        QCOMPARE(f.Face.Hover(), -1);
    }

    void doubleClick()
    {
        TFaceFixture f(UnitPorts({48, 2, 4}));
        QVERIFY(f.ShowAndWait());
        f.Render();
        QSignalSpy doubles(&f.Face, &TSwitchFace::OnPortDblClick);
        MoveTo(f.Face, f.Centre(50));
        QTest::mouseDClick(&f.Face, Qt::LeftButton, {}, f.Centre(50));
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(doubles[0][1].value<qint64>(), P(1, 3, 1));
        // A double click selects the port as well as announcing it.
        QCOMPARE(f.Face.Selected(), P(1, 3, 1));

        const QPoint gap = ((f.Cell(0).center() + f.Cell(2).center()) / 2).toPoint();
        MoveTo(f.Face, gap);
        QTest::mouseDClick(&f.Face, Qt::LeftButton, {}, gap);
        // The spy counts over the whole test, so 1 means that the gap added nothing.
        QCOMPARE(doubles.size(), 1);
    }

    // Keys sent to the focused panel: where the current port goes, what is selected, and which
    // signal a click or double click would have sent.
    void keyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<qint64>>("selection");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("edits");
        using K = QList<int>;
        using S = QList<qint64>;
        QTest::newRow("focus lands on the first port") << K{} << 0 << S{} << 0 << 0;
        // Right and Left step through the list by one index and not by column: 0, 1, 2, back to 1.
        // Moving by column would end on index 2.
        QTest::newRow("right, right, left") << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << 1 << S{} << 0 << 0;
        QTest::newRow("left stops at the first") << K{Qt::Key_Left} << 0 << S{} << 0 << 0;
        QTest::newRow("end, right stops at the last") << K{Qt::Key_End, Qt::Key_Right} << 53 << S{} << 0 << 0;
        QTest::newRow("space selects") << K{Qt::Key_Right, Qt::Key_Space} << 1 << S{P(1, 1, 2)} << 1 << 0;
        // Ctrl with Space adds the current port without a click signal; the single click expected
        // comes from the first Space. Moving the current port in between leaves the selection
        // alone.
        QTest::newRow("ctrl space adds")
            << K{Qt::Key_Space, Qt::Key_Right, Qt::Key_Right, (Qt::ControlModifier | Qt::Key_Space).toCombined()} << 2
            << S{P(1, 1, 1), P(1, 1, 3)} << 1 << 0;
        // Return on a port that is not selected selects it first, with a click signal, and then
        // asks for the edit; hence one of each.
        QTest::newRow("enter edits the port") << K{Qt::Key_End, Qt::Key_Return} << 53 << S{P(1, 3, 4)} << 1 << 1;
        // The current port, index 1, already belongs to the selection, so F2 keeps both ports and
        // sends no further click. The one click counted is from Space.
        QTest::newRow("F2 edits a selection as it is")
            << K{Qt::Key_Space, Qt::Key_Right, (Qt::ControlModifier | Qt::Key_Space).toCombined(), Qt::Key_F2} << 1
            << S{P(1, 1, 1), P(1, 1, 2)} << 1 << 1;
    }
    void keyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, current);
        QFETCH(QList<qint64>, selection);
        QFETCH(int, clicks);
        QFETCH(int, edits);
        TFaceFixture f(UnitPorts({48, 2, 4}));
        QVERIFY(f.ShowAndWait());
        f.Render();
        QSignalSpy clicked(&f.Face, &TSwitchFace::OnPortClick);
        QSignalSpy edited(&f.Face, &TSwitchFace::OnPortDblClick);
        f.Face.setFocus(Qt::TabFocusReason);
        // Stops here if the window did not become active, instead of failing later with misleading
        // figures for the current port.
        QVERIFY(f.Face.hasFocus());
        // Each int holds a key with its modifiers in the upper bits; the mask splits them again,
        // as keyClick takes the two separately.
        for (int key : keys)
            QTest::keyClick(&f.Face, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QCOMPARE(f.Face.Current(), current);
        QCOMPARE(f.Face.Selection(), TPortKeys(selection.cbegin(), selection.cend()));
        QCOMPARE(clicked.size(), clicks);
        QCOMPARE(edited.size(), edits);
        // The edit signal names the current port even when several ports are selected.
        if (edits > 0)
            QCOMPARE(edited.last()[1].value<qint64>(), f.Face.Ports().at(current).Key);
    }

    void upAndDownChangeRows()
    {
        TFaceFixture f(UnitPorts({48, 2, 4}));
        QVERIFY(f.ShowAndWait());
        f.Render();
        f.Face.setFocus(Qt::TabFocusReason);
        const QRectF first = f.Cell(0);
        QTest::keyClick(&f.Face, Qt::Key_Down);
        const QRectF below = f.Cell(f.Face.Current());
        // Compares positions and not indexes, so the test holds for any numbering of the rows.
        QVERIFY(below.top() > first.bottom());
        // Neighbouring columns are 1.2 cell widths apart, so a shift of less than one width proves
        // that the column is the same.
        QVERIFY(std::abs(below.center().x() - first.center().x()) < first.width());
        QTest::keyClick(&f.Face, Qt::Key_Up);
        QCOMPARE(f.Face.Current(), 0);
        QTest::keyClick(&f.Face, Qt::Key_Up); // no row above
        QCOMPARE(f.Face.Current(), 0);
    }

    // A screen reader's view: the panel is a named list whose items are its ports, with their
    // state; placeholders are no items.
    void accessibleChildrenArePorts()
    {
        // Six ports of which one is a placeholder, so five items. From there on item numbers and
        // port indexes differ: item 3 is port index 4, port 1/2/1.
        TFacePorts ports = UnitPorts({4, 2});
        ports[0].Link = TFaceLink::flUp;
        ports[0].SpeedMbit = 1000;
        ports[1].Pending = true;
        ports[2].Link = TFaceLink::flDisabled;
        ports[3].Placeholder = true;
        TFaceFixture f(ports);
        QVERIFY(f.ShowAndWait());
        f.Render();
        f.Face.SetSelection({P(1, 2, 1)});
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&f.Face);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::List);
        QCOMPARE(face->text(QAccessible::Name), u"Frontansicht Switch 1"_s);
        QCOMPARE(face->state().focusable, true);
        QStringList names, descriptions;
        QList<bool> selected;
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface *port = face->child(i);
            QVERIFY(port && port->isValid());
            QCOMPARE(port->role(), QAccessible::ListItem);
            QCOMPARE(port->parent(), face);
            // child() and indexOfChild() must undo each other, although both skip placeholders.
            QCOMPARE(face->indexOfChild(port), i);
            QVERIFY(port->rect().isValid());
            names << port->text(QAccessible::Name);
            descriptions << port->text(QAccessible::Description);
            selected << port->state().selected;
        }
        QCOMPARE(names, (QStringList{u"Port 1/1/1"_s, u"Port 1/1/2"_s, u"Port 1/1/3"_s, u"Port 1/2/1"_s,
                                     u"Port 1/2/2"_s}));
        // The speed is named for the active link, and planned changes are added after the link
        // state. The placeholder leaves no empty entry in the list.
        QCOMPARE(descriptions, (QStringList{u"Link aktiv, 1000 Mbit/s"_s, u"kein Link, Änderung geplant"_s,
                                            u"deaktiviert"_s, u"kein Link"_s, u"kein Link"_s}));
        QCOMPARE(selected, (QList<bool>{false, false, false, true, false}));

        f.Face.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&f.Face, Qt::Key_Right);
        // Focus lands on the first port and Right moves to the second, so focusChild() has to
        // follow the current port, which is not the selected one.
        QAccessibleInterface *focused = face->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), u"Port 1/1/2"_s);
        QVERIFY(focused->state().focused);
        // New ports: an item of a port no longer shown is no longer valid.
        QAccessibleInterface *fifth = face->child(4);
        f.Face.ShowSwitch(u"Switch 1"_s, QString(), QString(), true, UnitPorts({4}), QString());
        QCOMPARE(face->childCount(), 4);
        // The old pointer is still used after the ports were replaced, so the item object has to
        // outlive its port and report itself as invalid instead of being deleted.
        QVERIFY(!fifth->isValid());
    }

    void showSwitchKeepsSelection()
    {
        TFaceFixture f(UnitPorts({24}));
        QVERIFY(f.ShowAndWait());
        f.Render();
        f.Face.SetSelected(P(1, 1, 20));
        MoveTo(f.Face, f.Centre(20));
        QCOMPARE(f.Face.Hover(), 20);
        f.Face.ShowSwitch(u"Switch 1"_s, {}, {}, true, UnitPorts({24}), {});
        QCOMPARE(f.Face.Hover(), 20); // still a valid index
        // Hover is an index and is dropped when the new list is too short: 20 does not exist among
        // 12 ports. Selection is a key and stays, even though port 20 is not shown at the moment.
        f.Face.ShowSwitch(u"Switch 2"_s, {}, {}, true, UnitPorts({12}), {});
        QCOMPARE(f.Face.Hover(), -1);
        QCOMPARE(f.Face.Selected(), P(1, 1, 20));
        f.Face.SetSelected(-1);
        QCOMPARE(f.Face.Selected(), -1);
    }

    // Colour of the cell body beside the socket, measured against a placeholder's untouched
    // background at the same height (the panel gradient runs top to bottom).
    void paintedBody_data()
    {
        QTest::addColumn<TFaceLink>("link");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("up 1G") << TFaceLink::flUp << 1000.0 << false;
        QTest::newRow("up 100M") << TFaceLink::flUp << 100.0 << false;
        QTest::newRow("up 10G hovered") << TFaceLink::flUp << 10000.0 << true;
        QTest::newRow("down") << TFaceLink::flDown << 0.0 << false;
        QTest::newRow("disabled") << TFaceLink::flDisabled << 0.0 << false;
        QTest::newRow("error hovered") << TFaceLink::flError << 0.0 << true;
        QTest::newRow("unknown") << TFaceLink::flUnknown << 0.0 << false;
    }
    void paintedBody()
    {
        QFETCH(TFaceLink, link);
        QFETCH(double, speed);
        QFETCH(bool, hovered);
        // Twelve ports stay in one row, so port 2, the placeholder, lies beside port 1 at the same
        // height. In two rows it would lie below, on another part of the gradient.
        TFacePorts ports = UnitPorts({12});
        ports[0].Link = link;
        ports[0].SpeedMbit = speed;
        ports[1].Placeholder = true;
        TFaceFixture f(ports);
        QVERIFY(f.ShowAndWait());
        // This painting creates the cells that Centre needs; the one after the move shows the
        // hover.
        f.Render();
        if (hovered) {
            MoveTo(f.Face, f.Centre(0));
            QCOMPARE(f.Face.Hover(), 0);
        }
        const QImage image = f.Render();
        // At 70 % of the height and 3 pixels from the left edge the point is on the body, clear of
        // the socket and the number.
        const double y = f.Cell(0).top() + 0.7 * f.Cell(0).height();
        const QColor body = PixelAt(image, f.Cell(0).left() + 3, y);
        const QColor background = PixelAt(image, f.Cell(1).left() + 3, y);
        // The body is painted at 92 % opacity, so the background shows through a little; under the
        // mouse it is fully opaque.
        const QColor expected = Blend(TSwitchFace::LinkColor(link, speed), background, hovered ? 1.0 : 0.92);
        QVERIFY2(Distance(body, expected) <= 2, qPrintable(body.name() + u" vs "_s + expected.name()));
    }

    void paintedMarks()
    {
        // Each mark has its own port, with gaps in between. Port 7 (index 6), active but without
        // marks, is the counterpart for the tagged bar, the ring and the dashes.
        TFacePorts ports = UnitPorts({12});
        ports[0].Link = TFaceLink::flUp;
        ports[0].Pending = true;
        ports[0].Tagged = true;
        ports[2].Link = TFaceLink::flDisabled;
        ports[4].Link = TFaceLink::flError;
        ports[6].Link = TFaceLink::flUp;
        ports[8].Placeholder = true;
        TFaceFixture f(ports);
        f.Face.SetSelected(ports[0].Key);
        const QImage image = f.Render();
        QCOMPARE(f.Cell(0).width(), 40.0);

        // Brightest pixel around the cell centre, where the diagonal crosses.
        auto centreMax = [&](int i, auto channel) {
            const QPoint c = f.Centre(i);
            int best = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    best = std::max(best, channel(image.pixelColor(c + QPoint(dx, dy))));
            return best;
        };
        auto red = [](const QColor &c) { return c.red(); };
        // The lowest channel is high only for colours near white, so it tells the white diagonal
        // from the light red one, whose red channel is just as bright.
        auto minChannel = [](const QColor &c) { return std::min({c.red(), c.green(), c.blue()}); };
        QVERIFY(centreMax(2, red) >= 0xC0);        // disabled: light red diagonal
        QVERIFY(centreMax(2, minChannel) < 0xA0);  // ... not white
        QVERIFY(centreMax(4, minChannel) >= 0xB0); // error: white diagonal
        QVERIFY(centreMax(6, red) < 0x60);         // up: dark socket, no diagonal

        // Tagged bar along the bottom of port 1 only.
        const QColor tagged = ThemeColor(TThemeColor::Tagged);
        QVERIFY(Distance(PixelAt(image, f.Cell(0).center().x(), f.Cell(0).bottom() - 2), tagged) <= 2);
        QVERIFY(Distance(PixelAt(image, f.Cell(6).center().x(), f.Cell(6).bottom() - 2), tagged) > 40);

        // Selection: white ring 2 pixels outside the cell; pending: amber dashes 4.5 outside.
        const double y = f.Cell(0).center().y();
        QVERIFY(Distance(PixelAt(image, f.Cell(0).left() - 3, y), Qt::white) <= 8);
        QVERIFY(Distance(PixelAt(image, f.Cell(6).left() - 3, y), Qt::white) > 100);
        // Counts matching pixels along the cell's height in one column 5 pixels to its left, where
        // the outline runs. The line is dashed, so the threshold of 10 is well below the 38 pixels
        // of height.
        auto amberPixels = [&](int i) {
            int count = 0;
            for (int py = int(f.Cell(i).top()); py < int(f.Cell(i).bottom()); ++py)
                count += Distance(image.pixelColor(int(f.Cell(i).left() - 5), py), ThemeColor(TThemeColor::Pending)) <= 24;
            return count;
        };
        QVERIFY(amberPixels(0) >= 10);
        QCOMPARE(amberPixels(6), 0);

        // Placeholder: nothing inside the outline (no body, no number).
        const QRectF inner = f.Cell(8).adjusted(2, 2, -2, -2);
        // The cells are 8 pixels apart at this width, so 4 pixels to the left is the middle of the
        // gap. Each pixel is compared with the gap pixel in its own line because the gradient
        // changes from line to line.
        const int gapX = int(f.Cell(8).left() - 4);
        for (int py = int(inner.top()); py < int(inner.bottom()); ++py)
            for (int px = int(inner.left()); px < int(inner.right()); ++px)
                QVERIFY(Distance(image.pixelColor(px, py), image.pixelColor(gapX, py)) <= 1);
    }

    // First legend swatch, status dot, and the bottom strip with and without hover.
    void legendAndStatus_data()
    {
        QTest::addColumn<bool>("hasStatus");
        QTest::addColumn<QColor>("swatch");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("with status") << true << QColor(0x3DBE4F) << QColor(0x3DBE4F);
        // Without status the first legend swatch takes the colour for unknown links, and the dot
        // the one for inactive links.
        QTest::newRow("without status") << false << QColor(0x3A3F45) << QColor(0x4B5157);
    }
    void legendAndStatus()
    {
        QFETCH(bool, hasStatus);
        QFETCH(QColor, swatch);
        QFETCH(QColor, dot);
        TFaceFixture f(UnitPorts({24}), hasStatus);
        QVERIFY(f.ShowAndWait());
        QImage image = f.Render();
        const int stripTop = 148 - 24;
        QVERIFY(Distance(image.pixelColor(10, stripTop + 12), swatch) <= 1);
        // Dot in the information box (10, 10)-(150, 114): centre (24, 100), opacity 0.9.
        QVERIFY(Distance(image.pixelColor(24, 100), Blend(dot, ThemeColor(TThemeColor::InfoBox), 0.9)) <= 2);

        // Counts pixels close to the normal text colour in the left 600 pixels of the strip. This
        // tells the port's Info from the legend without reading any text.
        auto textPixels = [&](const QImage &img) {
            int count = 0;
            for (int y = stripTop; y < 148; ++y)
                for (int x = 0; x < 600; ++x)
                    count += Distance(img.pixelColor(x, y), TextColor()) <= 0x20;
            return count;
        };
        QCOMPARE(textPixels(image), 0); // legend texts are in the lighter hint colour
        MoveTo(f.Face, f.Centre(3));
        image = f.Render();
        QVERIFY(Distance(image.pixelColor(10, stripTop + 12), swatch) > 20); // legend gone
        // The text comes from MakePort, which gives the port an Info; without it the strip would
        // have nothing to draw here.
        QVERIFY(textPixels(image) >= 20);                                    // the port's Info instead
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&f.Face, &leave);
        image = f.Render();
        QVERIFY(Distance(image.pixelColor(10, stripTop + 12), swatch) <= 1);
    }

    void withoutPorts()
    {
        TSwitchFace face;
        face.resize(1200, 148);
        face.ShowSwitch({}, {}, {}, false, {}, u"Keine Konfiguration geladen."_s);
        const QImage image = face.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(face.Cells().isEmpty());
        QCOMPARE(face.PortAt(QPointF(600, 60)), -1);
        // The lower left corner is the reference; comparing the whole strip with it exactly shows
        // that neither a legend nor a port text is drawn.
        const QColor stripColour = image.pixelColor(0, 147);
        for (int y = 124; y < 148; ++y)
            for (int x = 0; x < 1200; ++x)
                QCOMPARE(image.pixelColor(x, y), stripColour);
        // The hint sits in the middle of the port area (166..1186 × 10..114), in the info text colour.
        int light = 0, lightLeft = 0;
        for (int y = 10; y < 114; ++y)
            for (int x = 166; x < 1186; ++x) {
                // A generous tolerance, so that the softened edges of the letters count as well.
                const bool isText = Distance(image.pixelColor(x, y), ThemeColor(TThemeColor::InfoText)) <= 0x30;
                light += isText;
                lightLeft += isText && x < 500;
            }
        QVERIFY(light >= 50);
        // The middle of the port area is at x = 676. Text that started at the left edge would
        // leave pixels before 500.
        QCOMPARE(lightLeft, 0);
        // No title: no status dot.
        QVERIFY(Distance(image.pixelColor(24, 100), ThemeColor(TThemeColor::InfoBox)) <= 1);
    }

    // A realistic ICX7150-48P: 48 copper ports, 2 uplinks, 4 SFP+ ports, mixed states.
    // Set TALMERO_SCREENSHOT_DIR to keep the picture.
    void realisticUnit()
    {
        TFacePorts ports = UnitPorts({48, 2, 4});
        for (int i = 0; i < ports.size(); ++i) {
            TFacePort &p = ports[i];
            p.Link = (i % 5 == 1 || i % 7 == 3) ? TFaceLink::flDown : TFaceLink::flUp;
            p.SpeedMbit = i % 11 == 4 ? 100 : 1000;
            if (p.Module == 3)
                p.SpeedMbit = 10000;
            p.Tagged = p.Module == 3 || i % 9 == 0;
        }
        // Set after the loop, which assigns a link state and speed to all ports and would
        // overwrite these. Index 22 is pending and also selected below, so both outlines appear on
        // one port.
        ports[12].Link = TFaceLink::flDisabled;
        ports[31].Link = TFaceLink::flError;
        ports[21].Pending = true;
        ports[22].Pending = true;
        ports[53].Placeholder = true;
        TFaceFixture f(ports);
        f.Face.SetSelected(ports[22].Key);
        const QImage image = f.Render();
        const QRectF area = TSwitchFace::PortArea(QSizeF(1200, 148));
        for (int i = 0; i < ports.size(); ++i) {
            // The units count the 0.2 of space after the last column too, so the last cell ends
            // about 5.6 pixels inside the area and rounding errors don't matter.
            QVERIFY(area.contains(f.Cell(i)));
            // Neighbours in the list cover both directions: the step down within a column and the
            // step up to the next one.
            if (i > 0)
                QVERIFY(!f.Cell(i).intersects(f.Cell(i - 1)));
        }
        const QString dir = qEnvironmentVariable("TALMERO_SCREENSHOT_DIR");
        // The directory has to exist, as QImage::save does not create it, and a failed save fails
        // the test.
        if (!dir.isEmpty())
            QVERIFY(image.save(QDir(dir).filePath(u"switchface-48.png"_s)));
    }
};

TALMERO_TEST(TestSwitchFace)
#include "tst_switchface.moc"
