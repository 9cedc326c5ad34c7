// Front panel of one switch unit: an information box, the ports as small
// coloured cells grouped by module in one or two rows, and a bottom strip with
// either a colour legend or the description of the port under the mouse.
// The control only draws the port records it is given and reports clicks; a Ctrl click
// and a box dragged over ports report a selection of many ports. From the keyboard the
// arrow keys move a current port (framed while the control has the focus), Space selects it
// as a click does, Ctrl+Space adds or takes it out, and Enter or F2 edits as a double click.
#pragma once

#include "core/portkeys.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace Kelmar {

enum class TFaceLink { flUnknown, flUp, flDown, flDisabled, flError };

struct TFacePort {
    TPortKey Key = 0;
    int Module = 0;          // consecutive ports of one module form a group
    int Number = 0;          // printed on the cell
    TFaceLink Link = TFaceLink::flUnknown;
    double SpeedMbit = 0;    // 0 when no speed is given
    bool Tagged = false;     // (planned) tagged VLANs
    bool Pending = false;    // planned change
    bool Placeholder = false; // position without a known port: outline only, not clickable
    QString Info;            // shown in the bottom strip while the mouse is over the port
};

using TFacePorts = QList<TFacePort>;

// Where the cells of a port array land in a port area.
struct TFaceLayout {
    int Rows = 0;
    double Units = 0;        // width of all groups and gaps, in cell widths
    double CellWidth = 0;
    double CellHeight = 0;
    QList<QRectF> Cells;     // one per port, in array order
};

class TSwitchFace : public QWidget {
    Q_OBJECT
public:
    struct TCell {
        QRectF R;
        int Index = -1;
    };

    static constexpr double StripHeight = 24;

    explicit TSwitchFace(QWidget *Parent = nullptr);

    void ShowSwitch(const QString &Title, const QString &Model, const QString &Status, bool HasStatus,
                    const TFacePorts &Ports, const QString &Hint);
    void SetSelected(TPortKey Port);
    // The ports drawn as selected (any number; those not shown are kept as well).
    void SetSelection(const TPortKeys &Ports);

    // The first selected port, -1 for none.
    TPortKey Selected() const { return FSelection.isEmpty() ? -1 : FSelection.first(); }
    const TPortKeys &Selection() const { return FSelection; }
    // The box being dragged, in widget coordinates; empty while none is.
    const QRect &DragBox() const { return FBox; }
    int Hover() const { return FHover; }
    // Index in Ports() of the port the keyboard is on, -1 for none.
    int Current() const { return FCurrent; }
    const TFacePorts &Ports() const { return FPorts; }
    bool HasStatus() const { return FHasStatus; }
    const QString &Title() const { return FTitle; }
    const QString &Status() const { return FStatus; }
    // Cell rectangles of the last painting; empty before the first one.
    const QList<TCell> &Cells() const { return FCells; }

    // Index in Ports() of the clickable port at Pos in the last painting, -1 for none.
    int PortAt(const QPointF &Pos) const;

    static QColor SpeedColor(double SpeedMbit);
    static QColor LinkColor(TFaceLink Link, double SpeedMbit);
    // Port area of a control of the given size.
    static QRectF PortArea(const QSizeF &Size);
    static TFaceLayout Layout(const TFacePorts &Ports, const QRectF &Area);

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnPortClick(Kelmar::TSwitchFace *Sender, Kelmar::TPortKey Port);
    void OnPortDblClick(Kelmar::TSwitchFace *Sender, Kelmar::TPortKey Port);
    // A Ctrl click toggled a port, or a box was dragged over ports (with Ctrl: added to the
    // selection): the ports now selected, ascending.
    void OnSelectionChange(Kelmar::TSwitchFace *Sender, const Kelmar::TPortKeys &Ports);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    void PaintPanel(QPainter &P, const QRectF &Panel) const;
    void PaintPortCell(QPainter &P, const QRectF &R, const TFacePort &Port, int Index) const;
    void PaintLegend(QPainter &P, const QRectF &Strip) const;
    // The clickable port next to the current one in a direction, -1 for none.
    int Neighbour(int Key) const;
    void SetCurrent(int Index);

    QString FTitle;
    QString FModel;
    QString FStatus;
    QString FHint;
    bool FHasStatus = false;
    TFacePorts FPorts;
    QList<TCell> FCells;
    TPortKeys FSelection;
    int FHover = -1;
    int FCurrent = -1;
    QPoint FPressPos;
    bool FPressed = false;
    bool FAdding = false; // Ctrl held when the box started
    QRect FBox;
    TPortKeys FBeforePress; // the selection before the last plain click on a port
};

} // namespace Kelmar
