// Stored passwords bound to a stack's address, SSH port and host key: the edits someone with
// write access to the shared site file could make, each checked on a settings file reopened
// from disk (as the next program run would), the re-binding after "Ja", and what the file
// keeps and drops.
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Kelmar::TBindingState)
Q_DECLARE_METATYPE(Kelmar::TSecretBinding)

namespace {
const QString StackA = u"0d4c6a5e-1111-4a1a-9a1a-aaaaaaaaaaaa"_s;
const QString StackB = u"0d4c6a5e-2222-4b2b-9b2b-bbbbbbbbbbbb"_s;
const QString StackCopy = u"0d4c6a5e-3333-4c3c-9c3c-cccccccccccc"_s;
const QString Site = u"0d4c6a5e-9999-4d9d-9d9d-dddddddddddd"_s;
const QString KeyA = u"SHA256:AAAAaaaa0000AAAAaaaa0000AAAAaaaa0000AAAAaaa"_s;
const QString KeyB = u"SHA256:BBBBbbbb1111BBBBbbbb1111BBBBbbbb1111BBBBbbb"_s;
const TSecretBinding AtA{u"10.0.0.1"_s, 22, KeyA};
const TSecretBinding AtB{u"10.0.0.2"_s, 2222, KeyB};

struct TFixture {
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(u"settings.ini"_s);
    TSettingsFile Open() const { return TSettingsFile(FileName, u"plink"_s, Dir.filePath(u"sites"_s)); }
    QByteArray Bytes() const
    {
        QFile file(FileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Passwords of A (own login), B (own login) and the site's login, each bound where it was
// stored: A and B for themselves, the site's for A and B, which use it too.
void StoreBoundPasswords(const TFixture &F)
{
    TSettingsFile settings = F.Open();
    settings.SetPassword(StackA, u"pw-of-a"_s);
    settings.SetEnablePassword(StackA, u"en-of-a"_s);
    settings.BindSecrets(StackA, StackA, AtA);
    settings.SetPassword(StackB, u"pw-of-b"_s);
    settings.BindSecrets(StackB, StackB, AtB);
    settings.SetPassword(Site, u"pw-of-site"_s);
    settings.BindSecrets(Site, StackA, AtA);
    settings.BindSecrets(Site, StackB, AtB);
    QVERIFY(settings.Save({}));
}

TSecretBinding With(TSecretBinding B, const QString &Host, int Port, const QString &HostKey)
{
    if (!Host.isNull())
        B.Host = Host;
    if (Port > 0)
        B.Port = Port;
    if (!HostKey.isNull())
        B.HostKey = HostKey;
    return B;
}
} // namespace

class TestSecretBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: the holder of the passwords, the stack they would go to, the stack's values
    // as the edited site file names them; what the check says and what it reports as changed.
    void siteFileEdits_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<TSecretBinding>("current");
        QTest::addColumn<TBindingState>("state");
        QTest::addColumn<QString>("changes");

        QTest::newRow("unchanged") << StackA << StackA << AtA << TBindingState::Bound << QString();
        QTest::newRow("address with blanks")
            << StackA << StackA << With(AtA, u" 10.0.0.1 "_s, 0, {}) << TBindingState::Bound << QString();
        QTest::newRow("address") << StackA << StackA << With(AtA, u"10.6.6.6"_s, 0, {}) << TBindingState::Changed
                                 << u"von Adresse 10.0.0.1 auf Adresse 10.6.6.6"_s;
        QTest::newRow("ssh port") << StackA << StackA << With(AtA, {}, 2200, {}) << TBindingState::Changed
                                  << u"von SSH-Port 22 auf SSH-Port 2200"_s;
        QTest::newRow("host key") << StackA << StackA << With(AtA, {}, 0, KeyB) << TBindingState::Changed
                                  << u"von Hostkey %1 auf Hostkey %2"_s.arg(KeyA, KeyB);
        QTest::newRow("host key removed") << StackA << StackA << With(AtA, {}, 0, u""_s) << TBindingState::Changed
                                          << u"von Hostkey %1 auf kein Hostkey"_s.arg(KeyA);
        QTest::newRow("address and port")
            << StackB << StackB << With(AtB, u"evil.example"_s, 22, {}) << TBindingState::Changed
            << u"von Adresse 10.0.0.2, SSH-Port 2222 auf Adresse evil.example, SSH-Port 22"_s;
        // The ids of A and B swapped in the file: each id now names the other's switch.
        QTest::newRow("ids swapped: A") << StackA << StackA << AtB << TBindingState::Changed
                                        << u"von Adresse 10.0.0.1, SSH-Port 22, Hostkey %1 auf Adresse 10.0.0.2, "
                                           u"SSH-Port 2222, Hostkey %2"_s.arg(KeyA, KeyB);
        QTest::newRow("ids swapped: B") << StackB << StackB << AtA << TBindingState::Changed
                                        << u"von Adresse 10.0.0.2, SSH-Port 2222, Hostkey %1 auf Adresse 10.0.0.1, "
                                           u"SSH-Port 22, Hostkey %2"_s.arg(KeyB, KeyA);
        QTest::newRow("ids swapped: site login of A") << Site << StackA << AtB << TBindingState::Changed
                                                      << u"von Adresse 10.0.0.1, SSH-Port 22, Hostkey %1 auf Adresse "
                                                         u"10.0.0.2, SSH-Port 2222, Hostkey %2"_s.arg(KeyA, KeyB);
        // A copy of A with A's id (and its host key) but another address.
        QTest::newRow("copy with same id") << StackA << StackA << With(AtA, u"10.0.0.77"_s, 0, {})
                                           << TBindingState::Changed << u"von Adresse 10.0.0.1 auf Adresse 10.0.0.77"_s;
        // A copy with an id of its own on the site's login: never bound for it.
        QTest::newRow("copy on site login") << Site << StackCopy << With(AtA, u"10.0.0.77"_s, 0, {})
                                            << TBindingState::Unbound
                                            << u"von (nicht gebunden) auf Adresse 10.0.0.77, SSH-Port 22, Hostkey %1"_s
                                                   .arg(KeyA);
        QTest::newRow("copy on site login, same values")
            << Site << StackCopy << AtA << TBindingState::Unbound
            << u"von (nicht gebunden) auf Adresse 10.0.0.1, SSH-Port 22, Hostkey %1"_s.arg(KeyA);
        QTest::newRow("site login unchanged") << Site << StackB << AtB << TBindingState::Bound << QString();
        QTest::newRow("no password stored") << StackCopy << StackCopy << AtA << TBindingState::NoSecret << QString();
    }
    void siteFileEdits()
    {
        QFETCH(QString, holder);
        QFETCH(QString, stack);
        QFETCH(TSecretBinding, current);
        QFETCH(TBindingState, state);
        QFETCH(QString, changes);
        TFixture f;
        StoreBoundPasswords(f);

        TSettingsFile settings = f.Open(); // the next run, from the file
        settings.Load(skDark, 10, 5);
        const TBoundSecrets secrets = settings.BoundSecretsFor(holder, stack, current);
        QCOMPARE(secrets.Check.State, state);
        QCOMPARE(secrets.Check.Changes(), changes);
        if (state == TBindingState::Bound) {
            QVERIFY(!secrets.Password.isEmpty());
        } else {
            // Nothing stored leaves the program for a stack that is not what it was stored for.
            QCOMPARE(secrets.Password, QString());
            QCOMPARE(secrets.EnablePassword, QString());
        }
        if (state != TBindingState::Changed && state != TBindingState::Unbound)
            return;
        const QString question = BindingQuestion(u"Core"_s, secrets.Check);
        QVERIFY2(question.contains(u"Core"_s) && question.endsWith(u"Gespeichertes Passwort trotzdem verwenden?"_s),
                 qPrintable(question));
        if (state == TBindingState::Changed)
            QCOMPARE(question, u"Die Verbindungsdaten des Stacks \"Core\" wurden geändert (%1). Gespeichertes Passwort "
                               u"trotzdem verwenden?"_s.arg(changes));
        QVERIFY(BindingRefusal(u"Core"_s, secrets.Check).contains(u"talmero-cli login"_s));

        // "Ja": bound to what the stack names now, also for the next run; the old values no longer pass.
        settings.BindSecrets(holder, stack, current);
        QVERIFY(settings.BoundSecretsFor(holder, stack, current).Check.MayUse());
        QVERIFY(settings.Save({}));
        TSettingsFile next = f.Open();
        next.Load(skDark, 10, 5);
        const TBoundSecrets after = next.BoundSecretsFor(holder, stack, current);
        QCOMPARE(after.Check.State, TBindingState::Bound);
        QVERIFY(!after.Password.isEmpty());
        if (!AtA.SameAs(current))
            QCOMPARE(next.BoundSecretsFor(holder, stack, AtA).Check.State, TBindingState::Changed);
    }

    // Passwords stored before bindings existed are never sent unasked.
    void storedWithoutBinding()
    {
        TFixture f;
        {
            TIniFile ini(f.FileName);
            WriteSecret(ini, u"pw_"_s + StackA, u"old-password"_s);
            ini.Save();
        }
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 5);
        const TBoundSecrets secrets = settings.BoundSecretsFor(StackA, StackA, AtA);
        QCOMPARE(secrets.Check.State, TBindingState::Unbound);
        QCOMPARE(secrets.Password, QString());
        QVERIFY(BindingQuestion(u"Core"_s, secrets.Check).contains(u"an keine Verbindungsdaten gebunden"_s));
    }

    // A binding someone wrote or altered in the file by hand is no binding.
    void bindingEditedInFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain text") << u"b1 10.0.0.9 22 "_s;
        QTest::newRow("damaged seal") << u"dpapi:AAAA"_s;
    }
    void bindingEditedInFile()
    {
        QFETCH(QString, value);
        TFixture f;
        StoreBoundPasswords(f);
        {
            TIniFile ini(f.FileName);
            const QString key = u"bd_%1_%1"_s.arg(StackA);
            QVERIFY(ini.ValueExists(SecretsSection, key));
            ini.WriteString(SecretsSection, key, value);
            ini.Save();
        }
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 5);
        const TSecretBinding forged{u"10.0.0.9"_s, 22, QString()};
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, forged).Check.State, TBindingState::Unbound);
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, AtA).Check.State, TBindingState::Unbound);
    }

    // Bindings go with the passwords they guard; the file never names an address in the clear.
    void bindingsLeaveWithPasswords()
    {
        TFixture f;
        StoreBoundPasswords(f);
        QVERIFY(!f.Bytes().contains("10.0.0.1"));
        QVERIFY(f.Bytes().contains(u"bd_%1_%2"_s.arg(Site, StackB).toLatin1()));
        {
            TSettingsFile settings = f.Open();
            settings.Load(skDark, 10, 5);
            settings.ForgetStack(StackA);
            settings.SetPassword(Site, QString());
            QVERIFY(settings.Save({}));
        }
        const QByteArray bytes = f.Bytes();
        QVERIFY(!bytes.contains(u"bd_%1"_s.arg(StackA).toLatin1()));
        QVERIFY(!bytes.contains(u"bd_%1"_s.arg(Site).toLatin1()));
        QVERIFY(bytes.contains(u"bd_%1_%1"_s.arg(StackB).toLatin1()));
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 5);
        QCOMPARE(settings.BoundSecretsFor(StackB, StackB, AtB).Password, u"pw-of-b"_s);
        // A stack stored anew after being removed starts unbound, not with a binding left behind.
        settings.SetPassword(StackA, u"new"_s);
        QCOMPARE(settings.CheckSecretBinding(StackA, StackA, AtA).State, TBindingState::Unbound);
    }

    // Without stored passwords a password entered in this run is guarded all the same.
    void heldPasswordGuarded()
    {
        TFixture f;
        TSettingsFile settings = f.Open();
        settings.Settings().SavePasswords = false;
        settings.SetPassword(StackA, u"typed"_s);
        settings.BindSecrets(StackA, StackA, AtA);
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, AtA).Password, u"typed"_s);
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, AtB).Password, QString());
        QVERIFY(settings.Save({}));
        QVERIFY(!f.Bytes().contains("bd_"));
        QVERIFY(!f.Bytes().contains("pw_"));
    }

    // The old single-switch keys held the switch beside its passwords: the copies are bound to it.
    void legacyPasswordsBoundToLegacySwitch()
    {
        TFixture f;
        {
            TIniFile ini(f.FileName);
            ini.WriteString(u"ssh"_s, u"host"_s, u"10.0.0.1"_s);
            ini.WriteInteger(u"ssh"_s, u"port"_s, 22);
            ini.WriteString(u"ssh"_s, u"hostkey"_s, KeyA);
            WriteSecret(ini, u"password"_s, u"legacy-pw"_s);
            ini.Save();
        }
        {
            TSettingsFile settings = f.Open();
            settings.Load(skDark, 10, 5);
            QVERIFY(settings.MigrateLegacyPasswords(StackA));
        }
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 5);
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, AtA).Password, u"legacy-pw"_s);
        QCOMPARE(settings.BoundSecretsFor(StackA, StackA, With(AtA, u"10.0.0.5"_s, 0, {})).Check.State,
                 TBindingState::Changed);
    }

    void storedFormRoundTrip_data()
    {
        QTest::addColumn<TSecretBinding>("binding");
        QTest::newRow("plain") << AtA;
        QTest::newRow("no host key") << TSecretBinding{u"sw1.example"_s, 22, QString()};
        QTest::newRow("separators in fields") << TSecretBinding{u"a b%20c"_s, 65535, u"x y"_s};
    }
    void storedFormRoundTrip()
    {
        QFETCH(TSecretBinding, binding);
        const std::optional<TSecretBinding> back = TSecretBinding::FromStored(binding.ToStored());
        QVERIFY(back);
        QCOMPARE(back->Host, binding.Host);
        QCOMPARE(back->Port, binding.Port);
        QCOMPARE(back->HostKey, binding.HostKey);
        QVERIFY(!TSecretBinding::FromStored(binding.ToStored() + u" x"_s));
    }
};

TALMERO_TEST(TestSecretBinding)
#include "tst_secretbinding.moc"
