// The log, and the guard every command of the window runs under.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/screentext.h"
#include "ui/userinteraction.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThread>

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::Log(const QString &Msg)
{
    if (QThread::currentThread() == thread())
        AppendLog(Msg);
    else // queued events from one thread arrive in the order they were posted
        QMetaObject::invokeMethod(this, [this, Msg] { AppendLog(Msg); }, Qt::QueuedConnection);
}

void TFormMain::AppendLog(const QString &Msg)
{
    LogView->appendPlainText(ScreenText(Msg)); // switch and site texts may hold control characters
    QScrollBar *bar = LogView->verticalScrollBar();
    bar->setValue(bar->maximum());
    LogView->moveCursor(QTextCursor::End);
    LogView->moveCursor(QTextCursor::StartOfBlock); // lines are read from their start, also when wrapped
}

void TFormMain::RequireStack() const
{
    if (!FSite || !FStack)
        throw EConfigError(u"Kein Standort/Stack geöffnet (Menü \"Standort\")."_s);
}

void TFormMain::RequireState() const
{
    FPlan.RequireState();
}

void TFormMain::RunCommand(const std::function<void()> &Command)
{
    try {
        Command();
    } catch (const EKelmarError &e) {
        FUser.ShowError(e.Message());
    } catch (const std::exception &e) {
        FUser.ShowError(QString::fromUtf8(e.what()));
    }
}

} // namespace Kelmar
