// The binding of a stored secret to a stack's address, SSH port and host key.
#include "settings/secretbinding.h"

#include <QByteArray>
#include <QStringList>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// An empty key gets its own wording, so a key that was added or removed still reads clearly in
// Changes().
QString HostKeyText(const QString &HostKey) { return HostKey.isEmpty() ? u"kein Hostkey"_s : u"Hostkey "_s + HostKey; }

// A field of the stored form: percent-encoded, so that no value can fake a separator.
QString Encode(const QString &Field) { return QString::fromLatin1(Field.toUtf8().toPercentEncoding()); }
QString Decode(const QString &Field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(Field.toLatin1())); }

// First of the four stored fields. FromStored rejects a text with another tag, so changing it
// makes bindings already stored unreadable.
const QString StoredTag = u"b1"_s;

} // namespace

bool TSecretBinding::SameAs(const TSecretBinding &Other) const
{
    // Host names ignore case, but a fingerprint is Base64, where case counts. An empty key equals
    // only another empty key, so a host key stored later makes the binding differ.
    return Host.trimmed().compare(Other.Host.trimmed(), Qt::CaseInsensitive) == 0 && Port == Other.Port
        && HostKey.trimmed() == Other.HostKey.trimmed();
}

QString TSecretBinding::Text() const
{
    return u"Adresse %1, SSH-Port %2, %3"_s.arg(Host.trimmed()).arg(Port).arg(HostKeyText(HostKey.trimmed()));
}

QString TSecretBinding::ToStored() const
{
    return QStringList{StoredTag, Encode(Host.trimmed()), QString::number(Port), Encode(HostKey.trimmed())}.join(u' ');
}

std::optional<TSecretBinding> TSecretBinding::FromStored(const QString &Text)
{
    // Empty parts must be kept: a binding without a host key has an empty fourth field, and
    // skipping it would leave three parts and lose the binding.
    const QStringList parts = Text.split(u' ');
    if (parts.size() != 4 || parts[0] != StoredTag)
        return std::nullopt;
    bool ok = false;
    TSecretBinding b;
    b.Host = Decode(parts[1]);
    b.Port = parts[2].toInt(&ok);
    b.HostKey = Decode(parts[3]);
    // A bad port voids the whole binding instead of falling back to 22.
    if (!ok || b.Port < 1 || b.Port > 65535)
        return std::nullopt;
    return b;
}

QString TBindingCheck::Changes() const
{
    if (MayUse())
        return {};
    // Also guards the dereferences of Stored below.
    if (!Stored)
        return u"von (nicht gebunden) auf %1"_s.arg(Current.Text());
    QStringList from, to;
    // These three comparisons must match SameAs, or a Changed result could name no difference.
    // Port 22 against 2222 alone gives "von SSH-Port 22 auf SSH-Port 2222".
    if (Stored->Host.trimmed().compare(Current.Host.trimmed(), Qt::CaseInsensitive) != 0) {
        from << u"Adresse "_s + Stored->Host.trimmed();
        to << u"Adresse "_s + Current.Host.trimmed();
    }
    if (Stored->Port != Current.Port) {
        from << u"SSH-Port %1"_s.arg(Stored->Port);
        to << u"SSH-Port %1"_s.arg(Current.Port);
    }
    if (Stored->HostKey.trimmed() != Current.HostKey.trimmed()) {
        from << HostKeyText(Stored->HostKey.trimmed());
        to << HostKeyText(Current.HostKey.trimmed());
    }
    return u"von %1 auf %2"_s.arg(from.join(u", "_s), to.join(u", "_s));
}

TBindingCheck CheckBinding(bool HasSecret, const std::optional<TSecretBinding> &Stored, const TSecretBinding &Current)
{
    TBindingCheck check;
    check.Stored = Stored;
    check.Current = Current;
    // Tested first, so a leftover binding without a password never leads to a question.
    if (!HasSecret)
        check.State = TBindingState::NoSecret;
    else if (!Stored)
        check.State = TBindingState::Unbound;
    else
        check.State = Stored->SameAs(Current) ? TBindingState::Bound : TBindingState::Changed;
    return check;
}

QString BindingQuestion(const QString &StackName, const TBindingCheck &Check)
{
    if (Check.State == TBindingState::Unbound)
        return u"Das gespeicherte Passwort des Stacks \"%1\" ist noch an keine Verbindungsdaten gebunden (jetzt: %2). "
               u"Gespeichertes Passwort trotzdem verwenden?"_s.arg(StackName, Check.Current.Text());
    // One arg call fills both places, so a "%2" within the stack name stays as typed.
    return u"Die Verbindungsdaten des Stacks \"%1\" wurden geändert (%2). Gespeichertes Passwort trotzdem verwenden?"_s
        .arg(StackName, Check.Changes());
}

QString BindingRefusal(const QString &StackName, const TBindingCheck &Check)
{
    // Unbound has no old values to compare, so only the present ones are named.
    const QString why = Check.State == TBindingState::Unbound
        ? u"das gespeicherte Passwort ist noch an keine Verbindungsdaten gebunden (jetzt: %1)"_s.arg(Check.Current.Text())
        : u"die Verbindungsdaten wurden geändert (%1)"_s.arg(Check.Changes());
    return u"Stack \"%1\": Gespeichertes Passwort nicht verwendet – %2. Das Passwort neu angeben "
           u"(talmero-cli login --site … --stack … oder --password-stdin)."_s.arg(StackName, why);
}

} // namespace Kelmar
