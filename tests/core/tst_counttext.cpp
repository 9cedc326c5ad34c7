// Counts with their noun in the right number: "1 Port", never "1 Ports".
#include "core/textutil.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Checks that CountText puts the singular after a count of exactly 1 and the plural after the
// other tested counts: zero takes the plural, and eleven shows that the whole value decides, not
// its last digit.
class TestCountText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << u"0 Ports"_s;
        QTest::newRow("one") << 1 << u"1 Port"_s;
        QTest::newRow("two") << 2 << u"2 Ports"_s;
        QTest::newRow("eleven") << 11 << u"11 Ports"_s;
    }
    void countText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(CountText(count, u"Port"_s, u"Ports"_s), text);
    }
};

TALMERO_TEST(TestCountText)
#include "tst_counttext.moc"
