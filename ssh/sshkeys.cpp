// Key files for plink: checks of PuTTY and OpenSSH keys and the one-time conversion of an
// OpenSSH key with puttygen.
#include "ssh/sshkeys.h"

#include "core/atomicfile.h"
#include "core/textcodec.h"
#include "ssh/childprocess.h"
#include "ssh/ssherror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>

namespace Kelmar {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr qsizetype HeadBytes = 4096;
constexpr int ConvertTimeoutMs = 30000;
constexpr int ConvertWaitMs = 100;

QByteArray FileHead(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(HeadBytes);
}

QString Shown(const QString &Path) { return QDir::toNativeSeparators(Path); }

QString PassphraseMessage(const QString &Path)
{
    return u"Der SSH-Schlüssel \"%1\" ist mit einer Passphrase geschützt. TALMERO gibt keine Passphrasen ein: "
           u"Bitte den Schlüssel in den SSH-Agenten laden (ssh-add, unter Windows Pageant), in den Einstellungen "
           u"\"SSH-Agent verwenden\" einschalten und das Feld \"Schlüsseldatei\" leer lassen."_s.arg(Shown(Path));
}

QString PublicOnlyMessage(const QString &Path)
{
    return u"Die Datei \"%1\" enthält nur den öffentlichen Schlüssel. Bitte die private Schlüsseldatei angeben "
           u"(ohne \".pub\")."_s.arg(Shown(Path));
}

QString NotAKeyMessage(const QString &Path)
{
    return u"Die Datei \"%1\" ist keine private SSH-Schlüsseldatei (PuTTY .ppk oder OpenSSH)."_s.arg(Shown(Path));
}

// The "Encryption:" header of a PuTTY key is "none" for a key without passphrase.
bool PuttyKeyEncrypted(const QByteArray &Head)
{
    for (const QByteArray &line : Head.split('\n')) {
        if (line.startsWith("Encryption:"))
            return line.mid(11).trimmed() != "none";
    }
    return false;
}

bool LooksLikePublicKey(const QByteArray &Head)
{
    return Head.startsWith("ssh-") || Head.startsWith("ecdsa-sha2-") || Head.startsWith("sk-")
        || Head.startsWith("---- BEGIN SSH2 PUBLIC KEY");
}

// Runs puttygen and returns its joined output; the passphrase it may ask for comes from an
// empty channel, so an encrypted key fails at once instead of waiting for an answer.
QString RunPuttygen(const QString &Puttygen, const QString &Source, const QString &Target)
{
    TChildProcess process;
    const QString noPassphrase = process.AddSecretInput(QByteArray());
    process.Start(Puttygen, {Source, u"-O"_s, u"private"_s, u"-o"_s, Target, u"--old-passphrase"_s, noPassphrase});
    process.CloseInput();
    QByteArray output;
    char buffer[4096];
    const auto deadline = Clock::now() + std::chrono::milliseconds(ConvertTimeoutMs);
    while (Clock::now() < deadline) {
        if (!process.WaitForReadable(ConvertWaitMs))
            continue;
        const qsizetype n = process.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, n);
    }
    process.Terminate(); // ended already unless it hung; the destructor reaps it
    return BytesToText(output).trimmed();
}

// The copy's name: one per key path, so a moved or replaced key is converted anew.
QString CachedKeyName(const QString &Path)
{
    const QByteArray hash = QCryptographicHash::hash(Path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(hash.left(24)) + u".ppk"_s;
}

} // namespace

QString ExpandKeyPath(const QString &Path)
{
    if (Path == u"~"_s)
        return QDir::homePath();
    if (Path.startsWith(u"~/"_s) || Path.startsWith(u"~\\"_s))
        return QDir::homePath() + Path.mid(1);
    return Path;
}

bool IsPuttyKeyFile(const QString &Path) { return FileHead(Path).startsWith("PuTTY-User-Key-File-"); }

QString KeyFileProblem(const QString &Path)
{
    const QString path = ExpandKeyPath(Path);
    const QFileInfo info(path);
    if (!info.exists())
        return u"Die SSH-Schlüsseldatei \"%1\" gibt es nicht."_s.arg(Shown(path));
    const QByteArray head = FileHead(path);
    if (!info.isFile() || (head.isEmpty() && info.size() > 0))
        return u"Die SSH-Schlüsseldatei \"%1\" kann nicht gelesen werden."_s.arg(Shown(path));
    if (head.startsWith("PuTTY-User-Key-File-"))
        return PuttyKeyEncrypted(head) ? PassphraseMessage(path) : QString();
    if (LooksLikePublicKey(head))
        return PublicOnlyMessage(path);
    if (head.trimmed().isEmpty())
        return NotAKeyMessage(path);
    return {};
}

QString PuttygenPath(const QString &PlinkPath)
{
#ifdef Q_OS_WIN
    // PuTTYgen on Windows has no command line for conversions.
    Q_UNUSED(PlinkPath);
    return {};
#else
    if (!PlinkPath.isEmpty()) {
        const QString beside = QFileInfo(PlinkPath).dir().filePath(u"puttygen"_s);
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStandardPaths::findExecutable(u"puttygen"_s);
#endif
}

QString PlinkKeyFile(const QString &KeyFile, const QString &CacheDir, const QString &Puttygen)
{
    // Absolute, so that no file name can reach plink or puttygen as an option.
    const QString path = QFileInfo(ExpandKeyPath(KeyFile)).absoluteFilePath();
    if (const QString problem = KeyFileProblem(path); !problem.isEmpty())
        throw ESshError(problem);
    if (IsPuttyKeyFile(path))
        return path;

    if (Puttygen.isEmpty())
        throw ESshError(u"Der SSH-Schlüssel \"%1\" ist kein PuTTY-Schlüssel (.ppk). Zum Umwandeln wird puttygen "
                        u"gebraucht, das nicht installiert ist (unter Linux Paket \"putty-tools\"). Bitte puttygen "
                        u"installieren oder den Schlüssel mit PuTTYgen als .ppk-Datei speichern."_s.arg(Shown(path)));
    if (CacheDir.isEmpty() || !QDir().mkpath(CacheDir))
        throw ESshError(u"Der Ordner für umgewandelte SSH-Schlüssel \"%1\" kann nicht angelegt werden."_s.arg(
            Shown(CacheDir)));
    QFile::setPermissions(CacheDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString target = QDir(CacheDir).filePath(CachedKeyName(path));
    const QFileInfo cached(target);
    if (cached.exists() && cached.lastModified() >= QFileInfo(path).lastModified() && IsPuttyKeyFile(target))
        return target;

    const QString temp = target + u".tmp"_s;
    QFile::remove(temp);
    const QString output = RunPuttygen(Puttygen, path, temp);
    if (!IsPuttyKeyFile(temp)) {
        QFile::remove(temp);
        const QString lower = output.toLower();
        if (lower.contains(u"passphrase"_s) || lower.contains(u"decryption"_s))
            throw ESshError(PassphraseMessage(path));
        if (lower.contains(u"public-key-only"_s))
            throw ESshError(PublicOnlyMessage(path));
        if (lower.contains(u"not a recognised key file format"_s))
            throw ESshError(NotAKeyMessage(path));
        throw ESshError(u"puttygen konnte den SSH-Schlüssel \"%1\" nicht umwandeln: %2"_s.arg(Shown(path), output));
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    try {
        ReplaceFileWith(temp, target);
    } catch (const EReplaceError &) {
        throw ESshError(u"Der umgewandelte SSH-Schlüssel kann nicht in \"%1\" gespeichert werden."_s.arg(Shown(CacheDir)));
    }
    return target;
}

} // namespace Kelmar
