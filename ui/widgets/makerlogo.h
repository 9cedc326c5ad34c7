// The maker's logo in the window's top right corner: a small picture drawn in code (three
// stacked switch units and the program name), the maker's name and web address as tooltip,
// and a click that opens the address (nothing when the address is empty).
#pragma once

#include <QLabel>
#include <QPixmap>

namespace Kelmar {

// The logo picture at the given height; null when it cannot be drawn.
QPixmap MakerLogoImage(int Height);

class TMakerLogo : public QLabel {
    Q_OBJECT
public:
    static constexpr int LogoHeight = 84;

    explicit TMakerLogo(const QPixmap &Image, QWidget *Parent);

Q_SIGNALS:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent *Event) override;
};

} // namespace Kelmar
