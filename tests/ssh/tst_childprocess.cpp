// The process layer with real child programs: argument passing without a shell, joined
// output, the secret channel, input after the child has gone, termination.
#include "ssh/childprocess.h"
#include "ssh/ssherror.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Everything the child writes until its output ends.
QByteArray ReadAll(TChildProcess &Child)
{
    QByteArray all;
    char buffer[4096];
    qsizetype n;
    while ((n = Child.Read(buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    return all;
}

// The test's own child program (tests/ssh/childprobe), built beside this test.
QString Probe()
{
#ifdef Q_OS_WIN
    const QString name = u"kelmar_childprobe.exe"_s;
#else
    const QString name = u"kelmar_childprobe"_s;
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

#ifdef Q_OS_WIN
const QString SecretPrefix = u"\\\\.\\pipe\\"_s;
#else
const QString SecretPrefix = u"/dev/fd/"_s;
#endif

} // namespace

class TestChildProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Arguments arrive verbatim: no shell splits, expands or interprets them.
    void argumentsVerbatim_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("blanks and quotes") << QStringList{u"a b"_s, u"\"q\""_s, u"'s'"_s};
        QTest::newRow("shell characters") << QStringList{u"$HOME"_s, u"`id`"_s, u"x;y|z"_s, u"*"_s};
        QTest::newRow("cmd characters") << QStringList{u"%PATH%"_s, u"a^b"_s, u"x&y"_s, u"<in>"_s, u"!v!"_s};
        QTest::newRow("umlaut and empty") << QStringList{u"Büro"_s, QString()};
        // Backslashes are literal except before a quote, where the quoting doubles them.
        QTest::newRow("backslashes") << QStringList{u"C:\\Program Files\\"_s, u"a\\\"b"_s, u"\\"_s,
                                                    u"\\\\\"x y"_s};
        QTest::newRow("quote only and tab") << QStringList{u"\""_s, u"a\tb"_s, u"\"\""_s};
    }
    void argumentsVerbatim()
    {
        QFETCH(QStringList, args);
        TChildProcess child;
        child.Start(Probe(), QStringList{u"args"_s} + args);
        child.CloseInput();
        QByteArray expected;
        for (const QString &a : args)
            expected += '[' + a.toUtf8() + "]\n";
        QCOMPARE(ReadAll(child), expected);
        QVERIFY(child.WaitForExit(10000));
    }

    void errorJoinedToOutput()
    {
        TChildProcess child;
        child.Start(Probe(), {u"joined"_s});
        child.CloseInput();
        QCOMPARE(ReadAll(child), QByteArray("one\ntwo\nthree\n"));
    }

    void inputReachesChild()
    {
        TChildProcess child;
        child.Start(Probe(), {u"cat"_s});
        QVERIFY(child.Write("line 1\nline 2\n"));
        child.CloseInput();
        QCOMPARE(ReadAll(child), QByteArray("line 1\nline 2\n"));
    }

    // The secret is readable once by the child under the returned name.
    void secretChannel_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("password") << QByteArray("Geheim \"7\" ä");
        QTest::newRow("long") << QByteArray(3000, 'k');
    }
    void secretChannel()
    {
        QFETCH(QByteArray, secret);
        TChildProcess child;
        const QString name = child.AddSecretInput(secret);
        QVERIFY2(name.startsWith(SecretPrefix), qPrintable(name));
        child.Start(Probe(), {u"cat"_s, name});
        child.CloseInput();
        QCOMPARE(ReadAll(child), secret);
    }

    // A second open of the name gives nothing more: at its end on POSIX, refused on Windows.
    void secretReadOnce()
    {
        TChildProcess child;
        const QString name = child.AddSecretInput("Geheim");
        child.Start(Probe(), {u"cat"_s, name, name});
        child.CloseInput();
        const QByteArray all = ReadAll(child);
        QVERIFY2(all == "Geheim" || all == "Geheim!open\n", all.constData());
        QVERIFY(child.WaitForExit(10000));
    }

    void secretTooLargeRefused()
    {
        TChildProcess child;
        bool raised = false;
        try {
            child.AddSecretInput(QByteArray(1 << 20, 's'));
        } catch (const ESshError &e) {
            raised = !e.Message().isEmpty();
        }
        QVERIFY(raised);
    }

    // Writing to a child that has gone returns false instead of ending this program.
    void writeAfterChildEnded()
    {
        TChildProcess child;
        child.Start(Probe(), {u"true"_s});
        QVERIFY(child.WaitForExit(10000));
        QVERIFY(child.HasExited());
        QCOMPARE(ReadAll(child), QByteArray());
        QCOMPARE(child.Write("exit\r"), false);
    }

    void terminateStuckChild()
    {
        TChildProcess child;
        child.Start(Probe(), {u"sleep"_s, u"600"_s});
        QCOMPARE(child.HasExited(), false);
        QCOMPARE(child.WaitForExit(50), false);
        child.Terminate();
        QVERIFY(child.WaitForExit(10000));
        QCOMPARE(ReadAll(child), QByteArray());
    }

    // A read blocked on a child that keeps its output open returns once cancelled.
    void cancelRead()
    {
        TChildProcess child;
        child.Start(Probe(), {u"sleep"_s, u"600"_s});
        child.CancelRead();
        char buffer[16];
        QCOMPARE(child.Read(buffer, sizeof buffer), qsizetype(0));
    }

    void missingProgram()
    {
        TChildProcess child;
        bool raised = false;
        try {
            child.Start(u"/nonexistent/program"_s, {});
        } catch (const ESshError &e) {
            raised = !e.Message().isEmpty();
        }
        QVERIFY(raised);
        QCOMPARE(child.IsStarted(), false);
    }
};

TALMERO_TEST(TestChildProcess)
#include "tst_childprocess.moc"
