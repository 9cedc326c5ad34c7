// Hint labels in the skin's hint colour.
#include "ui/widgets/hintlabel.h"

#include "ui/theme/appskin.h"
#include "ui/widgets/elidedlabel.h"

#include <QLabel>

namespace Kelmar {

// Makes labels and colours their text through each label's own palette: hints take the skin's hint
// colour, the lock note the "changed" colour. The colour is read once, at the time of the call, so
// a later change of the hint colour reaches a label only when PaintAsHint runs on it again.
void PaintAsHint(QLabel *Label)
{
    QPalette pal = Label->palette();
    // Given no colour group, setColor sets all of them, so a disabled hint keeps this colour too.
    pal.setColor(QPalette::WindowText, HintTextColor());
    Label->setPalette(pal);
}

QLabel *NewHintLabel(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PaintAsHint(label);
    return label;
}

QLabel *NewHintLine(const QString &Text, QWidget *Parent)
{
    auto *label = new TElidedLabel(Text, Parent);
    PaintAsHint(label);
    return label;
}

QLabel *NewLockNote(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    QPalette pal = label->palette();
    // The colour is chosen for the window colour of the label's own palette, the background the
    // note stands on.
    pal.setColor(QPalette::WindowText, ChangedTextColor(pal.color(QPalette::Window)));
    label->setPalette(pal);
    return label;
}

} // namespace Kelmar
