// Private key files for plink's "-i": a PuTTY key (.ppk) is used as it is; an OpenSSH key
// is converted once with puttygen into the user's key folder and the copy is used from then
// on. A key protected by a passphrase is refused: the program never types a passphrase,
// such a key belongs in the SSH agent.
#pragma once

#include <QString>

namespace Kelmar {

// "~/..." with the user's home folder; every other path as it is.
QString ExpandKeyPath(const QString &Path);

// Whether the file starts like a PuTTY private key file.
bool IsPuttyKeyFile(const QString &Path);

// What keeps the key file from being used, as a German message; empty when nothing is seen
// without converting it: the file exists, and a PuTTY key carries no passphrase.
QString KeyFileProblem(const QString &Path);

// puttygen beside plink, else the one on PATH; empty when there is none.
QString PuttygenPath(const QString &PlinkPath);

// The file to hand to plink for the key file KeyFile ("~/" allowed): a PuTTY key itself, an
// OpenSSH key its converted copy in CacheDir (made when missing or older than the key).
// Raises ESshError with a German message when the file is missing, passphrase-protected,
// no private key, or needs puttygen that is not installed.
QString PlinkKeyFile(const QString &KeyFile, const QString &CacheDir, const QString &Puttygen);

} // namespace Kelmar
