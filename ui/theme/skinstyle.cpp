// Fusion with visible frames on check boxes and radio buttons.
#include "ui/theme/skinstyle.h"

#include "ui/theme/contrast.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace Kelmar {

TSkinStyle::TSkinStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

void TSkinStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                               const QWidget *Widget) const
{
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    if (Element != PE_IndicatorCheckBox && Element != PE_IndicatorRadioButton)
        return;
    // Fusion's own focus frame (keyboard focus) stays as it is.
    if ((Option->state & State_HasFocus) && (Option->state & State_KeyboardFocusChange))
        return;
    const QPalette::ColorGroup group = Option->state & State_Enabled ? QPalette::Active : QPalette::Disabled;
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing, true);
    Painter->setBrush(Qt::NoBrush);
    Painter->setPen(QPen(ControlFrameColour(Option->palette, group), 1));
    if (Element == PE_IndicatorCheckBox) {
        // The same square as Fusion's frame: half a pixel in, one pixel smaller.
        Painter->translate(0.5, 0.5);
        Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
    } else {
        // The same circle as Fusion's.
        const QRect &rect = Option->rect;
        const QPointF centre = rect.center() + QPoint(1, 1);
        const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
        Painter->drawEllipse(centre, radius, radius);
    }
    Painter->restore();
}

} // namespace Kelmar
