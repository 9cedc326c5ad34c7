// A switch that echoes the password it was just sent and then fails: at the in-band login
// and at "enable", echoed whole, cut short or wrapped, then stalling, hanging up or refusing.
// Real plink against a small SSH server on 127.0.0.1, the apply with its change record; no
// secret may reach the message, the log, the record or any file the run leaves.
#include "core/secretfilter.h"
#include "plan/applyrecord.h"
#include "simssh.h"
#include "sites/changerecord.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QTest>

#include <atomic>
#include <future>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Every piece of the secret a reader could make use of (a few characters of its random part).
QStringList PiecesOf(const QString &Secret)
{
    QStringList pieces;
    for (qsizetype i = 0; i + 5 <= Secret.size(); ++i)
        pieces << Secret.mid(i, 5);
    return pieces;
}

// The first piece of a secret found in the text, or empty.
QString LeakIn(const QString &Text, const QStringList &Secrets)
{
    for (const QString &secret : Secrets)
        for (const QString &piece : PiecesOf(secret))
            if (Text.contains(piece))
                return piece;
    return {};
}

// Every process's command line and environment (those this user may read), joined.
QString AllProcessTexts()
{
    QString texts;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toLongLong() <= 0)
            continue;
        for (const char *what : {"/cmdline", "/environ"}) {
            QFile f(u"/proc/"_s + pid + QLatin1StringView(what));
            if (f.open(QIODevice::ReadOnly))
                texts += QString::fromUtf8(f.readAll().replace('\0', ' ')) + u'\n';
        }
    }
    return texts;
}

} // namespace

class TestSecretEchoE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void echoedSecret_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("ownEnablePassword"); // false: "enable" is answered with the login password
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("then");
        const QList<std::pair<QString, bool>> steps{{u"inband"_s, true}, {u"enable"_s, true}, {u"enable"_s, false}};
        for (const auto &[step, own] : steps)
            for (const QString &echo : {u"whole"_s, u"half"_s, u"wrapped"_s})
                for (const QString &then : {u"stall"_s, u"close"_s, u"refuse"_s})
                    QTest::addRow("%s%s, %s echo, %s", qPrintable(step),
                                  step == u"enable"_s ? (own ? " (enable password)" : " (login password)") : "",
                                  qPrintable(echo), qPrintable(then))
                        << step << own << echo << then;
    }
    void echoedSecret()
    {
        QFETCH(QString, step);
        QFETCH(bool, ownEnablePassword);
        QFETCH(QString, echo);
        QFETCH(QString, then);
        const QString password = RandomPassword(u"Qz7"_s);
        const QString enablePassword = ownEnablePassword ? RandomPassword(u"Jx4"_s) : QString();

        TSimOptions options;
        options.ScriptPath = QStringLiteral(TALMERO_TEST_DATA "/echoswitch.py");
        options.ConfigText = u"hostname ECHO-SW\n"_s;
        options.Password = password;
        options.ExtraArguments = {u"--step"_s, step, u"--echo"_s, echo, u"--then"_s, then};
        TSimStack server(options);
        QString error;
        QVERIFY2(server.Start(&error), qPrintable(error + server.ErrorOutput()));

        TTempFolder folder;
        TSshParams p;
        p.PlinkPath = DefaultPlinkPath();
        p.Host = u"127.0.0.1"_s;
        p.Port = server.Port();
        p.User = u"admin"_s;
        p.Password = password;
        p.EnablePassword = enablePassword;
        p.HostKey = server.Fingerprint();
        p.SettleMs = TestSettleMs;
        p.Timeouts.LoginMs = 1500;
        p.Timeouts.EnableMs = 1500;
        const TApplyRecordInfo info{ChangeRecordFileName(folder.FilePath(u"Site.kmsite"_s), u"site"_s),
                                    u"stack"_s, u"Echo"_s, u"Kommandozeile"_s};
        QStringList log;
        // The apply runs beside a scan of every process while plink is at work.
        auto run = std::async(std::launch::async, [&]() -> QString {
            try {
                ApplyRecorded(info, p, {}, {}, QString(), false, nullptr, [&log](const QString &L) { log << L; },
                              folder.FilePath(u"Sicherungen"_s));
                return u"the login went through"_s;
            } catch (const EKelmarError &e) {
                return e.Message();
            }
        });
        const QStringList secrets{password, ownEnablePassword ? enablePassword : password};
        // A refused login ends within some tens of milliseconds: scanned closely, and the
        // scan must have seen plink at work (its "-P <port>" on its command line).
        QString processLeak;
        bool sawPlink = false;
        const QString plinkPort = u"-P "_s + QString::number(server.Port());
        do {
            const QString texts = AllProcessTexts();
            sawPlink = sawPlink || texts.contains(plinkPort);
            if (processLeak.isEmpty())
                processLeak = LeakIn(texts, secrets);
        } while (run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready);
        const QString message = run.get();
        server.Stop();
        QVERIFY2(processLeak.isEmpty(), qPrintable(u"a process shows "_s + processLeak));
        QVERIFY(sawPlink);
        // The echo reached the message and was taken out there, not merely lost on the way.
        QVERIFY2(message.contains(SecretMark), qPrintable(message));
        QVERIFY2(LeakIn(message, secrets).isEmpty(), qPrintable(message));
        QVERIFY2(LeakIn(log.join(u'\n'), secrets).isEmpty(), qPrintable(log.join(u'\n')));
        const QList<TChangeRecord> records = LoadChangeRecords(info.File);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Message, message);
        // Every file the run left, the record among them.
        QDirIterator files(folder.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int scanned = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString leak = LeakIn(QString::fromUtf8(file.readAll()), secrets);
            QVERIFY2(leak.isEmpty(), qPrintable(file.fileName() + u": "_s + leak));
            ++scanned;
        }
        QVERIFY(scanned >= 1);
    }
};

TALMERO_TEST(TestSecretEchoE2E)
#include "tst_secretecho_e2e.moc"
