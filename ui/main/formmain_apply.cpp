// Preview and apply for the selected stack: "Vorschau" plans offline against the shown
// configuration, logs the command lines and shows them in the preview pane; "Anwenden" sends
// exactly those lines through the checked apply sequence on a worker and shows the
// configuration read afterwards.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textutil.h"
#include "plan/previewticket.h"
#include "ssh/applytoswitch.h"
#include "ui/userinteraction.h"

#include <QCheckBox>
#include <QDateTime>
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
    const TPreview preview = FPlan.Preview(CheckOptionsOf(FStack));
    for (const QString &line : preview.Lines)
        Log(line);
    ShowPreview(StackPreviewTicket(preview, FSite ? FSite->Name : QString(), PreviewTarget(),
                                   QDateTime::currentDateTime()));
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
    TSshParams p = CurrentSshParams();
    p.Steps = WorkerSteps();
    SaveBeforeConnecting();
    // The stack of this click; the completion stores into it.
    TApplyJob job;
    static_cast<TStackApplyJob &>(job) = RoundTrip().ApplyJob(*FStack, p, FPlan.DesiredPorts(), FPlan.VlanSpecs(),
                                                             pending, cbWriteMem->isChecked(), u"Fenster"_s);
    job.ShowStatusError = true;
    QString question = u"%1 auf %2 ausführen?%3%4"_s.arg(CountText(pending.size(), u"Befehl"_s, u"Befehle"_s),
                                                           p.Host, u"\r\n"_s,
                                job.WriteMem ? u"Anschließend wird gespeichert (write memory)."_s
                                             : u"Es wird NICHT gespeichert."_s);
    const QStringList warnings = FPlan.PendingWarnings();
    if (!warnings.isEmpty())
        question += u"\r\n\r\nWarnungen der Vorschau:"_s + WarningList(warnings);
    if (!FUser.Confirm(question, false) || !ConfirmWarnings(warnings, p.Host))
        return;
    RunAsync(u"Anwenden auf "_s + p.Host, [job, run = ApplyRunner(), log = WorkerLog()] { run(job, log); }, p.Cancel);
}

} // namespace Kelmar
