// Logins of the window: the round trip of the open site (its login, SSH parameters and host
// keys, plan/stackroundtrip.h), the login that applies to a stack (its own or its site's) and
// the user and password fields of the connection row, which edit the login that applies.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "settings/secretbinding.h"
#include "ui/main/windowhelpers.h"
#include "ui/userinteraction.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TStackRoundTrip TFormMain::RoundTrip()
{
    static TSite none;
    return TStackRoundTrip(FSite ? *FSite : none, FSettingsFile);
}

TStackLogin TFormMain::LoginOf(const TSiteStack &Stack)
{
    // The shown stack is reached at the address in its field, as typed.
    return RoundTrip().LoginOf(Stack, &Stack == FStack ? edHost->text() : Stack.Host);
}

void TFormMain::ConfirmSecretBinding()
{
    const TStackRoundTrip trip = RoundTrip();
    const QString host = edHost->text();
    const TBindingCheck check = trip.CheckLogin(*FStack, host);
    if (check.MayUse())
        return;
    if (!FUser.Confirm(BindingQuestion(FStack->DisplayName(), check), true))
        throw EConfigError(u"Das gespeicherte Passwort wurde nicht verwendet, weil die Verbindungsdaten des Stacks "
                           u"geändert wurden. Bitte das Passwort neu eingeben."_s);
    trip.BindLogin(*FStack, host);
    SaveSettings();
    Log(u"Gespeichertes Passwort an die Verbindungsdaten gebunden: "_s + check.Current.Text());
    ShowLoginFields();
}

void TFormMain::BindEnteredPassword(const QString &HolderId)
{
    RoundTrip().BindEntered(HolderId, FStack, FStack ? edHost->text() : QString());
}

void TFormMain::ShowLoginFields()
{
    if (!FStack)
        return;
    const TStackLogin login = LoginOf(*FStack);
    TFlagGuard guard(FLoadingStack);
    edUser->setText(login.User);
    edPassword->setText(login.Password);
    for (QLineEdit *field : {edUser, edPassword})
        field->setToolTip(login.Source == TLoginSource::Site
                              ? u"Login des Standorts – gilt für alle Stacks des Standorts, die ihn verwenden"_s
                              : u"eigener Login des Stacks"_s);
}

QString TFormMain::SiteLoginText()
{
    if (!FSite || FSite->User.isEmpty())
        return u"am Standort ist noch kein Login eingetragen (\"Standort bearbeiten ...\")"_s;
    TSiteStack probe;
    probe.SiteLogin = true;
    return RoundTrip().StoredLoginOf(probe).Details();
}

} // namespace Kelmar
