// Which login reaches a stack: its own (user, key file and the passwords kept under the
// stack's id) or its site's (user from the site; passwords and key file kept per user under
// the site's id), and how it logs in: with an SSH key, a password or the user's SSH agent.
// What is personal is looked up through the caller, who keeps it per user; the site file
// holds no password and no key file of the site's login.
#pragma once

#include "core/keyfilepath.h"
#include "sites/sitemodel.h"

#include <QString>
#include <functional>

namespace Kelmar {

enum class TLoginSource { Own, Site };
enum class TLoginMethod { Key, Password, Agent, None };

// What is kept per user for one login holder (a stack's or a site's id).
struct TLoginSecrets {
    QString Password;
    QString EnablePassword;
    QString KeyFile; // the site login's key file (only asked for a site's id); empty = none
};
using TLoginSecretsLookup = std::function<TLoginSecrets(const QString &HolderId)>;

struct TStackLogin {
    TLoginSource Source = TLoginSource::Own;
    QString HolderId; // the stack's or the site's id: where its passwords are kept
    QString User;
    QString Password;       // with a key only for prompts inside the session and "enable"
    QString EnablePassword; // empty: "enable" is answered with Password
    QString KeyFile;        // a path as entered ("~/" allowed); empty = no key
    bool UseAgent = false;  // the user's setting "SSH-Agent verwenden"

    // A key before a password; the agent only when it is allowed and nothing else is given.
    TLoginMethod Method() const;
    // "Login des Standorts" or "eigener Login".
    QString SourceText() const;
    // User and method, e.g. "Benutzer „admin“, Schlüssel ~/.ssh/switche.ppk" or "…, Passwort".
    QString Details() const;
    // The login as the window names it, e.g. "Login des Standorts (Benutzer „admin“, Passwort)".
    QString Description() const;
};

// The stack's own login or, when it is set to use it, the site's.
TLoginSource LoginSourceOf(const TSiteStack &Stack);

// The login that applies to Stack of Site; Secrets gives the passwords of the login's holder.
TStackLogin ResolveStackLogin(const TSite &Site, const TSiteStack &Stack, const TLoginSecretsLookup &Secrets,
                              bool UseAgent);

// Why the login cannot be used as a German reason for readiness lists ("kein Benutzer ...",
// "kein Passwort ...", a relative key file path); empty when it can.
QString LoginGap(const TStackLogin &Login);

} // namespace Kelmar
