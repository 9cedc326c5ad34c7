// The one filter for texts bound for a screen or a script: control characters, escape
// sequences and bidirectional controls become visible marks; a tab-separated field never
// holds a tab or a line break.
#include "core/screentext.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Runs a table of raw texts through ScreenText and ScreenField and compares each result with its
// own expected column. QTest calls marks() once per row that marks_data() adds, so a new case
// needs only one more row of three strings. Two checks then follow that need no expected text.
class TestScreenText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("screen"); // ScreenText
        QTest::addColumn<QString>("field");  // ScreenField
        QTest::newRow("plain German") << u"Büro – „Drucker“ ?"_s << u"Büro – „Drucker“ ?"_s << u"Büro – „Drucker“ ?"_s;
        // On screen CR LF shrinks to one line feed, while a field shows both characters as marks.
        QTest::newRow("lines and tabs") << u"a\tb\r\nc\nd"_s << u"a\tb\nc\nd"_s << u"a␉b␍␊c␊d"_s;
        QTest::newRow("escape sequence and window title")
            << u"\x1b[31mrot\x1b]0;owned\x07"_s << u"␛[31mrot␛]0;owned␇"_s << u"␛[31mrot␛]0;owned␇"_s;
        QTest::newRow("lone CR, DEL, NUL") << u"a\rb\x7f"_s + QChar(0) << u"a␍b␡␀"_s << u"a␍b␡␀"_s;
        QTest::newRow("C1 controls") << u"x\u009b2Jy\u0085"_s << u"x<U+009B>2Jy<U+0085>"_s << u"x<U+009B>2Jy<U+0085>"_s;
        QTest::newRow("bidi override") << u"abc\u202Egpj.exe"_s << u"abc<U+202E>gpj.exe"_s << u"abc<U+202E>gpj.exe"_s;
        QTest::newRow("line separator") << u"a\u2028b"_s << u"a<U+2028>b"_s << u"a<U+2028>b"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void marks()
    {
        QFETCH(QString, text);
        QFETCH(QString, screen);
        QFETCH(QString, field);
        QCOMPARE(ScreenText(text), screen);
        QCOMPARE(ScreenField(text), field);
        QVERIFY(!ScreenField(text).contains(u'\t') && !ScreenField(text).contains(u'\n'));
        // U+202E and U+2028 lie above 0x9F and pass this range check, so only their rows cover
        // them.
        for (const QChar c : ScreenText(text))
            QVERIFY2(c == u'\n' || c == u'\t' || (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)),
                     qPrintable(QString::number(c.unicode(), 16)));
    }
};

TALMERO_TEST(TestScreenText)
#include "tst_screentext.moc"
