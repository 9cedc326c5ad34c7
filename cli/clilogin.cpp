// talmero-cli login: stores the password of the login that applies to a stack as the window
// stores a typed one, protected in the user's settings and bound to what the stack names now.
#include "cli/clicontext.h"

#include "core/errors.h"
#include "settings/secretbinding.h"
#include "sites/stacklogin.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace Kelmar {

void CliLogin(TCliContext &C)
{
    C.LoadSite();
    TSiteStack &stack = *C.SelectedStacks(false).first();
    TStackRoundTrip &trip = C.Trip();
    TSettingsFile &settings = C.Settings();
    if (!settings.Settings().SavePasswords)
        throw ECliRefused(u"Passwörter speichern ist in den Einstellungen ausgeschaltet – nichts gespeichert."_s);
    const TStackLogin login = trip.StoredLoginOf(stack);
    if (login.User.isEmpty())
        throw ECliRefused(login.Source == TLoginSource::Site
                              ? u"Für den Login des Standorts ist kein Benutzer eingetragen."_s
                              : u"Für den Stack \"%1\" ist kein Benutzer eingetragen."_s.arg(stack.DisplayName()));
    QString password, enable;
    const QString who = u"%1@%2 (%3, %4)"_s.arg(login.User, stack.Host.trimmed(), stack.DisplayName(), login.SourceText());
    if (!C.GivenPasswords(who, true, password, enable) || password.isEmpty())
        throw ECliUsage(u"Kein Passwort angegeben: am Terminal eingeben oder --password-stdin verwenden."_s);

    settings.SetPassword(login.HolderId, password);
    settings.SetEnablePassword(login.HolderId, enable);
    // The named stack is bound as it is named now: the user gives the password for it. Other
    // stacks of the site's login follow unless they were bound to other values before.
    trip.BindEntered(login.HolderId, &stack);
    if (!settings.SaveSecrets())
        throw ECliRefused(u"Die Einstellungen konnten nicht geschrieben werden: "_s + settings.FileName());

    QJsonArray bound;
    QStringList names;
    for (const auto &other : C.Site().Stacks) {
        if (trip.HolderOf(*other) != login.HolderId || !trip.CheckLogin(*other).MayUse())
            continue;
        bound.append(other->DisplayName());
        names << u"\""_s + other->DisplayName() + u"\""_s;
    }
    const TSecretBinding at = TStackRoundTrip::BindingOf(stack);
    C.Message(u"Passwort gespeichert (%1), gebunden an %2; gilt für %3."_s.arg(login.SourceText(), at.Text(),
                                                                             names.join(u", "_s)));
    C.OutJson(QJsonObject{{u"command"_s, u"login"_s},
                          {u"site"_s, C.Site().Name},
                          {u"stack"_s, stack.DisplayName()},
                          {u"login"_s, login.Source == TLoginSource::Site ? u"site"_s : u"stack"_s},
                          {u"boundStacks"_s, bound},
                          {u"exitCode"_s, C.ExitCode()}});
}

} // namespace Kelmar
