// "talmero --self-test": checks an installation without anyone at the screen. The parts the
// program needs are checked one by one (program, simulator, plink, Qt's German texts, the
// user's site folder writable); then a window on settings and a site folder of the check's
// own (the user's sites neither stop it nor are touched) reads the bundled demo stack once
// through the normal "Vom Switch lesen" flow. The program ends with 0 when everything
// passed, else 1. Boxes the window would show are printed instead and answered with
// No/Cancel.
#pragma once

#include "ui/userinteraction.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace Kelmar {

class TFormMain;

// Why the toolkit will find no display, in German, for the program named Who; empty when it
// will: a platform named by QT_QPA_PLATFORM or "-platform", a Wayland socket, or an X11
// display whose local socket answers (displays on other hosts are taken as given). Without
// one the toolkit would end the program with an English message of its own.
QString DisplayProblem(int Argc, char **Argv, const QString &Who);

// What the installation check looks at.
struct TInstallation {
    QString Program;         // the running program
    QString Version;
    QString SimDir;          // the demo stack's simulator; empty when it did not start
    QString DemoError;       // why the demo stack did not start
    QString PlinkPath;       // the SSH client of the user's settings
    bool Translations = false;
    QString DataDir;         // the user's site folder
};

// Prints one line per check on standard output ("OK: ..." or "FEHLER: ..."); false when one failed.
bool CheckInstallation(const TInstallation &Installation);

// Answers every question with No/Cancel and prints every message on standard error.
class TUnattendedUser : public IUserInteraction {
public:
    void ShowMessage(const QString &Text) override;
    void ShowError(const QString &Text) override;
    bool Confirm(const QString &Text, bool Warning) override;
    TAnswer AskYesNoCancel(const QString &Text) override;
    int AskChoice(const QString &Text, const QStringList &Buttons) override;
    QString OpenFile(const QString &Title, const QString &Filter, const QString &Folder) override;
    QString SaveFile(const QString &Title, const QString &Filter, const QString &FileName) override;
    QString ChooseFolder(const QString &Title, const QString &Folder) override;
    bool ExecDialog(QDialog &Dialog) override;
};

class TSelfTest : public QObject {
    Q_OBJECT
public:
    // SimDir: where the demo stack's simulator was started from (printed with the result).
    // InstallationOk: the result of CheckInstallation; the check fails without it.
    TSelfTest(TFormMain &Window, QString SimDir, bool InstallationOk);
    // Starts the read once the event loop runs; the window is closed when it has ended.
    void Start();
    // 0 when the installation passed and the stack was read, 1 otherwise; valid after the
    // event loop has ended.
    int ExitCode() const { return FExitCode; }

private:
    void Begin();
    void Check();
    void Finish(bool Passed, const QString &Text);

    TFormMain &FWindow;
    QString FSimDir;
    bool FInstallationOk;
    QTimer FPoll;
    int FExitCode = 1;
};

} // namespace Kelmar
