// The program's style: Qt's Fusion with one change. Fusion draws the frame of check boxes and
// radio buttons in a shade of the window colour, which in the dark skins all but vanishes (an
// unticked box stands about 1.1:1 against the window). Here the frame takes
// ControlFrameColour, at least 3:1 against the window and the field, in every skin.
#pragma once

#include <QProxyStyle>

namespace Kelmar {

class TSkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    TSkinStyle();
    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget = nullptr) const override;
};

} // namespace Kelmar
