// Protected secrets: sealing under the per-user key file, the "dpapi:" + Base64 form,
// and everything that must read as an empty text.
#include "core/errors.h"
#include "core/atomicfile.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32 // Windows protects with DPAPI, without libsodium
#include <sodium.h>
#endif
#include <sys/stat.h>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Checks sealed secrets at two levels: ProtectBytes and UnprotectBytes on raw blobs, and
// WriteSecret and ReadSecret on the "secrets" section of a TIniFile. Sealing creates the key file
// on first use, and a blob opens again just with that key and the same associated data. The INI
// level takes the key file from the folder of its settings file, so each temporary folder acts as
// an account of its own. The two directions fail differently: opening reports false or an empty
// text, while sealing raises EFileError. WriteFileAtomically is tested too, for its create-only
// and owner-only options.
QByteArray FileBytes(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[maybe_unused]] mode_t FileMode(const QString &FileName) // POSIX mode bits (unused on Windows)
{
    struct stat st {};
    return ::stat(QFile::encodeName(FileName).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

// A settings file in the folder with one secret written by WriteSecret and saved.
QString SettingsWithSecret(const QString &Folder, const QString &Key, const QString &Value)
{
    const QString name = QDir(Folder).filePath(u"settings.ini"_s);
    TIniFile ini(name);
    // Has to come before Save: sealing creates the key file together with its folder, and Save
    // does not create a missing folder. settingsOfAnotherAccount relies on this for "mine".
    WriteSecret(ini, Key, Value);
    ini.Save();
    return name;
}

// Restores the process's umask when the test ends.
struct TUmask {
    mode_t Old;
    // umask sets the new mask and returns the previous one in the same call. The mask belongs to
    // the whole process, so without the destructor it would leak into later tests, also when a
    // failed check leaves the slot early.
    explicit TUmask(mode_t Mask) : Old(::umask(Mask)) {}
    ~TUmask() { ::umask(Old); }
};
} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void protectRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("geheim");
        QTest::newRow("utf-8") << u"Pässwört€ 🔑"_s.toUtf8();
        QTest::newRow("binary with NUL") << QByteArray("\x00\x01\xFF\x00", 4);
        QTest::newRow("long") << QByteArray(5000, 'x');
    }
    void protectRoundTrip()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        const QString key = dir.filePath(u"settings.key"_s);
        const QByteArray blob = ProtectBytes(data, key);
        QVERIFY(!blob.contains(data) || data.isEmpty());
        QByteArray opened = "stale";
        QVERIFY(UnprotectBytes(blob, opened, key));
        QCOMPARE(opened, data);
    }

#ifndef _WIN32 // the key file exists only where there is no DPAPI
    // The key file appears on first use: 32 random bytes, mode 0600 whatever the umask,
    // written through a temporary file that does not stay behind.
    void keyFileCreatedPrivate()
    {
        TUmask open(0);
        QTemporaryDir dir;
        const QString key = dir.filePath(u"sub/settings.key"_s);
        ProtectBytes("x", key);
        QCOMPARE(FileBytes(key).size(), 32);
        QCOMPARE(FileMode(key), mode_t(0600));
        QCOMPARE(QDir(dir.filePath(u"sub"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.key"_s});
    }
#endif

    // A key file, once there, is never replaced: secrets sealed earlier stay readable.
    void keyFileKept()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(u"settings.key"_s);
        const QByteArray first = ProtectBytes("eins", key);
        const QByteArray keyBytes = FileBytes(key);
        // Same text and same key as before, so a difference between the two blobs can come from
        // the nonce alone.
        const QByteArray second = ProtectBytes("eins", key);
        QCOMPARE(FileBytes(key), keyBytes);
        QVERIFY(first != second); // a fresh nonce every time
        QByteArray a, b;
        QVERIFY(UnprotectBytes(first, a, key));
        QVERIFY(UnprotectBytes(second, b, key));
        QCOMPARE(a, QByteArray("eins"));
        QCOMPARE(b, QByteArray("eins"));
    }

    void atomicCreateOnly_data()
    {
        QTest::addColumn<bool>("createOnly");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("create only keeps existing") << true << false << QByteArray("old");
        QTest::newRow("replace") << false << true << QByteArray("new");
    }
    void atomicCreateOnly()
    {
        QFETCH(bool, createOnly);
        QFETCH(bool, written);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString name = dir.filePath(u"f"_s);
        QVERIFY(WriteFileAtomically(name, "old", {.OwnerOnly = true, .CreateOnly = true}));
        QCOMPARE(WriteFileAtomically(name, "new", {.OwnerOnly = true, .CreateOnly = createOnly}), written);
        QCOMPARE(FileBytes(name), content);
#ifndef Q_OS_WIN // Windows: the rights of the folder
        QCOMPARE(FileMode(name), mode_t(0600));
#endif
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"f"_s});
    }

#ifndef _WIN32 // DPAPI binds to the Windows account, not to a file
    // Another account has another key file: its blobs do not open.
    void anotherKeyFile()
    {
        QTemporaryDir dir;
        const QString mine = dir.filePath(u"a/settings.key"_s);
        const QString theirs = dir.filePath(u"b/settings.key"_s);
        const QByteArray blob = ProtectBytes("geheim", mine);
        ProtectBytes("anything", theirs);
        QByteArray data = "unchanged";
        QVERIFY(!UnprotectBytes(blob, data, theirs));
        QCOMPARE(data, QByteArray("unchanged"));
    }
#endif

    void damagedBlob_data()
    {
        QTest::addColumn<int>("flipAt"); // -1: no flip
        QTest::addColumn<int>("cutTo");  // -1: no cut
        QTest::addColumn<QByteArray>("append");
        QTest::newRow("nonce") << 3 << -1 << QByteArray();
        QTest::newRow("cipher text") << 26 << -1 << QByteArray();
        QTest::newRow("tag") << -2 << -1 << QByteArray(); // last byte
        QTest::newRow("cut by one") << -1 << -2 << QByteArray();
        QTest::newRow("nonce only") << -1 << 24 << QByteArray();
        QTest::newRow("empty") << -1 << 0 << QByteArray();
        QTest::newRow("extra byte") << -1 << -1 << QByteArray("!");
    }
    void damagedBlob()
    {
        QFETCH(int, flipAt);
        QFETCH(int, cutTo);
        QFETCH(QByteArray, append);
        QTemporaryDir dir;
        const QString key = dir.filePath(u"settings.key"_s);
        QByteArray blob = ProtectBytes("geheim", key);
        if (flipAt == -2)
            flipAt = int(blob.size()) - 1;
        if (flipAt >= 0)
            blob[flipAt] = char(blob[flipAt] ^ 0x01);
        if (cutTo == -2)
            cutTo = int(blob.size()) - 1;
        if (cutTo >= 0)
            blob.truncate(cutTo);
        blob += append;
        QByteArray data;
        QVERIFY(!UnprotectBytes(blob, data, key));
    }

#ifndef _WIN32
    // The fixed 16-byte entropy is bound to every blob as associated data and must never change.
    void entropyIsBound()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(u"settings.key"_s);
        const QByteArray blob = ProtectBytes("geheim", keyFile);
        const QByteArray key = FileBytes(keyFile);
        const auto open = [&](const QByteArray &ad) {
            QByteArray plain(blob.size(), '\0');
            unsigned long long length = 0;
            const auto *b = reinterpret_cast<const unsigned char *>(blob.constData());
            const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char *>(plain.data()), &length, nullptr, b + 24,
                (unsigned long long)(blob.size() - 24), reinterpret_cast<const unsigned char *>(ad.constData()),
                (unsigned long long)ad.size(), b, reinterpret_cast<const unsigned char *>(key.constData()));
            return rc == 0 ? plain.left(qsizetype(length)) : QByteArray("<fails>");
        };
        QCOMPARE(open("Kelmar#Secret@16"), QByteArray("geheim"));
        QCOMPARE(open("Kelmar#Secret@17"), QByteArray("<fails>"));
        QCOMPARE(open(""), QByteArray("<fails>"));
    }
#endif

#ifndef _WIN32 // the key file exists only where there is no DPAPI
    void missingOrDamagedKeyFile_data()
    {
        QTest::addColumn<QByteArray>("keyBytes"); // "<none>": no key file
        QTest::newRow("missing") << QByteArray("<none>");
        QTest::newRow("short") << QByteArray(31, 'k');
        QTest::newRow("long") << QByteArray(33, 'k');
        QTest::newRow("empty") << QByteArray();
    }
    // Opening never creates or repairs a key file; sealing with a damaged one raises.
    void missingOrDamagedKeyFile()
    {
        QFETCH(QByteArray, keyBytes);
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good/settings.key"_s);
        const QByteArray blob = ProtectBytes("geheim", good);
        const QString bad = dir.filePath(u"settings.key"_s);
        if (keyBytes != "<none>")
            QVERIFY(WriteFileAtomically(bad, keyBytes, {.OwnerOnly = true}));
        QByteArray data;
        QVERIFY(!UnprotectBytes(blob, data, bad));
        if (keyBytes == "<none>") {
            QVERIFY(!QFileInfo::exists(bad));
        } else {
            QVERIFY_THROWS_EXCEPTION(EFileError, ProtectBytes("x", bad));
            QCOMPARE(FileBytes(bad), keyBytes);
        }
    }
#endif

    void secretRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << u"geheim"_s;
        QTest::newRow("umlauts and symbols") << u"Größe=1;[x] \\ \"€\""_s;
        QTest::newRow("long") << QString(300, u'p');
    }
    // Stored as "dpapi:" + standard Base64 on one line, beside the key file of its folder.
    void secretRoundTrip()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString name = SettingsWithSecret(dir.path(), u"pw_1"_s, password);
#ifndef Q_OS_WIN
        QVERIFY(QFileInfo::exists(dir.filePath(u"settings.key"_s)));
#endif
        const TIniFile ini(name);
        static const QRegularExpression form(u"^dpapi:[A-Za-z0-9+/]+={0,2}$"_s);
        const QString stored = ini.ReadString(u"secrets"_s, u"pw_1"_s);
        QVERIFY2(form.match(stored).hasMatch(), qPrintable(stored));
        QVERIFY(!FileBytes(name).contains(password.toUtf8()));
        QCOMPARE(ReadSecret(ini, u"pw_1"_s), password);
    }

    void emptyValueDeletesKey()
    {
        QTemporaryDir dir;
        const QString name = SettingsWithSecret(dir.path(), u"pw_1"_s, u"geheim"_s);
        TIniFile ini(name);
        WriteSecret(ini, u"en_2"_s, u"zwei"_s);
        WriteSecret(ini, u"pw_1"_s, QString());
        WriteSecret(ini, u"pw_3"_s, QString());
        QCOMPARE(ini.ReadSection(u"secrets"_s), QStringList{u"en_2"_s});
    }

#ifndef _WIN32 // DPAPI seals without a file
    // An INI without a file has no key file beside it: nothing is sealed, nothing lands in the
    // current folder.
    void iniWithoutFile()
    {
        TIniFile ini = TIniFile::FromText(u"[secrets]\npw_1=dpapi:AAAA\n"_s);
        QVERIFY_THROWS_EXCEPTION(EFileError, WriteSecret(ini, u"pw_2"_s, u"x"_s));
        QVERIFY(!ini.ValueExists(u"secrets"_s, u"pw_2"_s));
        QCOMPARE(ReadSecret(ini, u"pw_1"_s), QString());
        QVERIFY(!QFileInfo::exists(u"settings.key"_s));
    }
#endif

    void unreadableSecrets_data()
    {
        QTest::addColumn<QString>("stored"); // "<valid>" is replaced by a valid sealed text
        QTest::newRow("missing key") << u"<missing>"_s;
        QTest::newRow("no prefix") << u"Z2VoZWlt"_s;
        QTest::newRow("password in the clear") << u"geheim"_s;
        QTest::newRow("prefix in capitals") << u"DPAPI:<valid>"_s;
        QTest::newRow("prefix only") << u"dpapi:"_s;
        QTest::newRow("bad Base64 characters") << u"dpapi:!!!!"_s;
        QTest::newRow("Base64 with a blank") << u"dpapi:AAAA AAAA"_s;
        QTest::newRow("non-Latin letters") << u"dpapi:ÄÄÄÄ"_s;
        QTest::newRow("Base64 of a short blob") << u"dpapi:Z2VoZWlt"_s;
        QTest::newRow("Base64 of random bytes") << (u"dpapi:"_s + QString::fromLatin1(QByteArray(64, '\x5A').toBase64()));
        QTest::newRow("valid blob with a character cut") << u"<valid-cut>"_s;
    }
    void unreadableSecrets()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString name = SettingsWithSecret(dir.path(), u"pw_valid"_s, u"geheim"_s);
        TIniFile ini(name);
        const QString valid = ini.ReadString(u"secrets"_s, u"pw_valid"_s);
        QVERIFY(valid.startsWith(u"dpapi:"_s));
        if (stored == u"<valid-cut>"_s)
            stored = valid.left(valid.size() - 4);
        stored.replace(u"<valid>"_s, valid.mid(6));
        if (stored != u"<missing>"_s)
            ini.WriteString(u"secrets"_s, u"pw_x"_s, stored);
        QCOMPARE(ReadSecret(ini, u"pw_x"_s), QString());
        QCOMPARE(ReadSecret(ini, u"pw_valid"_s), u"geheim"_s);
    }

#ifndef _WIN32 // DPAPI binds to the Windows account, which a test cannot switch
    // The settings file of one account copied to another: its secrets read as empty, both
    // where no key file exists yet and where the other account has its own.
    void settingsOfAnotherAccount()
    {
        QTemporaryDir dir;
        const QString mine = SettingsWithSecret(dir.filePath(u"mine"_s), u"pw_1"_s, u"geheim"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"theirs"_s)));
        const QString theirs = dir.filePath(u"theirs/settings.ini"_s);
        QVERIFY(QFile::copy(mine, theirs));
        QCOMPARE(ReadSecret(TIniFile(theirs), u"pw_1"_s), QString());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"theirs/settings.key"_s)));

        TIniFile other(theirs);
        WriteSecret(other, u"pw_2"_s, u"deren"_s); // creates their own key
        QCOMPARE(ReadSecret(other, u"pw_1"_s), QString());
        QCOMPARE(ReadSecret(other, u"pw_2"_s), u"deren"_s);
        QCOMPARE(ReadSecret(TIniFile(mine), u"pw_1"_s), u"geheim"_s);
    }
#endif
};

TALMERO_TEST(TestSecrets)
#include "tst_secrets.moc"
