// The steps of a running switch action in the busy indicator of the action row: the
// conversations of ssh/ tell each step on their worker, the window shows it.
#include "ui/main/formmain.h"

#include "ui/widgets/busystatus.h"

namespace Kelmar {

TStepProc TFormMain::WorkerSteps()
{
    // The window outlives the action's worker (RunAsync), and queued calls keep their order,
    // so a step never arrives after the end of its own action's completion.
    return [this](const QString &What, int Index, int Count) {
        QMetaObject::invokeMethod(this, [this, What, Index, Count] { ShowStep(What, Index, Count); },
                                  Qt::QueuedConnection);
    };
}

void TFormMain::ShowStep(const QString &What, int Index, int Count)
{
    if (auto *busy = findChild<TBusyStatus *>())
        busy->Step(What, Index, Count);
}

} // namespace Kelmar
