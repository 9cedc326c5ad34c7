// Preview and apply for the selected stack: "Vorschau" plans offline against the shown
// configuration and logs the command lines; "Anwenden" sends exactly those lines through the
// checked apply sequence on a worker and shows the configuration read afterwards.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/portpresence.h"
#include "ssh/applytoswitch.h"
#include "ui/main/userinteraction.h"

#include <QCheckBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString NoPreviewMessage = u"Bitte zuerst \"Vorschau\" ausführen (nach jeder Änderung erneut)."_s;

// "  VLAN %-5d %-14s %s"
QString VlanChangeLine(int Vid, const QString &Status, const QString &Name)
{
    return u"  VLAN "_s + QString::number(Vid).leftJustified(5) + u' ' + Status.leftJustified(14) + u' ' + Name;
}

} // namespace

void TFormMain::ConnectApplyControls()
{
    connect(btnPreview, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPreview(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this] { RunCommand([this] { DoApply(); }); });
}

void TFormMain::DoPreview()
{
    const QList<TDesiredPort> desired = DesiredPorts();
    const QList<TVlanSpec> specs = VlanSpecs();
    QStringList commands;
    QStringList errors;
    const TPortChanges changes = PlanChanges(*FState, desired, specs, commands, errors);
    const TApplyChecks checks = CheckPlannedChanges(*FState, changes, specs, CheckOptionsOf(FStack));
    errors += checks.Refusals;
    errors += MissingPortErrors(*FState, changes); // the switch would refuse such a port half way

    Log(QString());
    Log(u"=== Vorschau ==="_s);
    if (!specs.isEmpty()) {
        Log(u"VLAN-Änderungen:"_s);
        for (const TVlanSpec &spec : specs)
            Log(VlanChangeLine(spec.Vid, FVlans.value(spec.Vid).Status(), spec.Name));
        Log(QString());
    }
    LogChangeList(changes, nullptr, [this](const QString &Line) { Log(Line); },
                  [this](int Vid) { return VlanLabel(Vid); });

    FPending.clear();
    FPendingWarnings.clear();
    if (!errors.isEmpty()) {
        for (const QString &line : std::as_const(errors))
            Log(u"FEHLER: "_s + line);
        FUser.ShowError(u"Die Vorschau enthält Fehler - siehe Protokoll."_s);
    } else if (!commands.isEmpty()) {
        Log(QString());
        Log(u"Befehle (configure terminal):"_s);
        for (const QString &command : std::as_const(commands))
            Log(u"  "_s + command);
        FPending = commands;
        if (!checks.Warnings.isEmpty()) {
            Log(QString());
            for (const QString &w : checks.Warnings)
                Log(w);
            FPendingWarnings = checks.Warnings;
        }
        Log(u"%1 VLAN-Änderungen, %2 Ports, %3 Befehle. Mit \"Anwenden\" ausführen."_s.arg(specs.size())
                .arg(changes.size())
                .arg(commands.size()));
    } else {
        Log(u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s);
    }
}

void TFormMain::DoApply()
{
    CheckNotBusy();
    if (FPending.isEmpty()) {
        FUser.ShowMessage(NoPreviewMessage);
        return;
    }
    const TSshParams p = CurrentSshParams();
    SaveBeforeConnecting();
    TApplyJob job;
    job.StackId = FStack->Id; // the stack of this click; the completion stores into it
    job.Name = FStack->DisplayName();
    job.P = p;
    job.Desired = DesiredPorts();
    job.Specs = VlanSpecs();
    job.Cmds = CommandText(FPending);
    job.WriteMem = cbWriteMem->isChecked();
    job.ShowStatusError = true;
    job.Via = u"Fenster"_s;
    job.BackupDir = BackupDirName(FSettingsFile.Settings().BackupDir);
    QString question = u"%1 Befehle auf %2 ausführen?%3%4"_s.arg(FPending.size())
                           .arg(p.Host, u"\r\n"_s,
                                job.WriteMem ? u"Anschließend wird gespeichert (write memory)."_s
                                             : u"Es wird NICHT gespeichert."_s);
    const QStringList warnings = FPendingWarnings;
    if (!warnings.isEmpty())
        question += u"\r\n\r\nWarnungen der Vorschau:"_s + WarningList(warnings);
    if (!FUser.Confirm(question, false) || !ConfirmWarnings(warnings, p.Host))
        return;
    RunAsync(u"Anwenden auf "_s + p.Host, [job, run = ApplyRunner()] { run(job); }, p.Cancel);
}

} // namespace Kelmar
