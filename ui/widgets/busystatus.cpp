// Busy indicator of long actions.
#include "ui/widgets/busystatus.h"

#include "ui/widgets/elidedlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Shows that a long action is running, with a bar and a line of text. Start sets the running flag
// and makes the widget visible, Step changes bar and text only while the flag is set, and Finish
// clears the flag and hides the widget. Start and Step take their wording from BusyStepText and
// pass it on through the Shown signal.
QString BusyStepText(const QString &What, int Index, int Count)
{
    QString text = What + u" …"_s;
    // What is joined outside the pattern, so a "%1" inside it is not taken for a placeholder.
    if (Count > 0)
        text += u" %1/%2"_s.arg(Index).arg(Count);
    return text;
}

TBusyStatus::TBusyStatus(QWidget *Parent) : QWidget(Parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    FBar = new QProgressBar;
    FBar->setObjectName(u"busyBar"_s);
    FBar->setTextVisible(false);
    FBar->setFixedSize(90, 12);
    FLabel = new TElidedLabel; // a long step never widens the window
    FLabel->setObjectName(u"busyText"_s);
    FLabel->setTextFormat(Qt::PlainText);
    row->addWidget(FBar);
    row->addWidget(FLabel);
    hide();
}

QString TBusyStatus::Text() const { return FLabel->text(); }

void TBusyStatus::Start(const QString &Title)
{
    FRunning = true;
    FBar->setRange(0, 0); // no end known: the bar runs
    FLabel->setText(BusyStepText(Title));
    show();
    Q_EMIT Shown(FLabel->text());
}

void TBusyStatus::Step(const QString &What, int Index, int Count)
{
    if (!FRunning)
        return; // a late step of an action that has ended
    if (Count > 0) {
        FBar->setRange(0, Count);
        // QProgressBar ignores a value outside its range, so the index is clamped: step 7 of 5
        // fills the bar, while the text still reads 7/5.
        FBar->setValue(std::clamp(Index, 0, Count));
    } else {
        FBar->setRange(0, 0);
    }
    FLabel->setText(BusyStepText(What, Index, Count));
    Q_EMIT Shown(FLabel->text());
}

void TBusyStatus::Finish()
{
    FRunning = false;
    FLabel->clear();
    // The range 0 to 0 would leave the bar in its endless state; 0 to 1 with a reset leaves it
    // empty.
    FBar->setRange(0, 1);
    FBar->reset();
    hide();
}

} // namespace Kelmar
