// A session's secrets taken out of switch output in every form an echo leaves them, and
// nothing else of the text touched.
#include "core/secretfilter.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Feeds switch output and a list of secrets to RemoveSecrets and compares what comes back with the
// expected text. QTest runs removes() once for each row of removes_data(). Several rows differ
// from another only in a fragment's length or its place in the line, and so pin down where a piece
// of a secret still counts as an echo. The mask is five asterisks, whatever the length of the text
// it replaces.
class TestSecretFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("expected");
        // The cut-off rows below spell out pieces of these two, so changing a secret means
        // changing those rows too.
        const QStringList both{u"Geh3im!pw"_s, u"En4ble#x"_s};

        QTest::newRow("no secret in it") << u"ICX7450-STACK>enable\r\nPassword:"_s << both
                                         << u"ICX7450-STACK>enable\r\nPassword:"_s;
        QTest::newRow("login echo") << u"User Name:admin\r\nPassword:Geh3im!pw\r\n"_s << both
                                    << u"User Name:admin\r\nPassword:*****\r\n"_s;
        QTest::newRow("enable echo") << u"SW>enable\r\nPassword:En4ble#x\r\nSW#"_s << both
                                     << u"SW>enable\r\nPassword:*****\r\nSW#"_s;
        QTest::newRow("both, twice") << u"Geh3im!pw En4ble#x Geh3im!pw"_s << both << u"***** ***** *****"_s;
        QTest::newRow("echo stalled half way") << u"Password:Geh3i"_s << both << u"Password:*****"_s;
        // Three characters are enough here because they stand alone between the password prompt
        // and the line end; inside a line the same "Geh" stays.
        QTest::newRow("stalled echo, line goes on") << u"Password:Geh\r\n% timeout"_s << both
                                                    << u"Password:*****\r\n% timeout"_s;
        QTest::newRow("blank after a stalled echo") << u"Password: En4b  \r\n"_s << both << u"Password: *****  \r\n"_s;
        // The text starts with the last six of the secret's nine characters, so a tail has to be
        // found as well as a beginning.
        QTest::newRow("output cut inside the secret") << u"3im!pw\r\nSW>"_s << both << u"*****\r\nSW>"_s;
        // The line break that splits the secret goes with it: one mask replaces "Geh3", CR LF and
        // "im!pw".
        QTest::newRow("wrapped at the line end") << u"Password:Geh3\r\nim!pw\r\nSW>"_s << both
                                                 << u"Password:*****\r\nSW>"_s;
        QTest::newRow("control bytes inside") << u"Password:Geh3\x1bim!pw"_s << both << u"Password:*****"_s;
        QTest::newRow("a line of two characters") << u"Password:\r\nGe\r\n"_s << both << u"Password:\r\n*****\r\n"_s;
        // Two characters inside a longer line are no echo: the text stays as it is.
        QTest::newRow("stalled echo, more output after it") << u"Password:Geh3iError - Incorrect"_s << both
                                                            << u"Password:*****Error - Incorrect"_s;
        // Four characters from the start of a secret are masked even in running text, one more
        // than in the next row, which stays as it is.
        QTest::newRow("start of the secret inside a line") << u"x Geh3 y"_s << both << u"x ***** y"_s;
        QTest::newRow("three characters inside a line") << u"x Geh y"_s << both << u"x Geh y"_s;
        QTest::newRow("short piece in a line") << u"Error - Ge"_s << both << u"Error - Ge"_s;
        QTest::newRow("typed where no password was asked") << u"SW>Geh3im!pw\r\nInvalid input -> Geh3im!pw\r\n"_s
                                                           << both << u"SW>*****\r\nInvalid input -> *****\r\n"_s;
        QTest::newRow("no secrets given") << u"Password:Geh3im!pw"_s << QStringList{u""_s} << u"Password:Geh3im!pw"_s;
        // The shorter secret comes first in the list on purpose: replacing "abc" before "abcdef"
        // would leave "def" readable behind the second mask.
        QTest::newRow("one secret inside another") << u"x abc abcdef"_s << QStringList{u"abc"_s, u"abcdef"_s}
                                                   << u"x ***** *****"_s;
        QTest::newRow("non-Latin") << u"Passwort:Pässwört€\r\n"_s << QStringList{u"Pässwört€"_s}
                                   << u"Passwort:*****\r\n"_s;
    }
    void removes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, secrets);
        QFETCH(QString, expected);
        const QString result = RemoveSecrets(text, secrets);
        QCOMPARE(result, expected);
        // Filtering what was filtered changes nothing.
        QCOMPARE(RemoveSecrets(result, secrets), result);
    }
};

TALMERO_TEST(TestSecretFilter)
#include "tst_secretfilter.moc"
