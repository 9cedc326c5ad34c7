// A relative key file path never reaches plink: the parameters are refused before any start,
// with the path named, whichever front end built them.
#include "simssh.h"
#include "ssh/plinksession.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestRelativeKeyPath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedBeforeStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");
        QTest::newRow("relative") << u"keys/standort.ppk"_s << true;
        QTest::newRow("in the current folder") << u"standort.ppk"_s << true;
        QTest::newRow("absolute") << u"/home/a/keys/standort.ppk"_s << false;
        QTest::newRow("home") << u"~/keys/standort.ppk"_s << false;
    }
    void refusedBeforeStart()
    {
        QFETCH(QString, key);
        QFETCH(bool, refused);
        TSshParams p;
        p.Host = u"10.0.0.1"_s;
        p.User = u"admin"_s;
        p.KeyFile = key;
        const TCaught c = CatchSsh([&] { CheckSshParams(p); });
        QCOMPARE(c.Raised, refused);
        if (refused)
            QVERIFY2(c.Message.contains(u"„"_s + key + u"“ ist als relativer Pfad"_s), qPrintable(c.Message));
    }
};

TALMERO_TEST(TestRelativeKeyPath)
#include "tst_relativekeypath.moc"
