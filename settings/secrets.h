// Protected passwords in the settings file. A secret is stored as "dpapi:" + Base64 of
// a blob only this user account can open: on Windows the system's data protection,
// elsewhere an XChaCha20-Poly1305 seal under a random key kept in the user's own key
// file beside the settings file (mode 0600, created on first use).
#pragma once

#include <QByteArray>
#include <QString>

namespace Kelmar {

class TIniFile;

inline const QString SecretsSection = QStringLiteral("secrets");
inline const QString SecretPrefix = QStringLiteral("dpapi:");

// Shown by the settings dialog beside the option to store passwords.
QString SecretProtectionDescription();

// The key file that protects the secrets of a settings file: "settings.key" in its folder
// (empty for an INI without a file name, whose secrets can then be neither written nor read).
QString SecretKeyFileName(const QString &SettingsFileName);

// Seals the data; creates the key file when it does not exist yet. Raises EFileError when
// the key file cannot be created or read, or is damaged.
QByteArray ProtectBytes(const QByteArray &Data, const QString &KeyFileName);
// Opens a blob sealed by ProtectBytes with the same key file; false for anything else.
bool UnprotectBytes(const QByteArray &Blob, QByteArray &Data, const QString &KeyFileName);

// Stores the value protected under the key in section "secrets"; an empty value deletes the key.
// The key file is the one beside the INI file. Raises EFileError when protection fails.
void WriteSecret(TIniFile &Ini, const QString &Key, const QString &Value);
// The stored value, or an empty text for a missing key, a text without the prefix, bad Base64,
// a damaged blob or one sealed for another account. Never raises.
QString ReadSecret(const TIniFile &Ini, const QString &Key);

} // namespace Kelmar
