// Cancelling the running switch action: the "Abbrechen" button, the token each action's
// connection carries, and the refusal once an apply has begun to change the switch.
#include "ui/main/formmain.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {
const QString CancelCaption = u"Abbrechen"_s;
const QString CancelHint = u"Bricht die laufende Switch-Aktion ab: die Verbindung wird beendet, nichts gespeichert."_s;
const QString LockedCaption = u"Nicht mehr abbrechbar"_s;
const QString LockedHint = u"Die Konfigurationsbefehle werden gesendet: ein Abbruch jetzt ließe den Switch halb "
                           u"geändert zurück."_s;
} // namespace

std::shared_ptr<TCancelToken> TFormMain::NewCancelToken()
{
    // The lock is reported from the action's thread; the window outlives the action (RunAsync).
    return std::make_shared<TCancelToken>(
        [this] { QMetaObject::invokeMethod(this, [this] { CancelLocked(); }, Qt::QueuedConnection); });
}

void TFormMain::CancelAction()
{
    if (!FBusy || !FCancel)
        return;
    if (FCancel->Cancel()) {
        btnCancel->setEnabled(false);
        Log(u"Abbrechen ..."_s);
    } else {
        CancelLocked();
    }
}

void TFormMain::CancelLocked()
{
    if (!FBusy)
        return;
    btnCancel->setEnabled(false);
    btnCancel->setText(LockedCaption);
    btnCancel->setToolTip(LockedHint);
    Log(u"Hinweis: "_s + LockedHint + u" Abbrechen ist nicht mehr möglich."_s);
}

void TFormMain::ResetCancelButton()
{
    btnCancel->setEnabled(FBusy && FCancel);
    btnCancel->setText(CancelCaption);
    btnCancel->setToolTip(CancelHint);
}

} // namespace Kelmar
