// The installation check: one read of the demo stack through the window, result on stdout.
#include "ui/main/selftest.h"

#include "ui/main/formmain.h"

#include <QPlainTextEdit>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

void Print(FILE *Stream, const QString &Text)
{
    std::fputs(Text.toLocal8Bit().constData(), Stream);
    std::fputc('\n', Stream);
    std::fflush(Stream);
}

} // namespace

void TUnattendedUser::ShowMessage(const QString &Text) { Print(stderr, u"Meldung: "_s + Text); }
void TUnattendedUser::ShowError(const QString &Text) { Print(stderr, u"Fehler: "_s + Text); }

bool TUnattendedUser::Confirm(const QString &Text, bool)
{
    Print(stderr, u"Frage (Nein): "_s + Text);
    return false;
}

TAnswer TUnattendedUser::AskYesNoCancel(const QString &Text)
{
    Print(stderr, u"Frage (Abbrechen): "_s + Text);
    return TAnswer::Cancel;
}

QString TUnattendedUser::OpenFile(const QString &, const QString &, const QString &) { return {}; }
QString TUnattendedUser::SaveFile(const QString &, const QString &, const QString &) { return {}; }
QString TUnattendedUser::ChooseFolder(const QString &, const QString &) { return {}; }
bool TUnattendedUser::ExecDialog(QDialog &) { return false; }

TSelfTest::TSelfTest(TFormMain &Window, QString SimDir) : FWindow(Window), FSimDir(std::move(SimDir))
{
    FPoll.setInterval(50);
    connect(&FPoll, &QTimer::timeout, this, &TSelfTest::Check);
}

void TSelfTest::Start()
{
    QTimer::singleShot(0, this, &TSelfTest::Begin);
}

void TSelfTest::Begin()
{
    FWindow.RunCommand([this] { FWindow.DoReadSwitch(); });
    if (!FWindow.Busy()) {
        Finish(false, u"Selbsttest fehlgeschlagen: das Lesen ist nicht angelaufen."_s);
        return;
    }
    FPoll.start();
}

void TSelfTest::Check()
{
    if (FWindow.Busy())
        return;
    FPoll.stop();
    const TSwitchState *state = FWindow.State();
    const bool stored = FWindow.Stack() && !FWindow.Stack()->ConfigText.isEmpty();
    if (state && stored)
        Finish(true, u"Selbsttest bestanden: %1 Ports, %2 VLANs vom Demo-Stack gelesen (Simulator: %3)."_s
                         .arg(FWindow.Plan().Rows().size())
                         .arg(FWindow.Plan().Vlans().size())
                         .arg(FSimDir));
    else
        Finish(false, u"Selbsttest fehlgeschlagen: der Demo-Stack wurde nicht gelesen."_s);
}

void TSelfTest::Finish(bool Passed, const QString &Text)
{
    if (!Passed)
        Print(stderr, FWindow.Memo->toPlainText());
    Print(Passed ? stdout : stderr, Text);
    FExitCode = Passed ? 0 : 1;
    FWindow.close();
}

} // namespace Kelmar
