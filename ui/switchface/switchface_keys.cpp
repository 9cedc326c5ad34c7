// Keyboard handling of the front panel: a current port moved by the arrow keys, selected with
// Space and edited with Enter or F2, and announced to assistive technology as it moves.
#include "ui/switchface/switchface.h"

#include <QAccessible>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelmar {

// Turns keys into moves of the current port and into click and selection signals. keyPressEvent
// asks Neighbour for a target index and passes it to SetCurrent, which repaints and reports the
// new focus. Indexes refer to FPorts, with -1 for no current port; focusInEvent and the action
// keys then try to pick one first. Up and Down read FCells, the rectangles of the last painting,
// so an existing current port stays put until it has been painted.
int TSwitchFace::Neighbour(int Key) const
{
    QList<int> clickable;
    for (int i = 0; i < FPorts.size(); ++i) {
        if (!FPorts[i].Placeholder)
            clickable << i;
    }
    if (clickable.isEmpty())
        return -1;
    // Without a clickable current port the first clickable one is returned whatever the key, even
    // for End.
    const int at = int(clickable.indexOf(FCurrent));
    if (at < 0)
        return clickable.first();
    switch (Key) {
    case Qt::Key_Left:
        return at > 0 ? clickable[at - 1] : FCurrent;
    case Qt::Key_Right:
        return at + 1 < clickable.size() ? clickable[at + 1] : FCurrent;
    case Qt::Key_Home:
        return clickable.first();
    case Qt::Key_End:
        return clickable.last();
    default:
        break;
    }
    // Up and Down: the nearest port of the row above or below, by the cells last painted.
    QRectF from;
    for (const TCell &c : FCells) {
        if (c.Index == FCurrent)
            from = c.R;
    }
    if (from.isNull())
        return FCurrent;
    int best = FCurrent;
    double bestDistance = std::numeric_limits<double>::max();
    for (const TCell &c : FCells) {
        if (FPorts[c.Index].Placeholder)
            continue;
        // Only cells wholly above or below count, which leaves out the current cell and its own
        // row.
        const bool rightSide = Key == Qt::Key_Up ? c.R.bottom() < from.top() : c.R.top() > from.bottom();
        if (!rightSide)
            continue;
        // Both offsets are added: from a centre at (50, 60), a cell centred at (50, 30) scores 30
        // and beats one at (40, 30) with 40. On a tie the earlier cell in FCells stays.
        const double distance = std::abs(c.R.center().x() - from.center().x()) + std::abs(c.R.center().y() - from.center().y());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c.Index;
        }
    }
    return best;
}

void TSwitchFace::SetCurrent(int Index)
{
    if (Index == FCurrent)
        return;
    FCurrent = Index;
    update();
    if (Index >= 0 && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(Index);
        QAccessible::updateAccessibility(&focus);
    }
}

void TSwitchFace::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        SetCurrent(Neighbour(key));
        Event->accept();
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        break;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    if (FCurrent < 0)
        SetCurrent(Neighbour(Qt::Key_Home));
    // Still -1 means that no port is clickable, so the key goes to the base class.
    if (FCurrent < 0) {
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
    // The key is copied because a slot on OnPortClick may replace the ports before the double
    // click is sent.
    const TPortKey port = FPorts[FCurrent].Key;
    if (key == Qt::Key_Space && ctrl) {
        TPortKeys ports = FSelection;
        if (ports.contains(port))
            ports.removeAll(port);
        else
            ports << port;
        SetSelection(ports);
        Q_EMIT OnSelectionChange(this, FSelection);
        return;
    }
    // Enter and F2 select an unselected port and send its click first; if it is already selected,
    // a multiple selection stays intact for the edit.
    if (key == Qt::Key_Space || !FSelection.contains(port)) {
        SetSelected(port);
        Q_EMIT OnPortClick(this, port);
    }
    if (key != Qt::Key_Space)
        Q_EMIT OnPortDblClick(this, port);
}

void TSwitchFace::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    if (FCurrent < 0) {
        // The selection may hold ports that are not shown; the search then yields FPorts.size()
        // and the first clickable port is taken.
        const int selected = int(std::find_if(FPorts.cbegin(), FPorts.cend(),
                                              [this](const TFacePort &P) { return FSelection.contains(P.Key); }) -
                                 FPorts.cbegin());
        SetCurrent(selected < FPorts.size() ? selected : Neighbour(Qt::Key_Home));
    }
    update();
}

void TSwitchFace::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    // FCurrent is kept, so the keyboard resumes at the same port when the focus returns.
    update();
}

} // namespace Kelmar
