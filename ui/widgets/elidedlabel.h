// A one-line label that never asks for more width than it gets: where its space ends the
// text is cut with "…" and the whole text becomes its hover text.
#pragma once

#include <QLabel>

namespace Kelmar {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(const QString &Text = {}, QWidget *Parent = nullptr);

    // The text as drawn at the current width.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void UpdateToolTip();
    QString FOwnTip; // the hover text this label set itself (left alone when someone else set one)
};

} // namespace Kelmar
