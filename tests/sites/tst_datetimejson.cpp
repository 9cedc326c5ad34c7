// Points in time in their ISO 8601 form, and the escapes of the compact JSON writer.
#include "sites/datetime.h"
#include "sites/jsonwriter.h"
#include "sitetestkit.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;
using namespace SiteTestKit;

// Checks the conversion between TDateTime and ISO 8601 text in several time zones, and the exact
// bytes that TJsonWriter puts out. The slots ending in _data supply rows, and Qt Test runs the
// slot of the same name once per row. The zone has to be set before a time is converted, since the
// text carries the offset valid there on that date. Conversions are tried in both directions, and
// quoted strings are also read back by QJsonDocument, so the writer is measured against an
// independent parser.
class TestDateTimeJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isoText_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QString>("iso");
        const QDateTime winter(QDate(2025, 3, 14), QTime(9, 26, 53, 120));
        // The last millisecond of a day: with rounding up or a wrong offset the date would change
        // as well.
        const QDateTime summer(QDate(2025, 7, 1), QTime(23, 59, 59, 999));
        QTest::newRow("UTC") << QByteArray("UTC0") << winter << u"2025-03-14T09:26:53.120Z"_s;
        QTest::newRow("Berlin winter") << QByteArray(CentralEurope) << winter << u"2025-03-14T09:26:53.120+01:00"_s;
        QTest::newRow("Berlin summer") << QByteArray(CentralEurope) << summer << u"2025-07-01T23:59:59.999+02:00"_s;
        // In a POSIX zone text the hours count westwards, so EST5 lies behind UTC. M3.2.0 starts
        // summer time on the second Sunday of March, 9 March in 2025, so 14 March already has
        // -04:00.
        QTest::newRow("New York") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << winter << u"2025-03-14T09:26:53.120-04:00"_s;
        QTest::newRow("India") << QByteArray("IST-5:30") << winter << u"2025-03-14T09:26:53.120+05:30"_s;
        QTest::newRow("Newfoundland") << QByteArray("NST3:30") << winter << u"2025-03-14T09:26:53.120-03:30"_s;
        QTest::newRow("early year") << QByteArray("UTC0") << QDateTime(QDate(1900, 1, 2), QTime(0, 0)) << u"1900-01-02T00:00:00.000Z"_s;
    }
    void isoText()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, local);
        QFETCH(QString, iso);
        TzGuard tz(zone);
        const TDateTime t = EncodeDateTime(local.date().year(), local.date().month(), local.date().day(),
                                           local.time().hour(), local.time().minute(), local.time().second(),
                                           local.time().msec());
        QCOMPARE(DateTimeToIso(t), iso);
        // Exact equality of the doubles is wanted here: the text holds whole milliseconds, and
        // reading it must arrive at the very value EncodeDateTime computed.
        QCOMPARE(IsoToDateTime(iso), t);
        QCOMPARE(DateTimeToQDateTime(t), local);
    }

    void notSetAndUnreadable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("words") << u"gestern"_s;
        QTest::newRow("bad month") << u"2025-13-01T00:00:00Z"_s;
        QTest::newRow("number") << u"12345"_s;
    }
    void notSetAndUnreadable()
    {
        QFETCH(QString, text);
        // Zero stands for "not set", so text that can't be read gives the same result as empty
        // text and raises no error.
        QCOMPARE(IsoToDateTime(text), 0.0);
        QCOMPARE(DateTimeToIso(0), QString());
    }

    void roundsToTheMillisecond()
    {
        TzGuard tz("UTC0");
        // Adds 0.6 ms to 23:59:59.999. Rounded, that is 1000 ms, and the carry has to run through
        // seconds, minutes and hours into the next day.
        const TDateTime t = EncodeDateTime(2025, 3, 14, 23, 59, 59, 999) + 0.0006 / 86400.0;
        QCOMPARE(DateTimeToIso(t), u"2025-03-15T00:00:00.000Z"_s);
        const TDateTime now = NowDateTime();
        // Rounding to whole milliseconds moves a time by half a millisecond at most; the small
        // addition allows for the limited precision of a double holding days.
        QVERIFY(qAbs(IsoToDateTime(DateTimeToIso(now)) - now) * 86400000.0 <= 0.5 + 1e-6);
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain with slash") << u"a/b c~"_s << QByteArray("\"a/b c~\"");
        QTest::newRow("quote and backslash") << u"\"\\"_s << QByteArray("\"\\\"\\\\\"");
        QTest::newRow("short escapes") << u"\b\t\n\f\r"_s << QByteArray("\"\\b\\t\\n\\f\\r\"");
        // The _s literal takes its length from the array, so the leading U+0000 is part of the
        // text and doesn't end it.
        QTest::newRow("other controls") << u"\u0000\u0001\u000B\u001F"_s << QByteArray("\"\\u0000\\u0001\\u000B\\u001F\"");
        QTest::newRow("DEL stays") << u"\u007F"_s << QByteArray("\"\x7F\"");
        QTest::newRow("latin and euro upper-case hex") << u"\u0080üÄß€"_s << QByteArray("\"\\u0080\\u00FC\\u00C4\\u00DF\\u20AC\"");
        QTest::newRow("beyond the BMP as surrogates") << u"😀"_s << QByteArray("\"\\uD83D\\uDE00\"");
        QTest::newRow("empty") << u""_s << QByteArray("\"\"");
        // Long plain runs go four units at a time; the odd units at every place of a block.
        QTest::newRow("specials inside plain runs")
            << u"abc\"defgh\\ijkl\u001Fmnopü123~    \u007F  \u0100x"_s
            << QByteArray("\"abc\\\"defgh\\\\ijkl\\u001Fmnop\\u00FC123~    \x7F  \\u0100x\"");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(TJsonWriter::Quote(text), json);
        // The brackets make a document of the bare string, as QJsonDocument accepts only an array
        // or an object at the top.
        const QJsonDocument back = QJsonDocument::fromJson("[" + json + "]");
        QVERIFY(back.isArray());
        QCOMPARE(back.array().at(0).toString(), text);
    }

    void structure()
    {
        TJsonWriter w;
        w.BeginObject();
        w.KeyString(u"z", u"1");
        w.KeyInteger(u"a", -42);
        w.Key(u"list");
        w.BeginArray();
        w.Integer(1);
        w.BeginObject();
        w.EndObject();
        w.BeginArray();
        w.EndArray();
        w.Boolean(false);
        w.EndArray();
        w.KeyBoolean(u"ö", true);
        w.EndObject();
        // Members stand in the order of the calls, "z" before "a", where a QJsonObject would sort
        // them. Commas and colons come from the writer, also after the empty object and array, and
        // keys are escaped like values.
        QCOMPARE(w.Data(), QByteArray("{\"z\":\"1\",\"a\":-42,\"list\":[1,{},[],false],\"\\u00F6\":true}"));
    }
};

TALMERO_TEST(TestDateTimeJson)
#include "tst_datetimejson.moc"
