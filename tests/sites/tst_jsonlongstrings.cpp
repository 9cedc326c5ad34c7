// Reading JSON with the long string values cut out must give what QJsonDocument gives for the
// whole text: the same values (after resolving the markers) and the same refusals, over
// seeded generated and edited documents.
#include "sites/jsonlongstrings.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <random>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Seeded JSON texts with what string values can hold: escapes of every kind (also unknown
// ones and surrogates), raw UTF-8, control characters, marker-like beginnings.
class TJsonGenerator {
public:
    explicit TJsonGenerator(quint32 Seed) : FRandom(Seed) {}

    int Below(int N) { return int(FRandom() % quint32(N)); }
    bool Chance(int Percent) { return Below(100) < Percent; }

    QByteArray StringBody(bool Long)
    {
        static const QList<QByteArray> pieces{
            "ver 08.0.95", " ", "\\n", "\\r\\n", "\\t", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\u00FC", "\\u00fc",
            "\\uD83D\\uDE00", "\\uD800", "\\uDC00x", "\\u0001", "\\u0000", "\\U0041", "\\x", "\xC3\xBC", "\xE2\x82\xAC",
            "\xF0\x9F\x98\x80", "\x7F", "\x01", "\x1F", "\\u12", "interface ethernet 1/1/5", "vlan 10 by port"};
        QByteArray body;
        if (Chance(8))
            body += Chance(50) ? "\\u0001" : "\x01";
        const int count = Long ? 40 + Below(300) : Below(6);
        for (int i = 0; i < count; ++i) {
            // Mostly ordinary text; the odd pieces rarely, so that many long values are clean.
            const bool odd = Chance(Long ? 2 : 10);
            body += odd ? pieces[Below(int(pieces.size()))] : pieces[Below(3) == 0 ? 1 : (Below(2) ? 0 : 26)];
        }
        return body;
    }
    QByteArray String(bool Long) { return '"' + StringBody(Long) + '"'; }
    QByteArray Blank() { return Chance(70) ? QByteArray() : QByteArray(" \n\t\r").left(1 + Below(4)); }

    QByteArray Value(int Depth)
    {
        const int kind = Depth > 3 ? Below(4) : Below(6);
        switch (kind) {
        case 0: return String(Chance(40));
        case 1: return QByteArray::number(Below(5000) - 100);
        case 2: return Chance(50) ? "true" : (Chance(50) ? "false" : "null");
        case 3: return String(false);
        case 4: {
            QByteArray a = "[";
            const int n = Below(5);
            for (int i = 0; i < n; ++i)
                a += (i ? "," : "") + Blank() + Value(Depth + 1) + Blank();
            return a + ']';
        }
        default: {
            QByteArray o = "{";
            const int n = Below(6);
            for (int i = 0; i < n; ++i)
                o += (i ? "," : "") + Blank() + String(Chance(5)) + Blank() + ':' + Blank() + Value(Depth + 1);
            return o + Blank() + '}';
        }
        }
    }

    // One byte inserted, removed or replaced by one that matters to the string rules.
    QByteArray Edit(QByteArray Text)
    {
        static const QByteArray bytes = "\"\\:,{}[] u0n\x01\x1f";
        const int at = Below(int(Text.size()) + 1);
        const char b = bytes[Below(int(bytes.size()))];
        switch (Below(3)) {
        case 0: Text.insert(at, b); break;
        case 1: if (at < Text.size()) Text.remove(at, 1); break;
        default: if (at < Text.size()) Text[at] = b; break;
        }
        return Text;
    }

private:
    std::mt19937 FRandom;
};

// The value with every string value resolved; names of members stay as they are.
QJsonValue Resolved(const TJsonLongStrings &Strings, const QJsonValue &V)
{
    if (V.isString())
        return Strings.Resolve(V.toString());
    if (V.isArray()) {
        QJsonArray a;
        for (const QJsonValue e : V.toArray())
            a.append(Resolved(Strings, e));
        return a;
    }
    if (V.isObject()) {
        QJsonObject o;
        const QJsonObject in = V.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            o.insert(it.key(), Resolved(Strings, it.value()));
        return o;
    }
    return V;
}

QJsonValue DocumentValue(const QJsonDocument &Doc)
{
    return Doc.isArray() ? QJsonValue(Doc.array()) : Doc.isObject() ? QJsonValue(Doc.object()) : QJsonValue();
}

} // namespace

class TestJsonLongStrings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsWholeParse_data()
    {
        QTest::addColumn<int>("editPercent");
        QTest::newRow("generated documents") << 0;
        QTest::newRow("edited documents") << 60;
    }
    void sameAsWholeParse()
    {
        QFETCH(int, editPercent);
        TJsonGenerator gen(quint32(4242 + editPercent));
        int valid = 0, cutOut = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray json = gen.Value(0);
            if (gen.Chance(editPercent))
                json = gen.Edit(json);
            if (QString::fromUtf8(json).toUtf8() != json)
                continue; // the site reader repairs invalid UTF-8 before parsing
            QJsonParseError wholeError, cutError;
            const QJsonDocument whole = QJsonDocument::fromJson(json, &wholeError);
            TJsonLongStrings strings;
            const QJsonDocument cut = strings.Parse(json, &cutError);
            QCOMPARE(cutError.error == QJsonParseError::NoError, wholeError.error == QJsonParseError::NoError);
            if (wholeError.error != QJsonParseError::NoError)
                continue;
            ++valid;
            const QJsonValue resolved = Resolved(strings, DocumentValue(cut));
            if (resolved != DocumentValue(whole)) {
                qWarning("round %d: %s", round, json.left(2000).constData());
                QFAIL("values differ");
            }
            if (cut.toJson().size() < whole.toJson().size())
                ++cutOut;
        }
        // The documents must really reach both paths: parsed, and parsed with values cut out.
        QVERIFY(valid > 300);
        QVERIFY(cutOut > 100);
    }

    // Marker-like values in the text are values like any other.
    void markerLikeValues()
    {
        const QByteArray longText(300, 'x');
        const QByteArray json = "{\"a\":\"\\u00017\",\"c\":\"" + longText + "\",\"\\u0001\":1}";
        TJsonLongStrings strings;
        QJsonParseError error;
        const QJsonObject o = strings.Parse(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(strings.Resolve(o.value("a"_L1).toString()), u"\u00017"_s);
        QCOMPARE(strings.Resolve(o.value("c"_L1).toString()), QString::fromLatin1(longText));
        QCOMPARE(o.value(u"\u0001"_s).toInt(), 1);
    }
};

TALMERO_TEST(TestJsonLongStrings)
#include "tst_jsonlongstrings.moc"
