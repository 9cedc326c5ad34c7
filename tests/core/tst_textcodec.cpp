// Bytes to text: UTF-8 when valid, otherwise Windows-1252.
#include "core/errors.h"
#include "core/textcodec.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesToText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << u""_s;
        QTest::newRow("bom skipped") << QByteArray("\xEF\xBB\xBF" "A") << u"A"_s;
        QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << u""_s;
        QTest::newRow("two bom bytes are 1252") << QByteArray("\xEF\xBB") << u"ï»"_s;
        QTest::newRow("latin1 umlaut") << QByteArray("\xE4") << u"ä"_s;
        QTest::newRow("utf8 umlaut") << QByteArray("\xC3\xA4") << u"ä"_s;
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94") << u"€ “x”"_s;
        QTest::newRow("unassigned bytes keep code point") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                                          << u"\u0081\u008D\u008F\u0090\u009D"_s;
        QTest::newRow("invalid utf8 after bom decodes all as 1252") << QByteArray("\xEF\xBB\xBF\xE4")
                                                                    << u"ï»¿ä"_s;
        QTest::newRow("four byte utf8") << QByteArray("\xF0\x9F\x98\x80") << u"\U0001F600"_s;
        QTest::newRow("overlong slash is 1252") << QByteArray("a\xC0\xAF") << u"aÀ¯"_s;
        QTest::newRow("encoded surrogate is 1252") << QByteArray("\xED\xA0\x80") << u"í\u00A0€"_s;
        QTest::newRow("cut utf8 sequence") << QByteArray("a\xE2\x82") << u"aâ‚"_s;
    }
    void bytesToText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(BytesToText(bytes), text);
    }

    void windows1252EveryByte()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = DecodeWindows1252(all.constData(), all.size());
        QCOMPARE(text.size(), 256);
        for (int i = 0; i < 256; ++i)
            if (i < 0x80 || i > 0x9F)
                QCOMPARE(text.at(i).unicode(), char16_t(i));
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x8A), QChar(0x0160));
        QCOMPARE(text.at(0x96), QChar(0x2013));
        QCOMPARE(text.at(0x9F), QChar(0x0178));
    }

    void isValidUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii") << QByteArray("abc") << true;
        QTest::newRow("two byte") << QByteArray("\xC3\xA4") << true;
        QTest::newRow("lone continuation") << QByteArray("\xA4") << false;
        QTest::newRow("lead 11111xxx") << QByteArray("\xF8\x80\x80\x80\x80") << false;
        QTest::newRow("missing continuation") << QByteArray("\xE2\x82") << false;
        QTest::newRow("bad continuation") << QByteArray("\xE2\x41\x82") << false;
        QTest::newRow("overlong two byte") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong NUL") << QByteArray("\xC0\x80") << false;
        QTest::newRow("overlong three byte") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("overlong four byte") << QByteArray("\xF0\x8F\xBF\xBF") << false;
        QTest::newRow("smallest three byte") << QByteArray("\xE0\xA0\x80") << true;
        QTest::newRow("smallest four byte") << QByteArray("\xF0\x90\x80\x80") << true;
        QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << false;
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true;
        QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << false;
        QTest::newRow("four byte missing last") << QByteArray("\xF0\x9F\x98") << false;
        QTest::newRow("four byte bad third") << QByteArray("\xF0\x9F\x41\x80") << false;
    }
    void isValidUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(IsValidUtf8(bytes.constData(), bytes.size()), valid);
    }

    void completeUtf8Length_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("cut two byte") << QByteArray("A\xC3") << 1;
        QTest::newRow("complete two byte") << QByteArray("A\xC3\xA4") << 3;
        QTest::newRow("cut three byte after two") << QByteArray("A\xE2\x82") << 1;
        QTest::newRow("cut four byte after three") << QByteArray("AB\xF0\x9F\x98") << 2;
        QTest::newRow("complete four byte") << QByteArray("\xF0\x9F\x98\x80") << 4;
        QTest::newRow("only continuations") << QByteArray("\x80\x80\x80\x80\x80") << 5;
        QTest::newRow("latin1 byte") << QByteArray("a\xE4") << 1;
    }
    void completeUtf8Length()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(CompleteUtf8Length(bytes.constData(), bytes.size()), length);
    }

    void readTextFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cfg.txt"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBFvlan 40 name B\xC3\xBCro\r\n");
        f.close();
        QCOMPARE(ReadTextFile(path), u"vlan 40 name Büro\r\n"_s);
        QVERIFY_THROWS_EXCEPTION(EFileError, ReadTextFile(dir.filePath(u"missing.txt"_s)));
    }
};

TALMERO_TEST(TestTextCodec)
#include "tst_textcodec.moc"
