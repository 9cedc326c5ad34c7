// MAC, IP, port and quote conversions of the device tables.
#include "devices/devicetext.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Checks the text conversions of the device tables, each with a table of inputs and expected
// results: MAC addresses to the switch form and to colons, IPv4 addresses to sortable numbers,
// port names to keys, and quoted texts to plain ones. The rows also fix how each conversion
// reports input it can't use: an empty string, the unchanged text, -1 or false. Expected port keys
// are built with P and Lag, so they follow the same decimal layout as 1/1/5 giving 1001005.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
// LAG keys count up from LagKeyBase, so lag2 is LagKeyBase + 2.
constexpr TPortKey Lag(int n) { return LagKeyBase + n; }
} // namespace

class TestDeviceText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalizeMac_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mac");
        QTest::newRow("colons upper") << u"60:9C:9F:5D:9A:80"_s << u"609c.9f5d.9a80"_s;
        QTest::newRow("switch form") << u"609c.9f5d.9a80"_s << u"609c.9f5d.9a80"_s;
        QTest::newRow("bare upper") << u"609C9F5D9A80"_s << u"609c.9f5d.9a80"_s;
        QTest::newRow("dashes and blanks") << u" 60-9c-9f-5d-9a-80 "_s << u"609c.9f5d.9a80"_s;
        // Exactly twelve hex digits are required; one too few or one too many gives an empty
        // result, never a cut or padded MAC.
        QTest::newRow("eleven digits") << u"609c.9f5d.9a8"_s << u""_s;
        QTest::newRow("thirteen digits") << u"609c.9f5d.9a800"_s << u""_s;
        // Dots are dropped as separators, which leaves the seven digits 1030016, too few for a
        // MAC.
        QTest::newRow("ip address") << u"10.30.0.16"_s << u""_s;
        // Letters beyond f are dropped, the hex letters in the name still count.
        QTest::newRow("interface name") << u"GigabitEthernet1/0/1"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void normalizeMac()
    {
        QFETCH(QString, text);
        QFETCH(QString, mac);
        QCOMPARE(NormalizeMac(text), mac);
    }

    void macWithColons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("switch form") << u"609c.9f5d.9a80"_s << u"60:9c:9f:5d:9a:80"_s;
        // Unlike NormalizeMac, this conversion only changes the separators and leaves upper case
        // alone.
        QTest::newRow("case kept") << u"609C.9F5D.9A80"_s << u"60:9C:9F:5D:9A:80"_s;
        QTest::newRow("bare") << u"609c9f5d9a80"_s << u"60:9c:9f:5d:9a:80"_s;
        // Text that is not a bare or dotted MAC comes back as it is, so a table cell still shows
        // something.
        QTest::newRow("too short unchanged") << u"609c.9f5d"_s << u"609c.9f5d"_s;
        QTest::newRow("colons unchanged") << u"60:9c:9f:5d:9a:80"_s << u"60:9c:9f:5d:9a:80"_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void macWithColons()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(MacWithColons(text), result);
    }

    void ipToNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("10.0.0.1") << u"10.0.0.1"_s << qint64(10) * 16777216 + 1;
        QTest::newRow("192.168.1.20") << u"192.168.1.20"_s << qint64(192) * 16777216 + 168 * 65536 + 256 + 20;
        // Only the first address of a list counts, so a cell with several sorts by the one shown
        // first.
        QTest::newRow("first of a list") << u"10.0.0.6, 10.0.0.5"_s << qint64(10) * 16777216 + 6;
        QTest::newRow("inside text") << u"IP 172.16.0.1 (+2)"_s << qint64(172) * 16777216 + 16 * 65536 + 1;
        // Parts above 255 are not refused. 999 * 16777216 is 16760438784, which needs more than 32
        // bits, hence qint64.
        QTest::newRow("no range test") << u"999.0.0.0"_s << qint64(999) * 16777216;
        QTest::newRow("three parts") << u"10.0.1"_s << qint64(-1);
        QTest::newRow("no address") << u"keine"_s << qint64(-1);
        QTest::newRow("empty") << u""_s << qint64(-1);
    }
    void ipToNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(IpToNumber(text), number);
    }

    void ipToNumberSortsNumerically()
    {
        QVERIFY(IpToNumber(u"10.0.0.9"_s) < IpToNumber(u"10.0.0.10"_s));
        QVERIFY(IpToNumber(u"9.255.255.255"_s) < IpToNumber(u"10.0.0.0"_s));
    }

    void parseDevicePort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("key");
        QTest::newRow("physical") << u"1/1/5"_s << true << P(1, 1, 5);
        QTest::newRow("unit 8 uplink") << u"8/2/4"_s << true << P(8, 2, 4);
        // Both lg and lag are accepted in any case and lead to the same key.
        QTest::newRow("lg") << u"lg2"_s << true << Lag(2);
        QTest::newRow("LAG upper") << u"LAG2"_s << true << Lag(2);
        QTest::newRow("Lg mixed") << u"Lg61"_s << true << Lag(61);
        // The rows from here on are refused. Their key of 0 only fills the column and is not
        // compared.
        QTest::newRow("lag with blank") << u"lag 2"_s << false << qint64(0);
        QTest::newRow("lag too long") << u"lg12345"_s << false << qint64(0);
        QTest::newRow("management") << u"mgmt1"_s << false << qint64(0);
        QTest::newRow("ve") << u"v1"_s << false << qint64(0);
        QTest::newRow("bare lag number") << u"2"_s << false << qint64(0);
        QTest::newRow("unit 0") << u"0/1/1"_s << false << qint64(0);
        // A port number of 1000 would spill into the module digits: 1/1/1000 would get 1002000,
        // the key of 1/2/0.
        QTest::newRow("four digits") << u"1/1/1000"_s << false << qint64(0);
        QTest::newRow("leading blank") << u" 1/1/5"_s << false << qint64(0);
        QTest::newRow("suffix") << u"1/1/5x"_s << false << qint64(0);
        QTest::newRow("empty") << u""_s << false << qint64(0);
    }
    void parseDevicePort()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(qint64, key);
        TPortKey port = 0;
        QCOMPARE(ParseDevicePort(text, port), accepted);
        // The key is checked only after success; what a refused text leaves in port is not laid
        // down here.
        if (accepted)
            QCOMPARE(port, key);
    }

    void stripQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("quoted") << u"\"core-sw\""_s << u"core-sw"_s;
        // Blanks are trimmed outside the quotes and again inside, while the one between the words
        // stays.
        QTest::newRow("blanks inside and out") << u"  \" Büro Switch \"  "_s << u"Büro Switch"_s;
        QTest::newRow("only leading quote") << u"\"Cisco IOS Software,"_s << u"Cisco IOS Software,"_s;
        QTest::newRow("only trailing quote") << u"RELEASE (fc3)\""_s << u"RELEASE (fc3)"_s;
        // One quote is taken from each end, not all of them, so the inner pair remains.
        QTest::newRow("one quote each end only") << u"\"\"x\"\""_s << u"\"x\""_s;
        QTest::newRow("empty quotes") << u"\"\""_s << u""_s;
        // A single quote is both the first and the last character, and must be removed once
        // without running past the empty text.
        QTest::newRow("lone quote") << u"\""_s << u""_s;
        QTest::newRow("plain with tab") << u"\tbridge, router "_s << u"bridge, router"_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(StripQuotes(text), result);
    }
};

TALMERO_TEST(TestDeviceText)
#include "tst_devicetext.moc"
