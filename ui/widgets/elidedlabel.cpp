// One-line label cut with "…" where its space ends.
#include "ui/widgets/elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace Kelmar {

TElidedLabel::TElidedLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Its whole width when there is room, down to a few characters when there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4), hint.height()};
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

void TElidedLabel::resizeEvent(QResizeEvent *Event)
{
    QLabel::resizeEvent(Event);
    UpdateToolTip();
}

bool TElidedLabel::event(QEvent *Event)
{
    // QLabel::setText is not virtual; a new text shows up as a repaint, which passes here.
    if (Event->type() == QEvent::Paint || Event->type() == QEvent::FontChange)
        UpdateToolTip();
    return QLabel::event(Event);
}

void TElidedLabel::UpdateToolTip()
{
    if (!toolTip().isEmpty() && toolTip() != FOwnTip)
        return; // a hover text the owner set stays
    const QString tip = IsElided() ? text() : QString();
    if (tip != toolTip())
        setToolTip(tip);
    FOwnTip = tip;
}

} // namespace Kelmar
