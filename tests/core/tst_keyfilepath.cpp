// Key file paths: complete ones of either system pass, relative ones are refused by name.
#include "core/keyfilepath.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Feeds one path per row to RelativeKeyFileProblem and checks whether it answers with a text or
// with nothing. The rule_data slot fills the table, and rule then runs once per row with the
// fetched path and flag. The verdict hangs on the form of the path alone, so Windows forms are
// expected to pass on every system.
class TestKeyFilePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("absolute") << u"/home/a/.ssh/switche.ppk"_s << false;
        QTest::newRow("home") << u"~/.ssh/switche.ppk"_s << false;
        QTest::newRow("home, Windows form") << u"~\\.ssh\\switche.ppk"_s << false;
        QTest::newRow("Windows drive") << u"C:\\Keys\\switche.ppk"_s << false;
        QTest::newRow("Windows drive, slashes") << u"D:/Keys/switche.ppk"_s << false;
        QTest::newRow("network share") << u"\\\\server\\keys\\switche.ppk"_s << false;
        QTest::newRow("file name only") << u"switche.ppk"_s << true;
        QTest::newRow("folder below") << u"keys/switche.ppk"_s << true;
        QTest::newRow("folder above") << u"../keys/switche.ppk"_s << true;
        QTest::newRow("dot") << u"./switche.ppk"_s << true;
        // On Windows a drive letter without a separator after it means the current folder of that
        // drive, so this form counts as relative although it names a drive.
        QTest::newRow("drive without a folder") << u"C:switche.ppk"_s << true;
        QTest::newRow("Windows folder below") << u"keys\\switche.ppk"_s << true;
    }
    void rule()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        const QString problem = RelativeKeyFileProblem(path);
        QCOMPARE(!problem.isEmpty(), refused);
        if (refused)
            QCOMPARE(problem, u"Die SSH-Schlüsseldatei „%1“ ist als relativer Pfad angegeben; er hinge vom Ordner ab, "
                              u"in dem das Programm gerade läuft. Bitte den vollständigen Pfad eintragen."_s.arg(path));
    }
};

TALMERO_TEST(TestKeyFilePath)
#include "tst_keyfilepath.moc"
