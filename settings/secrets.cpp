// Protected passwords in the settings file.
#include "settings/secrets.h"

#include "core/errors.h"
#include "core/atomicfile.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincrypt.h>
#else
#include <sodium.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
// Bound to every blob: it must never change, or stored secrets can no longer be opened.
constexpr char Entropy[16] = {'K', 'e', 'l', 'm', 'a', 'r', '#', 'S', 'e', 'c', 'r', 'e', 't', '@', '1', '6'};
} // namespace

QString SecretProtectionDescription()
{
#ifdef Q_OS_WIN
    return u"verschlüsselt in der Einstellungsdatei (Windows-DPAPI, nur für Ihr Benutzerkonto lesbar)"_s;
#else
    // Here the secrets are as safe as the key file beside the settings file, and the text says so.
    return u"verschlüsselt in der Einstellungsdatei (Schlüssel in der Datei \"settings.key\" daneben, "
           u"die nur Ihr Benutzerkonto lesen kann)"_s;
#endif
}

QString SecretKeyFileName(const QString &SettingsFileName)
{
    if (SettingsFileName.isEmpty())
        return {}; // an INI held only in memory has no key file beside it
    // The key file follows the folder, not the file name: for "/home/u/cfg/settings.ini" it is
    // "/home/u/cfg/settings.key", and INI files in one folder share it.
    return QFileInfo(SettingsFileName).absoluteDir().filePath(u"settings.key"_s);
}

#ifdef Q_OS_WIN

// The key file name is unused here because DPAPI manages the key; the parameter keeps the
// signature equal, so WriteSecret serves both platforms.
QByteArray ProtectBytes(const QByteArray &Data, const QString &)
{
    DATA_BLOB in{DWORD(Data.size()), reinterpret_cast<BYTE *>(const_cast<char *>(Data.constData()))};
    DATA_BLOB entropy{DWORD(sizeof Entropy), reinterpret_cast<BYTE *>(const_cast<char *>(Entropy))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"KelmarConfig", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw EFileError(u"Das Passwort kann nicht geschützt werden (Fehler %1)."_s.arg(GetLastError()));
    // QByteArray copies the bytes, so the buffer that Windows allocated can be released right
    // after.
    QByteArray blob(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return blob;
}

bool UnprotectBytes(const QByteArray &Blob, QByteArray &Data, const QString &)
{
    DATA_BLOB in{DWORD(Blob.size()), reinterpret_cast<BYTE *>(const_cast<char *>(Blob.constData()))};
    DATA_BLOB entropy{DWORD(sizeof Entropy), reinterpret_cast<BYTE *>(const_cast<char *>(Entropy))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    Data = QByteArray(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    // The buffer holds the password in plain text and must be wiped before it is released.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

#else

namespace {
constexpr qsizetype KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

void InitSodium()
{
    // Runs once per process. sodium_init returns 1 when the library is already initialised, so
    // only a negative result is a failure; it is remembered, and each later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EFileError(u"Die Verschlüsselungsbibliothek kann nicht gestartet werden."_s);
}

// Wipes the key from memory when it goes out of scope.
struct TKey {
    QByteArray Bytes;
    ~TKey()
    {
        // Bytes must not be shared with another QByteArray: data() would then detach, and only the
        // new copy would be wiped.
        if (!Bytes.isEmpty())
            sodium_memzero(Bytes.data(), size_t(Bytes.size()));
    }
};

// The key of the file, or nothing when the file is missing, unreadable or not a key.
bool ReadKey(const QString &KeyFileName, TKey &Key)
{
    if (KeyFileName.isEmpty())
        return false;
    QFile file(KeyFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than a key has, so an overlong file is noticed: with a 32-byte key, a
    // longer file yields 33 bytes and is rejected.
    Key.Bytes = file.read(KeyBytes + 1);
    return Key.Bytes.size() == KeyBytes;
}

void CreateKeyFile(const QString &KeyFileName)
{
    if (KeyFileName.isEmpty())
        throw EFileError(u"Für das Passwort gibt es keine Schlüsseldatei."_s);
    if (!QDir().mkpath(QFileInfo(KeyFileName).absolutePath()))
        throw EFileError(u"Der Ordner der Schlüsseldatei \"%1\" kann nicht angelegt werden."_s.arg(KeyFileName));
    TKey fresh;
    fresh.Bytes.resize(KeyBytes);
    randombytes_buf(fresh.Bytes.data(), size_t(KeyBytes));
    // CreateOnly: when another instance made a key meanwhile, that one stays and is used.
    WriteFileAtomically(KeyFileName, fresh.Bytes, {.OwnerOnly = true, .CreateOnly = true});
}
} // namespace

QByteArray ProtectBytes(const QByteArray &Data, const QString &KeyFileName)
{
    InitSodium();
    // A key is created only when the file is missing. An existing but damaged one raises an error
    // below instead of being replaced, since a new key could not open the secrets already stored.
    if (!QFileInfo::exists(KeyFileName))
        CreateKeyFile(KeyFileName);
    TKey key;
    // Read back from disk even after creation, because another instance's key may have won.
    if (!ReadKey(KeyFileName, key))
        throw EFileError(u"Die Schlüsseldatei \"%1\" ist nicht lesbar oder beschädigt."_s.arg(KeyFileName));

    // Layout: nonce, ciphertext, tag. An 8-byte password gives 24 + 8 + 16 = 48 bytes.
    QByteArray blob(NonceBytes + Data.size() + TagBytes, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(blob.data());
    // Each blob needs a fresh nonce, as reusing one with the same key breaks the encryption.
    // Saving the same password again therefore gives a different blob.
    randombytes_buf(nonce, size_t(NonceBytes));
    unsigned long long sealedLength = 0;
    // Entropy goes in as additional data: it is authenticated but not stored in the blob, so
    // decryption must supply the same bytes.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + NonceBytes, &sealedLength, reinterpret_cast<const unsigned char *>(Data.constData()),
        (unsigned long long)Data.size(), reinterpret_cast<const unsigned char *>(Entropy), sizeof Entropy, nullptr,
        nonce, reinterpret_cast<const unsigned char *>(key.Bytes.constData()));
    blob.resize(NonceBytes + qsizetype(sealedLength));
    return blob;
}

bool UnprotectBytes(const QByteArray &Blob, QByteArray &Data, const QString &KeyFileName)
{
    // A library that cannot start is reported as false, like the other failures here, so
    // ReadSecret need not handle an exception from it.
    try {
        InitSodium();
    } catch (const EFileError &) {
        return false;
    }
    // Keeps the size of "plain" below from going negative; a blob of exactly 40 bytes holds an
    // empty text.
    if (Blob.size() < NonceBytes + TagBytes)
        return false;
    TKey key;
    if (!ReadKey(KeyFileName, key))
        return false;
    const auto *nonce = reinterpret_cast<const unsigned char *>(Blob.constData());
    QByteArray plain(Blob.size() - NonceBytes - TagBytes, Qt::Uninitialized);
    unsigned long long plainLength = 0;
    // Fails when the key, nonce, ciphertext, tag or Entropy does not match. Data is assigned only
    // after success, so the caller's value survives a failure.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &plainLength, nullptr, nonce + NonceBytes,
            (unsigned long long)(Blob.size() - NonceBytes), reinterpret_cast<const unsigned char *>(Entropy),
            sizeof Entropy, nonce, reinterpret_cast<const unsigned char *>(key.Bytes.constData()))
        != 0)
        return false;
    plain.resize(qsizetype(plainLength));
    Data = plain;
    return true;
}

#endif

void WriteSecret(TIniFile &Ini, const QString &Key, const QString &Value)
{
    const QString &section = SecretsSection;
    // An empty value means "no password": the entry is removed, and no key file is needed or
    // created.
    if (Value.isEmpty()) {
        Ini.DeleteKey(section, Key);
        return;
    }
    // May create the key file at once, while the entry itself reaches the disk only with
    // Ini.Save(). If this throws, the old entry stays in Ini.
    const QByteArray blob = ProtectBytes(Value.toUtf8(), SecretKeyFileName(Ini.FileName()));
    Ini.WriteString(section, Key, SecretPrefix + QString::fromLatin1(blob.toBase64()));
}

QString ReadSecret(const TIniFile &Ini, const QString &Key)
{
    const QString text = Ini.ReadString(SecretsSection, Key);
    // Text without the prefix, such as a password typed in by hand, is not taken as a secret. The
    // result is empty, as for a missing entry, bad Base64 or a failed decryption, so callers
    // cannot tell these cases apart.
    if (!text.startsWith(SecretPrefix, Qt::CaseSensitive))
        return {};
    const QByteArray base64 = text.mid(SecretPrefix.size()).toLatin1();
    // Strict decoding rejects a damaged entry here instead of skipping the invalid characters.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QByteArray data;
    if (!UnprotectBytes(*decoded, data, SecretKeyFileName(Ini.FileName())))
        return {};
    return QString::fromUtf8(data);
}

} // namespace Kelmar
