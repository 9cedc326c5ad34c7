// The steps of a switch action as they happen, for a progress display: what the action does
// now ("Lese Konfiguration") as step Index of Count. The action knows its steps before it
// begins, so Count is the number it really takes.
#pragma once

#include <QString>

#include <functional>

namespace Kelmar {

// Told of each step as it begins, on the thread that runs the action; may be empty.
using TStepProc = std::function<void(const QString &What, int Index, int Count)>;

// The first step of every conversation with a switch: "Verbinde mit <host>".
inline QString ConnectStep(const QString &Host) { return QStringLiteral("Verbinde mit ") + Host; }

// Numbers the steps of one action and tells them to a step callback.
class TActionSteps {
public:
    TActionSteps(const TStepProc &Proc, int Count) : FProc(Proc), FCount(Count) {}

    // The next step begins.
    void Next(const QString &What)
    {
        ++FIndex;
        if (FProc)
            FProc(What, FIndex, FCount);
    }
    int Index() const { return FIndex; }
    int Count() const { return FCount; }

private:
    const TStepProc &FProc;
    int FCount;
    int FIndex = 0;
};

} // namespace Kelmar
