// The busy indicator of long actions: a running bar and the step of the action
// ("Lese Konfiguration … 3/5"). Hidden while nothing runs. Its slots may be called from a
// worker through a queued call (QMetaObject::invokeMethod), so workers can report steps.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace Kelmar {

// "What … Index/Count"; without a count "What …".
QString BusyStepText(const QString &What, int Index = 0, int Count = 0);

class TBusyStatus : public QWidget {
    Q_OBJECT
public:
    explicit TBusyStatus(QWidget *Parent = nullptr);

    bool IsRunning() const { return FRunning; }
    QString Text() const;
    QProgressBar *Bar() const { return FBar; }
    QLabel *Label() const { return FLabel; }

public Q_SLOTS:
    // An action begins: shown with its title, the bar running without an end.
    void Start(const QString &Title);
    // The action has reached step Index of Count (1-based); the bar shows the part done.
    // Count 0: a step without a known number of steps.
    void Step(const QString &What, int Index = 0, int Count = 0);
    // The action ended: hidden.
    void Finish();

Q_SIGNALS:
    // A title or step is shown (its text as Text() gives it).
    void Shown(const QString &Text);

private:
    QProgressBar *FBar = nullptr;
    QLabel *FLabel = nullptr;
    bool FRunning = false;
};

} // namespace Kelmar
