// Switch actions: the busy state, the background runner with its failure report and its log,
// the confirmation of new and changed SSH host keys, the connection parameters of any stack,
// and the refusal to close the window while an action runs.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "ssh/applytoswitch.h"
#include "ui/userinteraction.h"
#include "ui/widgets/busystatus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Lets the window wait until the worker of the running action has returned.
struct TWorkerGate {
    // Guards Running. The worker clears the flag under this lock, so a waiter cannot miss the
    // change between testing it and going to sleep.
    std::mutex Lock;
    std::condition_variable Done;
    // Set before the job is handed to the thread pool, so a wait that begins before a pool thread
    // picks the job up still blocks.
    bool Running = false;
};

namespace {

const QString BusyMessage = u"Bitte warten, bis die laufende Switch-Aktion beendet ist."_s;

// What the runner's completion needs to know about the failure of the action.
struct TRunOutcome {
    bool Cancelled = false;
    QString Msg;
    bool HostKeyErr = false;
    // May be empty even for a host key error. The completion then offers to delete the stored key
    // if KeyChanged is set, and otherwise just shows Msg.
    QString FP;
    bool KeyChanged = false;
    QString Expected;
    QString BackupFile; // an apply failed after its backup: offered for viewing
};

} // namespace

void TFormMain::SetBusy(bool Value)
{
    // Only the step from idle to busy takes the snapshot. A second SetBusy(true) would find every
    // button already disabled, record them all and leave them disabled for good.
    if (Value && !FBusy) {
        FIdleDisabled.clear();
        for (QPushButton *b : FButtons) {
            if (!b->isEnabled())
                FIdleDisabled.append(b); // commands without a flow yet stay disabled
        }
    }
    FBusy = Value;
    // Coming back from busy, a button that was disabled beforehand is still in FIdleDisabled and
    // stays off, while the others are enabled.
    for (QPushButton *b : FButtons)
        b->setEnabled(!Value && !FIdleDisabled.contains(b));
    // With both selectors locked, the user cannot switch site or stack through them while an
    // action runs.
    cbSite->setEnabled(!Value);
    cbStack->setEnabled(!Value);
    ResetCancelButton();
    if (auto *busy = findChild<TBusyStatus *>(); busy && !Value)
        busy->Finish();
    if (Value)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFormMain::CheckNotBusy() const
{
    if (FBusy)
        throw EConfigError(BusyMessage);
}

void TFormMain::RunAsync(const QString &Title, std::function<void()> Proc, std::shared_ptr<TCancelToken> Cancel,
                         bool PartsTellCancel)
{
    CheckNotBusy();
    FCancel = Cancel;
    const std::shared_ptr<TCancelToken> cancel = std::move(Cancel);
    FStackProgress.clear(); // the last many-stacks run's progress stays shown until the next action
    SetBusy(true);
    if (auto *busy = findChild<TBusyStatus *>())
        busy->Start(Title);
    Log(QString());
    Log(u"=== "_s + Title + u" ==="_s);

    auto gate = std::make_shared<TWorkerGate>();
    gate->Running = true;
    FWorkerGate = gate;

    QThreadPool::globalInstance()->start([this, gate, cancel, PartsTellCancel, Proc = std::move(Proc)] {
        auto outcome = std::make_shared<TRunOutcome>();
        try {
            Proc();
        } catch (const ESshCancelled &) {
            outcome->Cancelled = true;
        } catch (const EApplyIncomplete &e) {
            outcome->Msg = e.Message();
            outcome->BackupFile = e.BackupFile;
        } catch (const EHostKeyUnknown &e) {
            outcome->HostKeyErr = true;
            outcome->FP = e.Fingerprint;
            outcome->KeyChanged = e.Changed;
            outcome->Expected = e.Expected;
            outcome->Msg = e.Message();
        } catch (const EKelmarError &e) {
            outcome->Msg = e.Message();
        } catch (const std::exception &e) {
            outcome->Msg = QString::fromUtf8(e.what());
        } catch (...) {
            outcome->Msg = u"Unbekannter Fehler."_s;
        }
        // A failure after the cancel is its consequence (an action of many parts tells its own).
        if (!PartsTellCancel && cancel && cancel->IsCancelled()) {
            outcome->Cancelled = true;
            outcome->Msg.clear();
            outcome->HostKeyErr = false;
        }
        // The window is alive here: it refuses to close and waits in its destructor while
        // this gate is open. Closures queued to it run in the order queued.
        QMetaObject::invokeMethod(
            this,
            [this, outcome, cancel, PartsTellCancel] {
                FCancel.reset();
                SetBusy(false);
                const TRunOutcome &o = *outcome;
                // A cancel after the worker's last look still stopped the action's own completion.
                if (o.Cancelled || (!PartsTellCancel && cancel && cancel->IsCancelled())) {
                    Log(u"Abgebrochen - Verbindung beendet, nichts gespeichert."_s);
                    return;
                }
                if (!o.Msg.isEmpty())
                    Log(u"FEHLER: "_s + o.Msg);
                if (o.HostKeyErr && o.KeyChanged) {
                    const QString stored = o.Expected.isEmpty() ? u"(keiner)"_s : o.Expected;
                    const QString reported =
                        o.FP.isEmpty() ? u"(nicht ermittelbar – wird beim nächsten Verbinden angezeigt)"_s : o.FP;
                    const QString question =
                        !o.FP.isEmpty()
                            ? u"Den gemeldeten Schlüssel für diesen Stack übernehmen?"_s
                            : u"Den hinterlegten Schlüssel löschen (beim nächsten Verbinden wird der neue zur "
                              u"Bestätigung angezeigt)?"_s;
                    const QString text =
                        o.Msg + u"\r\n\r\n"_s + u"Hinterlegt: "_s + stored + u"\r\n"_s + u"Gemeldet:   "_s + reported
                        + u"\r\n\r\n"_s
                        + u"Mögliche Ursachen: andere Switch-IP eingetragen, Switch getauscht oder neuer Active "
                          u"Controller, "_s
                        + u"SSH-Schlüssel auf dem Switch neu erzeugt (z.B. nach Firmware-Update) – oder ein Angriff "_s
                        + u"(fremdes Gerät gibt sich als Switch aus)."_s + u"\r\n\r\n"_s
                        + u"Bitte den Fingerprint am Switch prüfen (Konsole: \"show ip ssh\" bzw. Fingerprint im "
                          u"Webinterface). "_s
                        + question;
                    if (FUser.Confirm(text, true)) {
                        if (FStack) {
                            if (o.FP.isEmpty())
                                TStackRoundTrip::ForgetHostKey(*FStack);
                            else
                                TStackRoundTrip::KeepHostKey(*FStack, edHost->text(), o.FP);
                            SaveSiteNow();
                        }
                        Log((o.FP.isEmpty() ? u"Hostkey gelöscht"_s : u"Neuer Hostkey übernommen"_s)
                            + u" - Aktion bitte erneut ausführen."_s);
                    }
                } else if (o.HostKeyErr && !o.FP.isEmpty()) {
                    const QString text = o.Msg + u"\r\n\r\n"_s + u"Fingerprint: "_s + o.FP + u"\r\n\r\n"_s
                        + u"Bitte mit dem Fingerprint des Switches vergleichen (show ip ssh / Konsole). "_s
                        + u"Diesem Schlüssel vertrauen?"_s;
                    if (FUser.Confirm(text, true)) {
                        if (FStack) {
                            TStackRoundTrip::KeepHostKey(*FStack, edHost->text(), o.FP);
                            // The first key of this address completes a binding made before it was known.
                            RoundTrip().CompleteBinding(*FStack, edHost->text());
                            SaveSettings();
                            SaveSiteNow();
                        }
                        Log(u"Hostkey übernommen - Aktion bitte erneut ausführen."_s);
                    }
                } else if (!o.BackupFile.isEmpty()) {
                    if (FUser.Confirm(o.Msg + u"\r\n\r\nBackup anzeigen?"_s, true))
                        ShowBackupFile(o.BackupFile);
                } else if (!o.Msg.isEmpty()) {
                    FUser.ShowError(o.Msg);
                }
            },
            Qt::QueuedConnection);
        {
            std::lock_guard<std::mutex> lock(gate->Lock);
            gate->Running = false;
        }
        gate->Done.notify_all();
    });
}

// Blocks the calling thread without running its event loop, so queued closures do not run
// meanwhile. A worker that waited for the window's thread would therefore deadlock with it.
// Returns at once if no action was ever started.
void TFormMain::WaitForWorker()
{
    const std::shared_ptr<TWorkerGate> gate = FWorkerGate;
    if (!gate)
        return;
    std::unique_lock<std::mutex> lock(gate->Lock);
    gate->Done.wait(lock, [&gate] { return !gate->Running; });
}

// Lines are queued like the completion, so what Proc logs appears before the completion's own
// lines.
TLogProc TFormMain::WorkerLog()
{
    return [this](const QString &Line) {
        QMetaObject::invokeMethod(this, [this, Line] { AppendLog(Line); }, Qt::QueuedConnection);
    };
}

TSshParams TFormMain::SshParamsOf(const TSiteStack &Stack)
{
    const bool shown = &Stack == FStack; // the window's fields hold what the user typed
    const TStackRoundTrip trip = RoundTrip();
    const QString host = shown ? edHost->text() : Stack.Host;
    TSshParams p = trip.SshParamsOf(Stack, host, trip.LoginOf(Stack, host));
    p.SettleMs = FLoginSettleMs;
    return p;
}

TSshParams TFormMain::CurrentSshParams()
{
    RequireStack();
    if (TStackRoundTrip::HostProblem(edHost->text()).isEmpty())
        ConfirmSecretBinding();
    TSshParams p = SshParamsOf(*FStack);
    if (p.Host.isEmpty())
        throw EConfigError(u"Bitte die IP des Stacks (Active Controller) eingeben."_s);
    if (const QString problem = TStackRoundTrip::HostProblem(p.Host); !problem.isEmpty())
        throw EConfigError(problem);
    if (const QString note = TStackRoundTrip::BindHostKey(*FStack, p.Host); !note.isEmpty())
        Log(note);
    if (p.User.isEmpty())
        throw EConfigError(p.SiteLogin ? u"Für den Login des Standorts ist kein Benutzer eingetragen (\"Standort "
                                         u"bearbeiten ...\")."_s
                                       : u"Bitte den Benutzer eingeben."_s);
    if (p.Password.isEmpty() && p.KeyFile.isEmpty() && !p.UseAgent)
        throw EConfigError(u"Bitte das Passwort eingeben."_s);
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem(enable ? p.EnablePassword : p.Password, enable); !problem.isEmpty())
            throw EConfigError(problem);
    p.Cancel = NewCancelToken();
    return p;
}

void TFormMain::SaveBeforeConnecting()
{
    SaveSettings();
    SaveSiteNow();
}

void TFormMain::closeEvent(QCloseEvent *Event)
{
    if (FBusy) {
        // Closures of the running action are queued to this window; it must outlive them.
        FUser.ShowMessage(BusyMessage + u" Das Programm kann erst danach beendet werden."_s);
        Event->ignore();
        return;
    }
    if (!ConfirmSiteSaved(u"beenden"_s)) {
        Event->ignore();
        return;
    }
    QMainWindow::closeEvent(Event);
}

} // namespace Kelmar
