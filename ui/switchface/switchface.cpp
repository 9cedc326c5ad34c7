// Painting, layout, hit testing and mouse handling of the front panel.
#include "ui/switchface/switchface.h"

#include "ui/switchface/switchfaceaccessible.h"

#include "ui/theme/appskin.h"
#include "ui/theme/themecolors.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Draws the front of a switch from a list of ports and turns mouse actions into a selection of
// port keys. ShowSwitch replaces the data; every paint lays the ports out anew and records their
// rectangles in FCells, which PortAt and the drag box use afterwards, so the mouse works on what
// was last drawn. SetSelection keeps the keys sorted and unique because painting finds them by
// binary search. The press, move and release handlers share the press position, the box and the
// adding mode. Signals come from the mouse handlers alone, so a selection set from outside is not
// reported back.
constexpr double RowGap = 7;

// Takes the four edges, where QRectF's own four-number constructor expects a width and a height.
QRectF Ltrb(double Left, double Top, double Right, double Bottom)
{
    return QRectF(QPointF(Left, Top), QPointF(Right, Bottom));
}

QColor Named(TThemeColor Name) { return ThemeColor(Name); }

void FillRounded(QPainter &P, const QRectF &R, double Radius, const QBrush &Brush, double Opacity = 1.0)
{
    // Saving and restoring keeps opacity, pen and brush from leaking into what the caller draws
    // next.
    P.save();
    P.setOpacity(Opacity);
    P.setPen(Qt::NoPen);
    P.setBrush(Brush);
    P.drawRoundedRect(R, Radius, Radius);
    P.restore();
}

void StrokeRounded(QPainter &P, const QRectF &R, double Radius, const QPen &Pen, double Opacity = 1.0)
{
    P.save();
    P.setOpacity(Opacity);
    P.setPen(Pen);
    P.setBrush(Qt::NoBrush);
    P.drawRoundedRect(R, Radius, Radius);
    P.restore();
}

} // namespace

TSwitchFace::TSwitchFace(QWidget *Parent)
    : QWidget(Parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    InstallSwitchFaceAccessibility();
}

QSize TSwitchFace::sizeHint() const { return QSize(640, 148); }

void TSwitchFace::ShowSwitch(const QString &Title, const QString &Model, const QString &Status, bool HasStatus,
                             const TFacePorts &Ports, const QString &Hint)
{
    FTitle = Title;
    FModel = Model;
    FStatus = Status;
    FHasStatus = HasStatus;
    FPorts = Ports;
    FHint = Hint;
    // Hover and current port are indexes into FPorts, so a shorter list could leave them past its
    // end.
    if (FHover >= FPorts.size())
        FHover = -1;
    // The current port is dropped on a placeholder too, since a placeholder cannot be picked.
    if (FCurrent >= FPorts.size() || (FCurrent >= 0 && FPorts[FCurrent].Placeholder))
        FCurrent = -1;
    update();
}

void TSwitchFace::SetSelected(TPortKey Port)
{
    // A negative key stands for no port and empties the selection.
    SetSelection(Port < 0 ? TPortKeys() : TPortKeys{Port});
}

void TSwitchFace::SetSelection(const TPortKeys &Ports)
{
    // Sorting first makes equal keys neighbours, which unique needs. It also lets the comparison
    // below recognise the same ports given in another order and save a repaint: 3, 1, 3 becomes 1,
    // 3.
    TPortKeys sorted = Ports;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted == FSelection)
        return;
    FSelection = sorted;
    update();
}

QColor TSwitchFace::SpeedColor(double SpeedMbit)
{
    // 2500 and above is fast, anything between 0 and 1000 slow: 100 is slow, 1000 is not. A speed
    // of 0 or below falls through to the gigabit colour.
    if (SpeedMbit >= 2500)
        return Named(TThemeColor::SpeedFast);
    if (SpeedMbit > 0 && SpeedMbit < 1000)
        return Named(TThemeColor::SpeedSlow);
    return Named(TThemeColor::SpeedGbit);
}

QColor TSwitchFace::LinkColor(TFaceLink Link, double SpeedMbit)
{
    // Speed matters only for a port that is up; the other states have one colour each, whatever
    // speed is stored.
    switch (Link) {
    case TFaceLink::flUp:       return SpeedColor(SpeedMbit);
    case TFaceLink::flDown:     return Named(TThemeColor::LinkDown);
    case TFaceLink::flDisabled: return Named(TThemeColor::LinkDisabled);
    case TFaceLink::flError:    return Named(TThemeColor::LinkError);
    case TFaceLink::flUnknown:  break;
    }
    return Named(TThemeColor::LinkUnknown);
}

QRectF TSwitchFace::PortArea(const QSizeF &Size)
{
    // The ports get what the info box on the left and the strip at the bottom leave over: at a
    // width of 640 the area runs from 166 to 626, 460 wide.
    const double panelBottom = Size.height() - StripHeight;
    const double infoRight = 150;
    return Ltrb(infoRight + 16, 10, Size.width() - 14, panelBottom - 10);
}

TFaceLayout TSwitchFace::Layout(const TFacePorts &Ports, const QRectF &Area)
{
    TFaceLayout L;
    const qsizetype n = Ports.size();
    // Leaves early because no ports would mean no groups, and the division by units below needs at
    // least one column.
    if (n == 0)
        return L;

    // Groups: runs of consecutive ports with the same module, as (first index, count).
    QList<std::pair<qsizetype, qsizetype>> groups;
    for (qsizetype i = 0; i < n; ++i) {
        // Only neighbours are compared, so a module that turns up again after another one starts a
        // second group. The count begins at 0 and is raised just below.
        if (i == 0 || Ports[i].Module != Ports[i - 1].Module)
            groups.append({i, 0});
        ++groups.last().second;
    }

    const int rows = n <= 12 ? 1 : 2;
    qsizetype columnSum = 0;
    qsizetype breakSum = 0;
    for (const auto &g : groups) {
        // Rounds up, so 13 ports in two rows take 7 columns. A break follows each six columns
        // except at the end of a group: 6 columns have none, 7 have one, 24 have three.
        const qsizetype columns = (g.second + rows - 1) / rows;
        columnSum += columns;
        breakSum += (columns - 1) / 6;
    }
    // The total width measured in cells: 1.2 per column with its gap, 0.5 per break and 1.2
    // between groups. One group of 48 ports has 24 columns and 3 breaks, so 28.8 + 1.5 = 30.3; a
    // width of 460 then gives cells about 15.2 wide.
    const double units = 1.2 * double(columnSum) + 0.5 * double(breakSum) + 1.2 * double(groups.size() - 1);
    // The cap of 40 keeps a handful of ports from growing to fill the panel; the rest of the width
    // stays empty on the right.
    const double w = std::min(Area.width() / units, 40.0);
    // Cells are slightly flatter than wide, and flatter still when the rows would not fit the
    // height.
    const double h = std::min(0.95 * w, (Area.height() - RowGap * (rows - 1)) / rows);
    const double top = Area.top() + (Area.height() - (h * rows + RowGap * (rows - 1))) / 2;

    L.Rows = rows;
    L.Units = units;
    L.CellWidth = w;
    L.CellHeight = h;
    L.Cells.reserve(n);
    double x = Area.left();
    for (const auto &g : groups) {
        for (qsizetype k = 0; k < g.second; ++k) {
            // Fills column by column, so with two rows the first port is above the second. Index
            // 13 lands in column 6, row 1, behind the first break, at 6 * 1.2 + 0.5 = 7.7 cell
            // widths from the group's left edge.
            const qsizetype column = k / rows;
            const qsizetype row = k % rows;
            const double left = x + double(column) * (w + 0.2 * w) + double(column / 6) * 0.5 * w;
            const double cellTop = top + double(row) * (h + RowGap);
            L.Cells.append(QRectF(left, cellTop, w, h));
        }
        const qsizetype columns = (g.second + rows - 1) / rows;
        // Must add up the same columns, breaks and gaps as units above; otherwise the last group
        // would run out of the area or stop short of it.
        x += double(columns) * (w + 0.2 * w) + double((columns - 1) / 6) * 0.5 * w + 1.2 * w;
    }
    return L;
}

int TSwitchFace::PortAt(const QPointF &Pos) const
{
    for (const TCell &c : FCells) {
        // Placeholders never match, so hovering and clicking pass over them. Before the first
        // paint there are no cells and the answer is -1.
        if (c.R.contains(Pos) && !FPorts[c.Index].Placeholder)
            return c.Index;
    }
    return -1;
}

void TSwitchFace::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.setRenderHint(QPainter::Antialiasing);
    P.setRenderHint(QPainter::TextAntialiasing);

    // Rebuilt in every paint, so after a resize the hit areas move together with the drawing.
    FCells.clear();
    const double W = width();
    const double H = height();
    const QRectF panel(0, 0, W, H - StripHeight);
    PaintPanel(P, panel);

    const QRectF area = PortArea(QSizeF(W, H));
    if (FPorts.isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        P.setFont(f);
        P.setPen(Named(TThemeColor::InfoText));
        P.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, FHint);
    } else {
        const TFaceLayout layout = Layout(FPorts, area);
        FCells.reserve(FPorts.size());
        for (int i = 0; i < FPorts.size(); ++i) {
            FCells.append(TCell{layout.Cells[i], i});
            PaintPortCell(P, layout.Cells[i], FPorts[i], i);
        }
    }

    // Drawn after the ports so that the box lies over them; the low alpha keeps them visible
    // underneath.
    if (!FBox.isEmpty()) {
        QColor fill = Named(TThemeColor::Selection);
        fill.setAlphaF(0.18);
        P.setPen(QPen(Named(TThemeColor::Selection), 1, Qt::DashLine));
        P.setBrush(fill);
        P.drawRect(QRectF(FBox).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QRectF strip = Ltrb(4, H - StripHeight, W - 4, H);
    // The text of the port under the mouse takes the place of the legend. With no ports the strip
    // stays empty.
    if (FHover >= 0 && FHover < FPorts.size()) {
        QFont f = font();
        f.setPixelSize(12);
        P.setFont(f);
        P.setPen(TextColor());
        P.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FPorts[FHover].Info);
    } else if (!FPorts.isEmpty()) {
        PaintLegend(P, strip);
    }
}

void TSwitchFace::PaintPanel(QPainter &P, const QRectF &Panel) const
{
    QLinearGradient gradient(Panel.topLeft(), Panel.bottomLeft());
    gradient.setColorAt(0, Named(TThemeColor::PanelTop));
    gradient.setColorAt(1, Named(TThemeColor::PanelBottom));
    FillRounded(P, Panel, 6, gradient);
    // A pen one pixel wide is centred on its path; moving in by half a pixel puts the line on
    // whole pixels and inside the panel.
    StrokeRounded(P, Panel.adjusted(0.5, 0.5, -0.5, -0.5), 6, QPen(Named(TThemeColor::PanelBorder), 1));

    const QRectF info = Ltrb(Panel.left() + 10, Panel.top() + 10, Panel.left() + 150, Panel.bottom() - 10);
    FillRounded(P, info, 4, Named(TThemeColor::InfoBox));

    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    P.setFont(f);
    P.setPen(Named(TThemeColor::InfoTitle));
    P.drawText(Ltrb(info.left() + 10, info.top() + 4, info.right() - 6, info.top() + 28),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FTitle);

    f.setPixelSize(12);
    f.setBold(false);
    P.setFont(f);
    P.setPen(Named(TThemeColor::InfoText));
    P.drawText(Ltrb(info.left() + 10, info.top() + 28, info.right() - 6, info.top() + 46),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FModel);

    // An empty title means that no switch is shown, so the status dot and its text are left out.
    if (!FTitle.isEmpty()) {
        P.save();
        P.setOpacity(0.9);
        P.setPen(Qt::NoPen);
        P.setBrush(Named(FHasStatus ? TThemeColor::StatusKnown : TThemeColor::StatusUnknown));
        P.drawEllipse(Ltrb(info.left() + 10, info.bottom() - 18, info.left() + 18, info.bottom() - 10));
        P.restore();
        P.setPen(Named(TThemeColor::InfoText));
        P.drawText(Ltrb(info.left() + 23, info.bottom() - 23, info.right() - 4, info.bottom() - 5),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FStatus);
    }
}

void TSwitchFace::PaintPortCell(QPainter &P, const QRectF &R, const TFacePort &Port, int Index) const
{
    // A placeholder gets a faint outline and nothing else: no number, no marks and no selection
    // frame.
    if (Port.Placeholder) {
        StrokeRounded(P, R, 3, QPen(Named(TThemeColor::Placeholder), 1), 0.5);
        return;
    }
    const double w = R.width();
    const double h = R.height();

    FillRounded(P, R, 3, LinkColor(Port.Link, Port.SpeedMbit), Index == FHover ? 1.0 : 0.92);

    const QRectF socket = Ltrb(R.left() + 0.16 * w, R.top() + 0.42 * h, R.right() - 0.16 * w, R.bottom() - 0.12 * h);
    FillRounded(P, socket, 1.5, Qt::black, 0.45);
    P.save();
    P.setOpacity(0.45);
    P.fillRect(Ltrb(socket.left() + 0.3 * socket.width(), socket.bottom() - 1,
                    socket.right() - 0.3 * socket.width(), socket.bottom() + 0.08 * h),
               Qt::black);
    P.restore();

    // The diagonal stroke tells these two states apart from the rest by shape and not by colour
    // alone.
    if (Port.Link == TFaceLink::flDisabled || Port.Link == TFaceLink::flError) {
        P.save();
        P.setOpacity(0.8);
        P.setPen(QPen(Named(Port.Link == TFaceLink::flDisabled ? TThemeColor::DisabledMark : TThemeColor::ErrorMark),
                      1.5));
        P.drawLine(QPointF(R.left() + 4, R.bottom() - 4), QPointF(R.right() - 4, R.top() + 4));
        P.restore();
    }

    QFont f = font();
    // Text grows with the cell within limits: a cell 15 wide would give 6 and gets 8, one 40 wide
    // would give 16 and gets 13.
    f.setPixelSize(qRound(std::clamp(w * 0.4, 8.0, 13.0)));
    f.setBold(true);
    P.setFont(f);
    P.setPen(Named(TThemeColor::PortNumber));
    P.drawText(Ltrb(R.left(), R.top() + 1, R.right(), R.top() + 0.44 * h), Qt::AlignCenter | Qt::TextSingleLine,
               QString::number(Port.Number));

    if (Port.Tagged)
        FillRounded(P, Ltrb(R.left() + 3, R.bottom() - 3, R.right() - 3, R.bottom() - 1), 1,
                    Named(TThemeColor::Tagged));
    // Relies on the order kept by SetSelection. The frames for selected, pending and current lie
    // 2, 4.5 and 6 outside the cell, so a port can show all three at once.
    if (std::binary_search(FSelection.cbegin(), FSelection.cend(), Port.Key))
        StrokeRounded(P, R.adjusted(-2, -2, 2, 2), 4, QPen(Named(TThemeColor::Selection), 2.5));
    if (Port.Pending)
        StrokeRounded(P, R.adjusted(-4.5, -4.5, 4.5, 4.5), 5, QPen(Named(TThemeColor::Pending), 1.5, Qt::DashLine));
    // Shown only with the keyboard focus, so the frame disappears while another widget has it.
    if (Index == FCurrent && hasFocus())
        StrokeRounded(P, R.adjusted(-6, -6, 6, 6), 6, QPen(Named(TThemeColor::Selection), 2, Qt::DotLine));
}

void TSwitchFace::PaintLegend(QPainter &P, const QRectF &Strip) const
{
    enum TSwatch { Square, Bar, Dashed };
    struct TEntry {
        TSwatch Swatch;
        TThemeColor Colour;
        QString Text;
    };
    QList<TEntry> entries;
    // Without a status the speed and link colours would explain nothing on the panel, so one entry
    // for the unknown state replaces them.
    if (FHasStatus) {
        entries = {{Square, TThemeColor::SpeedGbit, u"1 Gbit"_s},
                   {Square, TThemeColor::SpeedSlow, u"10/100 Mbit"_s},
                   {Square, TThemeColor::SpeedFast, u"2,5 Gbit und mehr"_s},
                   {Square, TThemeColor::LinkDown, u"inaktiv"_s},
                   {Square, TThemeColor::LinkDisabled, u"deaktiviert"_s},
                   {Square, TThemeColor::LinkError, u"Fehler (err-disabled)"_s}};
    } else {
        entries = {{Square, TThemeColor::LinkUnknown, u"Status unbekannt – \"Port-Status abfragen\""_s}};
    }
    entries.append({Bar, TThemeColor::Tagged, u"tagged VLANs"_s});
    entries.append({Dashed, TThemeColor::Pending, u"vorgemerkt"_s});

    QFont f = font();
    f.setPixelSize(12);
    P.setFont(f);
    const QFontMetricsF metrics(f);
    const QColor hint = HintTextColor();

    double x = Strip.left();
    for (const TEntry &e : entries) {
        const QRectF square = Ltrb(x, Strip.top() + 6, x + 12, Strip.top() + 18);
        switch (e.Swatch) {
        case Square:
            FillRounded(P, square, 2, Named(e.Colour));
            break;
        case Bar:
            FillRounded(P, Ltrb(x, Strip.top() + 14, x + 12, Strip.top() + 17), 1, Named(e.Colour));
            break;
        case Dashed:
            StrokeRounded(P, square, 2, QPen(Named(e.Colour), 1.5, Qt::DashLine));
            break;
        }
        P.setPen(hint);
        P.drawText(Ltrb(x + 16, Strip.top(), Strip.right(), Strip.bottom()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.Text);
        // The next entry begins after the swatch and its gap (16), the measured text and 14 more,
        // so a text 40 wide moves x by 70.
        x += 16 + metrics.horizontalAdvance(e.Text) + 14;
    }
    P.setPen(hint);
    P.drawText(Ltrb(x, Strip.top(), Strip.right(), Strip.bottom()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               u"Klick: Port wählen · Doppelklick: bearbeiten"_s);
}

void TSwitchFace::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    if (FPressed && (Event->buttons() & Qt::LeftButton)) {
        const QPoint pos = Event->position().toPoint();
        // A small tremble during a click must not start a box, so the pointer first has to cover
        // the system's drag distance. Once a box exists it follows every move, even back towards
        // the start.
        if (!FBox.isEmpty() || (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            FBox = QRect(FPressPos, pos).normalized();
            update();
        }
    }
    const int index = PortAt(Event->position());
    // Repaints only when the mouse enters another port or leaves one, not on every pixel of
    // movement.
    if (index == FHover)
        return;
    FHover = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TSwitchFace::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    // Clears the hover here because no move event arrives once the mouse is outside.
    if (FHover == -1)
        return;
    FHover = -1;
    setCursor(Qt::ArrowCursor);
    update();
}

void TSwitchFace::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    FPressPos = Event->position().toPoint();
    // Ctrl is read at the press and kept until the release, so letting go of the key during a drag
    // changes nothing.
    FAdding = Event->modifiers() & Qt::ControlModifier;
    FBox = QRect();
    const int index = PortAt(Event->position());
    // Returns with FPressed already set, so a box can also be drawn starting between the ports.
    if (index < 0)
        return;
    Event->accept();
    const TPortKey key = FPorts[index].Key;
    // With Ctrl the port is toggled, and the list sent out is the sorted one from SetSelection.
    // OnPortClick is not sent in this case.
    if (FAdding) {
        TPortKeys ports = FSelection;
        if (ports.contains(key))
            ports.removeAll(key);
        else
            ports << key;
        SetSelection(ports);
        Q_EMIT OnSelectionChange(this, FSelection);
        return;
    }
    // Remembered before the click narrows the selection to one port, so that a double click can
    // bring it back.
    FBeforePress = FSelection;
    SetSelected(key);
    Q_EMIT OnPortClick(this, key);
}

void TSwitchFace::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    // Without a box this was a plain click, which the press has already dealt with.
    if (FBox.isEmpty())
        return;
    const QRectF box(FBox);
    FBox = QRect();
    // A plain box starts from nothing, one with Ctrl adds to what is selected: with ports 1 and 2
    // selected, a box over 2 and 3 gives 1, 2, 3. SetSelection removes the repeated 2.
    TPortKeys ports = FAdding ? FSelection : TPortKeys();
    for (const TCell &c : FCells) {
        // Touching a cell is enough; the box need not enclose it.
        if (!FPorts[c.Index].Placeholder && box.intersects(c.R))
            ports << FPorts[c.Index].Key;
    }
    update();
    if (ports.isEmpty() && !FAdding)
        return; // a box over no port leaves the selection as it is
    SetSelection(ports);
    Event->accept();
    Q_EMIT OnSelectionChange(this, FSelection);
}

// FBeforePress is copied first because the base class call runs mousePressEvent again, which
// overwrites it with the narrowed selection.
void TSwitchFace::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The first click of a double click on a port of a selection of many narrowed the
    // selection to that port; the double click edits the selection as it was.
    const TPortKeys before = FBeforePress;
    // Qt's own handling treats the second press like a press (as a click).
    QWidget::mouseDoubleClickEvent(Event);
    const int index = PortAt(Event->position());
    if (index < 0)
        return;
    Event->accept();
    const TPortKey key = FPorts[index].Key;
    // With 1, 2 and 3 selected, a double click on 2 first leaves only 2 and then restores all
    // three here. The change is reported before OnPortDblClick, so a receiver that opens an editor
    // already knows the full selection.
    if (before.size() > 1 && before.contains(key) && !(Event->modifiers() & Qt::ControlModifier)) {
        SetSelection(before);
        Q_EMIT OnSelectionChange(this, FSelection);
    }
    Q_EMIT OnPortDblClick(this, key);
}

} // namespace Kelmar
