// The switch's secrets masked in a stored configuration: every kind of line as FastIron writes
// it, names and other lines left byte for byte, and a masked configuration read and returned
// to exactly as the unmasked one.
#include "core/configsecrets.h"
#include "core/planner.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "testregistry.h"

#include <QFile>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Gives a null string when the file can't be opened; wholeConfiguration checks for that before it
// uses the text. Without text translation on opening, a carriage return in the file reaches the
// test as written.
QString ReadData(const QString &Name)
{
    QFile f(QStringLiteral(TALMERO_TEST_DATA "/") + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The values the test configuration holds as secrets.
const QStringList SecretValues{
    u"$1$Qm2..Nd0$3YB1YBhSCOFw0gK3GuUh5/"_s, u"$1$Rr4..Xa1$9Hh2kLmNoPqRsTuVwXyZ0."_s,
    u"$1$Ab3..Zz9$AbCdEfGhIjKlMnOpQrStU/"_s, u"$1$Sp1..4Lj$Sx5lrjMqSXdfUj4dnYbU4."_s,
    u"$1$Mo9..pQ2$Zz8yXw7vU6tS5rQ4pO3nM."_s, u"$UGFzc3dvcmRSYWRpdXMx"_s,
    u"$UmFkaXVzR2xvYmFsS2V5"_s,              u"$VGFjYWNzSG9zdEtleQ=="_s,
    u"TacacsKlartext99"_s,                   u"$U2VjcmV0Q29tbXVuaXR5"_s,
    u"$V3JpdGVDb21tdW5pdHk="_s,              u"oeffentlich"_s,
    u"$VHJhcENvbW11bml0eQ=="_s,              u"7d1f5c3a2b4e6d8f0a1c3e5f7a9b1c3d"_s,
    u"0a1b2c3d4e5f60718293a4b5c6d7e8f9"_s,   u"$TnRwU2NobHVlc3NlbA=="_s,
    u"$T3NwZkF1dGhLZXk="_s,                  u"$T3NwZk1kNUtleQ=="_s,
};

} // namespace

// Goes from small to large: a table of single lines fixes the exact masked text, then the same
// function runs over a whole stored configuration, and at last the masked configuration passes
// through the parser and both planning steps. The last two tests read the same data file, so a
// change to it touches both.
class TestConfigSecrets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        const auto row = [](const char *name, const QString &line, const QString &masked) {
            QTest::newRow(name) << line << masked;
        };
        // Of the words after the password keyword just the value gives way. The 8 in front of it
        // stays, so the masked line has as many words as before.
        row("super-user password", u"enable super-user-password 8 $1$Qm2..Nd0$3YB1YBhSCOFw0gK3GuUh5/"_s,
            u"enable super-user-password 8 <verborgen>"_s);
        row("read-only password", u"enable read-only-password 8 $1$Rr4..Xa1$9Hh2k"_s,
            u"enable read-only-password 8 <verborgen>"_s);
        row("port-config password", u"enable port-config-password 8 $1$Ab3"_s,
            u"enable port-config-password 8 <verborgen>"_s);
        row("user", u"username admin password 8 $1$Sp1..4Lj$Sx5lrjMqSXdfUj4dnYbU4."_s,
            u"username admin password 8 <verborgen>"_s);
        // The privilege clause moves the value from the fifth word to the seventh, so it has to be
        // found by its keyword and not by a fixed position.
        row("user with privilege", u"username monitor privilege 5 password 8 $1$Mo9"_s,
            u"username monitor privilege 5 password 8 <verborgen>"_s);
        // Without a number after the keyword the next word is itself the value. Taking it for a
        // format number would leave the plain text in the line.
        row("user in plain text", u"username lab password Klartext1"_s, u"username lab password <verborgen>"_s);
        row("community encrypted", u"snmp-server community 2 $U2VjcmV0Q29tbXVuaXR5 ro"_s,
            u"snmp-server community 2 <verborgen> ro"_s);
        row("community with acl", u"snmp-server community 2 $V3JpdGVDb21tdW5pdHk= rw 10"_s,
            u"snmp-server community 2 <verborgen> rw 10"_s);
        row("community in plain text", u"snmp-server community public ro"_s, u"snmp-server community <verborgen> ro"_s);
        row("trap host", u"snmp-server host 10.99.0.30 version v2c 2 $VHJhcENvbW11bml0eQ=="_s,
            u"snmp-server host 10.99.0.30 version v2c 2 <verborgen>"_s);
        // Two values in one line: the search has to go on after the first replacement. The words
        // between them, such as md5 and des, stay.
        row("snmp v3 user",
            u"snmp-server user netops admingrp v3 encrypted auth md5 7d1f5c3a priv encrypted des 0a1b2c3d"_s,
            u"snmp-server user netops admingrp v3 encrypted auth md5 <verborgen> priv encrypted des <verborgen>"_s);
        row("radius host", u"radius-server host 10.99.0.20 auth-port 1812 acct-port 1813 default key 2 $UGFz dot1x"_s,
            u"radius-server host 10.99.0.20 auth-port 1812 acct-port 1813 default key 2 <verborgen> dot1x"_s);
        row("radius key", u"radius-server key 2 $UmFkaXVzR2xvYmFsS2V5"_s, u"radius-server key 2 <verborgen>"_s);
        row("tacacs host", u"tacacs-server host 10.99.0.21 key 2 $VGFj"_s,
            u"tacacs-server host 10.99.0.21 key 2 <verborgen>"_s);
        row("tacacs key in plain text", u"tacacs-server key 1 TacacsKlartext99"_s, u"tacacs-server key 1 <verborgen>"_s);
        row("ntp key", u" authentication-key key-id 1 md5 2 $TnRwU2NobHVlc3NlbA=="_s,
            u" authentication-key key-id 1 md5 2 <verborgen>"_s);
        row("ospf key", u" ip ospf authentication-key 2 $T3NwZkF1dGhLZXk="_s,
            u" ip ospf authentication-key 2 <verborgen>"_s);
        row("ospf md5 key", u" ip ospf message-digest-key 1 md5 2 $T3NwZk1kNUtleQ=="_s,
            u" ip ospf message-digest-key 1 md5 2 <verborgen>"_s);
        // Text with CR LF line ends that is split at LF keeps a carriage return at the end of the
        // line. It isn't part of the value, and swallowing it would change the line end of the
        // masked lines alone.
        row("line end kept", u"radius-server key 2 $Um\r"_s, u"radius-server key 2 <verborgen>\r"_s);
        // Lines without a secret stay as they are.
        for (const QString &plain :
             {u"enable password-display"_s, u"username notfall nopassword"_s, u"ip ssh  password-authentication no"_s,
              u" server 10.99.0.10 key 1"_s, u"snmp-server group admingrp v3 priv read all write all notify all"_s,
              u"vlan 10 name \"Buero password Raum\" by port"_s, u" port-name Empfang password Telefon"_s,
              u"hostname secret-lab"_s, u"crypto key generate rsa modulus 2048"_s})
            QTest::newRow(qPrintable(u"kept: "_s + plain.trimmed())) << plain << plain;
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, masked);
        QCOMPARE(MaskConfigSecrets(line), masked);
        // Masking twice must give the same as masking once. The mark now stands where the value
        // was, so it has to come out as one mark, with the number before it untouched.
        QCOMPARE(MaskConfigSecrets(masked), masked);
    }

    void wholeConfiguration()
    {
        const QString config = ReadData(u"secrets-config.txt"_s);
        QVERIFY(!config.isEmpty());
        // Without this check a value that had dropped out of the data file would pass the later
        // test for its absence without ever having been masked.
        for (const QString &value : SecretValues)
            QVERIFY2(config.contains(value), qPrintable(value));
        const QString masked = MaskConfigSecrets(config);
        for (const QString &value : SecretValues)
            QVERIFY2(!masked.contains(value), qPrintable(value));
        // The list holds 18 values, so 18 marks are expected. A further mark would mean that
        // something outside the list was masked or that a value occurs twice.
        QCOMPARE(masked.count(ConfigSecretMark), SecretValues.size());
        // Only the values went: the same lines, every line without a secret unchanged.
        const QStringList before = config.split(u'\n');
        const QStringList after = masked.split(u'\n');
        QCOMPARE(after.size(), before.size());
        // Lines with a mark differ by intent and are left out; their exact form is covered by the
        // table in lines_data. The sizes were compared first because the indexes of one list are
        // used on the other.
        for (qsizetype i = 0; i < before.size(); ++i)
            if (!after[i].contains(ConfigSecretMark))
                QCOMPARE(after[i], before[i]);
        QCOMPARE(MaskConfigSecrets(masked), masked);
    }

    // The readers take the same switch from the masked text, and returning to a masked backup
    // plans exactly what returning to the unmasked one plans.
    void maskedReadsAndRestoresTheSame()
    {
        const QString backup = ReadData(u"secrets-config.txt"_s);
        const auto plain = ParseRunningConfig(backup);
        const auto masked = ParseRunningConfig(MaskConfigSecrets(backup));
        // Lines kept as written (a ve's block) show the mark where the switch holds a secret.
        TSwitchState expected = *plain;
        const auto maskLines = [](QStringList &Lines) {
            for (QString &line : Lines)
                line = MaskConfigSecrets(line);
        };
        for (QStringList &lines : expected.VeLines)
            maskLines(lines);
        for (TVlanInfo &vlan : expected.Vlans)
            maskLines(vlan.Lines);
        // Compares the whole state, so a value that reached a field other than the two kinds of
        // kept lines adjusted above would make the states differ.
        QVERIFY(expected == *masked);

        // The switch now: VLAN 30 gone, VLAN 40 new, ports moved, a port renamed.
        QString now = backup;
        // The replaced text must match the data file exactly, line ends included. VLAN 40 takes
        // ports 1/1/21 to 1/1/26 where VLAN 30 had 1/1/21 to 1/1/24, so it also claims 1/1/25 and
        // 1/1/26.
        now.replace(u"vlan 30 name Drucker by port\n tagged lag 1\n untagged ethe 1/1/21 to 1/1/24\n"_s,
                    u"vlan 40 name Kameras by port\n untagged ethe 1/1/21 to 1/1/26\n"_s);
        now.replace(u" port-name Drucker EG\n"_s, u" port-name Kamera 1\n"_s);
        QVERIFY(now != backup);
        const auto current = ParseRunningConfig(now);
        // The state to return to comes first, the present one second. Both plans start from the
        // same present state, so a difference between them can come only from the masking.
        const TRestorePlan fromPlain = PlanRestore(*plain, *current);
        const TRestorePlan fromMasked = PlanRestore(*masked, *current);
        // Two empty plans would compare equal, so the plan must hold something for the comparisons
        // below to mean anything.
        QVERIFY(!fromPlain.Desired.isEmpty() && !fromPlain.Specs.isEmpty());
        QCOMPARE(fromMasked.Desired, fromPlain.Desired);
        QCOMPARE(fromMasked.Specs, fromPlain.Specs);
        QCOMPARE(fromMasked.NotRestored, fromPlain.NotRestored);
        QStringList plainCommands, maskedCommands, errors;
        PlanChanges(*current, fromPlain.Desired, fromPlain.Specs, plainCommands, errors);
        PlanChanges(*current, fromMasked.Desired, fromMasked.Specs, maskedCommands, errors);
        QVERIFY(!plainCommands.isEmpty());
        QCOMPARE(maskedCommands, plainCommands);
        // A mark in a command would be given to the switch as if it were the value itself.
        QVERIFY(!maskedCommands.join(u'\n').contains(ConfigSecretMark));
    }
};

TALMERO_TEST(TestConfigSecrets)
#include "tst_configsecrets.moc"
