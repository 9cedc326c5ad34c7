// Preview and apply for the selected stack: "Vorschau" plans offline against the shown
// configuration and logs the command lines; "Anwenden" sends exactly those lines through the
// checked apply sequence on a worker and shows the configuration read afterwards.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "sites/datetime.h"
#include "ssh/applytoswitch.h"
#include "ui/main/userinteraction.h"

#include <QCheckBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString NoPreviewMessage = u"Bitte zuerst \"Vorschau\" ausführen (nach jeder Änderung erneut)."_s;

} // namespace

void TFormMain::ConnectApplyControls()
{
    connect(btnPreview, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPreview(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this] { RunCommand([this] { DoApply(); }); });
}

void TFormMain::DoPreview()
{
    RequireState();
    const TPreview preview = FPlan.Preview();
    for (const QString &line : preview.Lines)
        Log(line);
    if (!preview.Errors.isEmpty())
        FUser.ShowError(u"Die Vorschau enthält Fehler - siehe Protokoll."_s);
}

void TFormMain::DoApply()
{
    CheckNotBusy();
    const QStringList pending = FPlan.PendingCommands();
    if (pending.isEmpty()) {
        FUser.ShowMessage(NoPreviewMessage);
        return;
    }
    const TSshParams p = CurrentSshParams();
    const QString stackId = FStack->Id; // the stack of this click; the completion checks it still is
    const QList<TDesiredPort> desired = FPlan.DesiredPorts();
    const QList<TVlanSpec> specs = FPlan.VlanSpecs();
    const QString expected = CommandText(pending);
    const bool writeMem = cbWriteMem->isChecked();
    const QString question = u"%1 Befehle auf %2 ausführen?%3%4"_s.arg(pending.size())
                                 .arg(p.Host, u"\r\n"_s,
                                      writeMem ? u"Anschließend wird gespeichert (write memory)."_s
                                               : u"Es wird NICHT gespeichert."_s);
    if (!FUser.Confirm(question, false))
        return;

    RunAsync(u"Anwenden auf "_s + p.Host, [this, p, desired, specs, expected, writeMem, stackId] {
        const TLogProc log = [this](const QString &Line) { Log(Line); };
        // Queued before the completion, so the backup is in the site whatever follows.
        const TBackupProc backup = [this, stackId](const QString &Text) {
            QMetaObject::invokeMethod(
                this,
                [this, stackId, Text] {
                    if (TSiteStack *stack = FSite ? FSite->StackById(stackId) : nullptr) {
                        stack->AddBackup(NowDateTime(), Text);
                        ScheduleSiteSave();
                    }
                },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<TApplyResult>(ApplyToSwitch(p, desired, specs, expected, writeMem, backup, log));
        QMetaObject::invokeMethod(
            this, [this, result, stackId, host = p.Host] { ApplyDone(stackId, host, *result); },
            Qt::QueuedConnection);
    }, p.Cancel);
}

void TFormMain::ApplyDone(const QString &StackId, const QString &Host, TApplyResult &Result)
{
    if (!FStack || FStack->Id != StackId)
        return; // another stack is shown now; the result is dropped
    const TDateTime now = NowDateTime();
    const QString source =
        u"Switch "_s + Host + u" (nach Änderung, "_s + DateTimeToQDateTime(now).toString(u"dd.MM.yyyy hh:mm"_s) + u")"_s;
    FStack->ConfigText = Result.ConfigText;
    FStack->ConfigTime = now;
    FStack->ConfigSource = source;
    const bool statusRead = Result.StatusError.isEmpty();
    if (statusRead) {
        FStack->StatusText = Result.BriefText;
        FStack->StatusTime = now;
    } else if (!FStack->StatusText.isEmpty()) {
        // The status read before stays, with its own time, as a reopened stack would show it.
        Result.NewState->ApplyInterfacesBrief(FStack->StatusText);
    }
    ShowState(std::move(Result.NewState), source, false);
    if (!statusRead) {
        FStatusTime = FStack->StatusTime;
        RefreshStatusLine();
    }
    SaveSiteNow();
    if (!statusRead)
        FUser.ShowMessage(u"Die Änderungen sind angewendet und geprüft, aber der Port-Status konnte danach nicht "
                          u"gelesen werden: "_s
                          + Result.StatusError);
}

} // namespace Kelmar
