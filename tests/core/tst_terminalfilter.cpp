// Terminal output cleaned piece by piece: control sequences and paging prompts go wherever
// the reads cut them, the rest of every line stays as the switch wrote it.
#include "core/terminalfilter.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

const QString PromptRest = u", next page: Space, next line: Return key, quit: Control-c"_s;

struct TFed {
    QString Text;
    bool Awaiting = false;
    int Prompts = 0;
};

TFed FeedAll(const QStringList &Pieces)
{
    TTerminalFilter filter;
    TFed fed;
    for (const QString &piece : Pieces)
        fed.Text += filter.Feed(piece);
    fed.Awaiting = filter.AwaitingKey();
    fed.Prompts = filter.PromptCount();
    fed.Text += filter.Flush();
    return fed;
}

} // namespace

class TestTerminalFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pieces_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<int>("prompts");
        QTest::newRow("line ends") << QStringList{u"a\r\nb\r\n"_s} << u"a\nb\n"_s << 0;
        QTest::newRow("NUL and backspace") << QStringList{u"ab\bc"_s + QChar(0) + u"d"_s} << u"abcd"_s << 0;
        QTest::newRow("colour cut after ESC") << QStringList{u"port-name Ka\x1b"_s, u"[1;32mmera\r\n"_s}
                                              << u"port-name Kamera\n"_s << 0;
        QTest::newRow("colour cut in its parameters") << QStringList{u"x\x1b[1;3"_s, u"2mY"_s} << u"xY"_s << 0;
        QTest::newRow("window title ended by BEL, cut") << QStringList{u"t\x1b]0;ti"_s, u"tle\x07rest"_s} << u"trest"_s
                                                       << 0;
        QTest::newRow("window title ended by ESC backslash, cut")
            << QStringList{u"\x1b]2;x\x1b"_s, u"\\ok"_s} << u"ok"_s << 0;
        QTest::newRow("string without terminator, then CSI") << QStringList{u"\x1b]2;x\x1b[Kz"_s} << u"z"_s << 0;
        QTest::newRow("two-character sequence") << QStringList{u"a\x1b"_s, u"7b\x1b(Bc"_s} << u"abc"_s << 0;
        QTest::newRow("lone ESC at the end stays") << QStringList{u"a\x1b"_s} << u"a\x1b"_s << 0;
        QTest::newRow("erase after paging") << QStringList{u"\r\x1b[Kvlan 10\r\n"_s} << u"vlan 10\n"_s << 0;
        QTest::newRow("paging prompt in the middle of a line")
            << QStringList{u"port-name Ka--More--"_s + PromptRest + u"\r\x1b[Kmera\r\n"_s} << u"port-name Kamera\n"_s << 1;
        QTest::newRow("paging prompt cut inside its word")
            << QStringList{u"a\r\n--Mo"_s, u"re--, next page: Space"_s, u", next line: Return key, quit: Control-c"_s,
                           u"\r\x1b[K untagged ethe 1/1/1\r\n"_s}
            << u"a\n untagged ethe 1/1/1\n"_s << 1;
        QTest::newRow("prompt erased with blanks between carriage returns")
            << QStringList{u"--More--"_s, PromptRest + u"\r"_s + QString(66, u' ') + u"\rline\n"_s} << u"line\n"_s << 1;
        QTest::newRow("prompt erased with backspaces")
            << QStringList{u"x\n--More--"_s, QString(8, QChar(8)) + u"        "_s + QString(8, QChar(8)) + u"y\n"_s}
            << u"x\ny\n"_s << 1;
        QTest::newRow("two prompts") << QStringList{u"1\n--More--"_s, PromptRest + u"\r\x1b[K2\n--More--"_s,
                                                    PromptRest + u"\r\x1b[K3\n"_s}
                                     << u"1\n2\n3\n"_s << 2;
        // Dashes and the word itself inside text are text.
        QTest::newRow("dashes in a name") << QStringList{u"vlan 10 name Gäste--WLAN by port\n"_s}
                                          << u"vlan 10 name Gäste--WLAN by port\n"_s << 0;
        QTest::newRow("more dashes before the word") << QStringList{u"---More--x\n"_s} << u"---More--x\n"_s << 0;
        // A "--More--" the switch does not erase is text, the rest of its line kept.
        QTest::newRow("name holding the prompt's start")
            << QStringList{u" port-name Kamera--More--, Raum 2\r\n x\r\n"_s} << u" port-name Kamera--More--, Raum 2\n x\n"_s << 1;
        QTest::newRow("name ending in the word, CR LF")
            << QStringList{u" port-name A--More--\r\nB\r\n"_s} << u" port-name A--More--\nB\n"_s << 1;
        QTest::newRow("8-bit CSI") << QStringList{u"a\u009b1;31mb\u009b"_s, u"Kc"_s} << u"abc"_s << 0;
        QTest::newRow("8-bit OSC ended by 8-bit ST") << QStringList{u"t\u009d0;titel\u009crest"_s} << u"trest"_s << 0;
        QTest::newRow("8-bit OSC ended by BEL") << QStringList{u"t\u009d2;x\u0007rest"_s} << u"trest"_s << 0;
        QTest::newRow("C1, BEL, DEL and other C0 dropped")
            << QStringList{u"a\u0085b\u0007c\u007fd\u0001e\u009af\tg\n"_s} << u"abcdef\tg\n"_s << 0;
        QTest::newRow("word followed by text") << QStringList{u" port-name --More--\n"_s} << u" port-name --More--\n"_s
                                               << 0;
        QTest::newRow("dash at the end of the output") << QStringList{u"a-"_s} << u"a-"_s << 0;
    }
    void pieces()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, clean);
        QFETCH(int, prompts);
        const TFed fed = FeedAll(pieces);
        QCOMPARE(fed.Text, clean);
        QCOMPARE(fed.Prompts, prompts);
        QVERIFY(!fed.Awaiting);
    }

    // The switch waits at a prompt whose word came last; once it erased the prompt, it no
    // longer does.
    void awaitingKey()
    {
        TTerminalFilter filter;
        QCOMPARE(filter.Feed(u"x\r\n--More--"_s), u"x\n"_s);
        QVERIFY(filter.AwaitingKey());
        QCOMPARE(filter.PromptCount(), 1);
        QCOMPARE(filter.Feed(PromptRest), QString());
        QVERIFY(filter.AwaitingKey());
        QCOMPARE(filter.Feed(u"\r\x1b[Ky\r\n"_s), u"y\n"_s);
        QVERIFY(!filter.AwaitingKey());
        // Only a beginning of the word: held back, no prompt yet.
        QCOMPARE(filter.Feed(u"--Mor"_s), QString());
        QVERIFY(!filter.AwaitingKey());
        QCOMPARE(filter.Feed(u"e--"_s), QString());
        QVERIFY(filter.AwaitingKey());
        QCOMPARE(filter.PromptCount(), 2);
    }

    // Wherever one read ends and the next begins, the text comes out the same.
    void everyCut_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("sequences and a prompt")
            << u"port-name Ka\x1b[7m--More--"_s + PromptRest
                   + u"\r\x1b[K\x1b]0;titel\x07mera\r\n vlan 10 name \"A--B\"\r\n\x1b[1;31mEnde\x1b[0m\r\nSW#"_s
            << u"port-name Kamera\n vlan 10 name \"A--B\"\nEnde\nSW#"_s;
        QTest::newRow("8-bit forms and C1")
            << u"a\u009b7mb\u009d0;titel\u009cc\u0085\u0007d\u0090x\u001b\\e\r\n"_s << u"abcde\n"_s;
        QTest::newRow("names holding the word, and a prompt")
            << u" port-name X--More--, Y\r\n port-name Z--More--\r\n--More--"_s + PromptRest
                   + u"\r\x1b[K end\r\nSW#"_s
            << u" port-name X--More--, Y\n port-name Z--More--\n end\nSW#"_s;
        QTest::newRow("word at the end of a line, then text")
            << u"a--More--\r\nb--More--x\r\n"_s << u"a--More--\nb--More--x\n"_s;
    }
    void everyCut()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(FeedAll({raw}).Text, clean);
        for (qsizetype cut = 1; cut < raw.size(); ++cut)
            QVERIFY2(FeedAll({raw.left(cut), raw.mid(cut)}).Text == clean, qPrintable(QString::number(cut)));
        QString oneByOne;
        TTerminalFilter filter;
        for (const QChar c : raw)
            oneByOne += filter.Feed(QStringView(&c, 1));
        QCOMPARE(oneByOne + filter.Flush(), clean);
    }
};

TALMERO_TEST(TestTerminalFilter)
#include "tst_terminalfilter.moc"
