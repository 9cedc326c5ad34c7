// "talmero --self-test": checks an installation without anyone at the screen. The window
// reads the embedded demo stack once through the normal "Vom Switch lesen" flow, the result
// is printed, and the program ends with 0 when the stack was read, else 1. Boxes the window
// would show are printed instead and answered with No/Cancel.
#pragma once

#include "ui/main/userinteraction.h"

#include <QObject>
#include <QTimer>

namespace Kelmar {

class TFormMain;

// Answers every question with No/Cancel and prints every message on standard error.
class TUnattendedUser : public IUserInteraction {
public:
    void ShowMessage(const QString &Text) override;
    void ShowError(const QString &Text) override;
    bool Confirm(const QString &Text, bool Warning) override;
    TAnswer AskYesNoCancel(const QString &Text) override;
    QString OpenFile(const QString &Title, const QString &Filter, const QString &Folder) override;
    QString SaveFile(const QString &Title, const QString &Filter, const QString &FileName) override;
    QString ChooseFolder(const QString &Title, const QString &Folder) override;
    bool ExecDialog(QDialog &Dialog) override;
};

class TSelfTest : public QObject {
    Q_OBJECT
public:
    // SimDir: where the demo stack's simulator was started from (printed with the result).
    TSelfTest(TFormMain &Window, QString SimDir);
    // Starts the read once the event loop runs; the window is closed when it has ended.
    void Start();
    // 0 when the stack was read, 1 otherwise; valid after the event loop has ended.
    int ExitCode() const { return FExitCode; }

private:
    void Begin();
    void Check();
    void Finish(bool Passed, const QString &Text);

    TFormMain &FWindow;
    QString FSimDir;
    QTimer FPoll;
    int FExitCode = 1;
};

} // namespace Kelmar
