// The switch's own secrets in a stored configuration. The site file is shared and readable by
// everyone with access to the folder, so the configurations it keeps (the last reading and
// the backups) carry each password hash, key and community replaced by a fixed mark. The
// mark stands where the value stood, so the line keeps its shape; the readers take nothing
// from these lines and nothing stored is ever sent to a switch. The unmasked text goes only
// into the user's own backup files.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace Kelmar {

// What stands in place of a secret value in a stored configuration.
inline constexpr QLatin1StringView ConfigSecretMark{"<verborgen>"};

// Config with the value of every line that holds a secret replaced by ConfigSecretMark, as
// FastIron writes them (the encryption digit before the value stays):
//   enable super-user-password|read-only-password|port-config-password [N] VALUE
//   username NAME [...] password [N] VALUE
//   snmp-server community [N] VALUE ro|rw ...,  snmp-server host ADDR [version V] [N] VALUE
//   snmp-server user NAME GROUP v3 [encrypted] auth md5|sha VALUE [priv [encrypted] des|aes VALUE]
//   radius-server|tacacs-server [host ...] key [N] VALUE
//   (ntp) authentication-key [key-id] ID md5|sha1|sha256 [N] VALUE
//   ip ospf authentication-key [N] VALUE,  ip ospf message-digest-key ID md5 [N] VALUE
//   and any other line with a word "password", "secret", "passphrase" or "key-string"
//   followed by [N] VALUE.
// Lines that carry names ("port-name", "vlan", "hostname", "interface", "lag") are never
// masked: their text is the user's. Lines without a secret stay byte for byte; masking a masked text changes nothing.
QString MaskConfigSecrets(const QString &Config);

} // namespace Kelmar
