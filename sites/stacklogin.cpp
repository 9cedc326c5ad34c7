// The login rule of a stack: own or the site's; key, password or agent.
#include "sites/stacklogin.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

TLoginMethod TStackLogin::Method() const
{
    if (!KeyFile.isEmpty())
        return TLoginMethod::Key;
    if (!Password.isEmpty())
        return TLoginMethod::Password;
    return UseAgent ? TLoginMethod::Agent : TLoginMethod::None;
}

QString TStackLogin::SourceText() const
{
    return Source == TLoginSource::Site ? u"Login des Standorts"_s : u"eigener Login"_s;
}

QString TStackLogin::Details() const
{
    QString method;
    switch (Method()) {
    case TLoginMethod::Key:
        method = u"Schlüssel "_s + KeyFile;
        break;
    case TLoginMethod::Password:
        method = u"Passwort"_s;
        break;
    case TLoginMethod::Agent:
        method = u"SSH-Agent"_s;
        break;
    case TLoginMethod::None:
        method = u"kein Passwort"_s;
        break;
    }
    const QString user = User.isEmpty() ? u"kein Benutzer"_s : u"Benutzer „%1“"_s.arg(User);
    return u"%1, %2"_s.arg(user, method);
}

QString TStackLogin::Description() const
{
    return u"%1 (%2)"_s.arg(SourceText(), Details());
}

TLoginSource LoginSourceOf(const TSiteStack &Stack)
{
    return Stack.SiteLogin ? TLoginSource::Site : TLoginSource::Own;
}

TStackLogin ResolveStackLogin(const TSite &Site, const TSiteStack &Stack, const TLoginSecretsLookup &Secrets,
                              bool UseAgent)
{
    TStackLogin login;
    login.Source = LoginSourceOf(Stack);
    const bool site = login.Source == TLoginSource::Site;
    login.HolderId = site ? Site.Id : Stack.Id;
    login.User = (site ? Site.User : Stack.User).trimmed();
    // The site login's key file is the user's own; what a site file names is never used here.
    login.KeyFile = site ? QString() : Stack.KeyFile.trimmed();
    login.UseAgent = UseAgent;
    if (Secrets) {
        const TLoginSecrets secrets = Secrets(login.HolderId);
        login.Password = secrets.Password;
        login.EnablePassword = secrets.EnablePassword;
        if (site)
            login.KeyFile = secrets.KeyFile.trimmed();
    }
    return login;
}

QString LoginGap(const TStackLogin &Login)
{
    const bool site = Login.Source == TLoginSource::Site;
    if (const QString relative = RelativeKeyFileProblem(Login.KeyFile); !relative.isEmpty())
        return relative;
    if (Login.User.isEmpty())
        return site ? u"kein Benutzer für den Login des Standorts eingetragen – unter \"Standort bearbeiten ...\" "
                      u"eintragen"_s
                    : u"kein Benutzer eingetragen"_s;
    if (Login.Method() == TLoginMethod::None)
        return site ? u"kein Passwort für den Login des Standorts gespeichert – unter \"Standort bearbeiten ...\" "
                      u"eingeben"_s
                    : u"kein Passwort gespeichert – den Stack einmal auswählen und das Passwort eingeben"_s;
    return {};
}

} // namespace Kelmar
