// Drawing of the logo picture and the logo control.
#include "ui/widgets/makerlogo.h"

#include "ui/programinfo.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Kelmar {

QPixmap MakerLogoImage(int Height)
{
    if (Height <= 0)
        return {};
    // Program name and the line below it; the picture is as wide as the name needs with the
    // font the system really gives, so the name is never cut off at the right edge.
    const QString name = u"TALMERO"_s;
    const QString line = u"VLAN · ICX"_s;
    QFont title(u"Sans Serif"_s);
    title.setPixelSize(26);
    title.setBold(true);
    QFont sub(u"Sans Serif"_s);
    sub.setPixelSize(11);
    const double textWidth = std::max(QFontMetricsF(title).horizontalAdvance(name) + 2,
                                      QFontMetricsF(sub).horizontalAdvance(line) + 4);
    // Drawn on a grid 84 high (at least 230 wide) and scaled to the height asked for.
    const double gridWidth = std::max(230.0, std::ceil(76 + textWidth + 6));
    const double scale = Height / 84.0;
    QPixmap pix(qCeil(gridWidth * scale), Height);
    if (pix.isNull())
        return {};
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // Badge with three stacked switch units.
    QPainterPath badge;
    badge.addRoundedRect(QRectF(4, 10, 64, 64), 12, 12);
    QLinearGradient bg(0, 10, 0, 74);
    bg.setColorAt(0, QColor(0x1F, 0x6F, 0x4A));
    bg.setColorAt(1, QColor(0x12, 0x3A, 0x2A));
    p.fillPath(badge, bg);
    for (int unit = 0; unit < 3; ++unit) {
        const QRectF slab(12, 20 + unit * 16, 48, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2B, 0x2F, 0x33));
        p.drawRoundedRect(slab, 2, 2);
        for (int port = 0; port < 6; ++port) {
            const bool up = (port + unit) % 3 != 0;
            p.setBrush(up ? QColor(0x2E, 0xA0, 0x43) : QColor(0x6B, 0x72, 0x78));
            p.drawRect(QRectF(16 + port * 7, 24 + unit * 16, 5, 4));
        }
    }

    p.setFont(title);
    p.setPen(QColor(0x2E, 0xA0, 0x43));
    p.drawText(QRectF(76, 16, gridWidth - 76, 32), Qt::AlignLeft | Qt::AlignVCenter, name);
    p.setFont(sub);
    p.setPen(QColor(0x8A, 0x93, 0x99));
    p.drawText(QRectF(78, 48, gridWidth - 78, 18), Qt::AlignLeft | Qt::AlignVCenter, line);
    return pix;
}

TMakerLogo::TMakerLogo(const QPixmap &Image, QWidget *Parent) : QLabel(Parent)
{
    setPixmap(Image);
    setFixedSize(Image.size());
    setCursor(Qt::PointingHandCursor);
    const QString url = MakerUrl();
    setToolTip(url.isEmpty() ? MakerName() : MakerName() + u'\n' + url);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TMakerLogo::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        Q_EMIT Clicked();
    QLabel::mousePressEvent(Event);
}

} // namespace Kelmar
