// What a stored password is for: the address, SSH port and host key fingerprint a stack had
// when its password (and enable password) was stored. The site file is shared and anyone
// who can write it can point a stack elsewhere; a stored secret is only handed out while the
// stack still names what it was stored for. A site's login serves many stacks, so a binding
// belongs to a pair: the login's holder (stack or site id) and the stack it reaches.
#pragma once

#include <QString>
#include <optional>

namespace Kelmar {

struct TSecretBinding {
    QString Host;    // as the site file names it (trimmed, compared without case)
    int Port = 22;   // SSH port
    QString HostKey; // fingerprint "SHA256:..."; empty = none stored yet

    bool SameAs(const TSecretBinding &Other) const;
    // "Adresse 10.0.0.1, SSH-Port 22, Hostkey SHA256:…"
    QString Text() const;

    // The stored form (one line, fields that cannot hold a line break), and back; nullopt for
    // a text that is no binding.
    QString ToStored() const;
    static std::optional<TSecretBinding> FromStored(const QString &Text);
};

enum class TBindingState {
    NoSecret, // nothing held or stored: nothing to guard
    Bound,    // stored for exactly what the stack names now
    Changed,  // stored for another address, port or host key
    Unbound,  // stored before secrets were bound, or for no pair of this holder and stack
};

struct TBindingCheck {
    TBindingState State = TBindingState::NoSecret;
    std::optional<TSecretBinding> Stored;
    TSecretBinding Current;

    // Whether the held or stored secret may be sent to the stack as it is named now.
    bool MayUse() const { return State == TBindingState::Bound || State == TBindingState::NoSecret; }
    // Only the fields that differ: "von Adresse 10.0.0.1 auf Adresse 10.0.0.9"; for an
    // unbound secret "von (nicht gebunden) auf Adresse …, SSH-Port …, Hostkey …"; empty when usable.
    QString Changes() const;
};

// The check of a secret (HasSecret) bound as Stored against the stack's values now.
TBindingCheck CheckBinding(bool HasSecret, const std::optional<TSecretBinding> &Stored,
                           const TSecretBinding &Current);

// The window's question for a check that does not allow the secret; "Ja" re-binds it:
// "Die Verbindungsdaten des Stacks "…" wurden geändert (von … auf …). Gespeichertes Passwort
// trotzdem verwenden?"
QString BindingQuestion(const QString &StackName, const TBindingCheck &Check);
// Why the command line sends nothing for the stack, with how to store the password anew.
QString BindingRefusal(const QString &StackName, const TBindingCheck &Check);

} // namespace Kelmar
