// A crash of talmero-cli writes no core file: the program is aborted (SIGABRT) while it
// holds the password it read, under a core-file limit that lets every other program dump.
// A plain program aborted the same way first shows that this machine writes core files at all.
#include "settings/appsettings.h"
#include "sites/sitefile.h"
#include "sites/sitemodel.h"
#include "simsite.h"
#include "simssh.h"
#include "abortkit.h"
#include "ssh/plinksession.h"
#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// A socket on 127.0.0.1 that takes connections into its backlog and never answers; its port.
struct TSilentPort {
    int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int Port = 0;
    TSilentPort()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(Fd, 4) == 0
            && ::getsockname(Fd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
            Port = ntohs(a.sin_port);
    }
    ~TSilentPort() { ::close(Fd); }
};

} // namespace

class TestCliCoreDump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abortedCliWritesNoCore()
    {
        TTempFolder folder;
        const QString work = folder.FilePath(u"arbeit"_s);
        QVERIFY(QDir().mkpath(work));

        if (!MachineWritesCores(work))
            QSKIP("this machine writes no core files (core_pattern or limits), nothing to compare against");

        // A stack behind a port that accepts and stays silent: the program holds the password
        // it read and waits for the switch.
        const TSilentPort silent;
        QVERIFY(silent.Port > 0);
        const QString sites = folder.FilePath(u"Standorte"_s);
        QVERIFY(QDir().mkpath(sites));
        {
            TSettingsFile settings(folder.FilePath(u"settings.ini"_s), DefaultPlinkPath(), sites);
            settings.Load(skDark, 1, 1);
            settings.Settings().SitesDir = sites;
            QVERIFY(settings.Save({}));
            TSite site;
            site.Name = u"Labor"_s;
            PointAt(*site.AddStack(u"Core"_s), silent.Port, u"admin"_s,
                    u"SHA256:AAAAaaaa0000AAAAaaaa0000AAAAaaaa0000AAAAaaa"_s);
            site.SaveToFile(SiteFileName(sites, site.Name, QString()));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TALMERO_CONFIG_DIR"_s, folder.Path());
        env.insert(u"TALMERO_BACKUP_DIR"_s, folder.FilePath(u"backups"_s));
        const TChild cli = Spawn(QStringLiteral(TALMERO_CLI_PROGRAM),
                                 {u"read"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--password-stdin"_s},
                                 work, env);
        QVERIFY(cli.Pid > 0);
        const QByteArray password = RandomPassword(u"Core7"_s).toUtf8() + '\n';
        QCOMPARE(::write(cli.Stdin, password.constData(), size_t(password.size())), ssize_t(password.size()));

        // Aborted once plink runs (the password was read and handed on), or after a while.
        QList<pid_t> plinks;
        QElapsedTimer waited;
        waited.start();
        while (plinks.isEmpty() && waited.elapsed() < 5000) {
            int status = 0;
            QVERIFY2(::waitpid(cli.Pid, &status, WNOHANG) == 0, "talmero-cli ended before it was aborted");
            QThread::msleep(100);
            plinks = ChildrenOf(cli.Pid);
        }
        const int status = AbortAndWait(cli);
        for (const pid_t child : ChildrenOf(cli.Pid) + plinks)
            ::kill(child, SIGKILL); // none left behind
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
        QVERIFY2(!WCOREDUMP(status), "talmero-cli dumped core");
        QCOMPARE(CoreFiles(work), QStringList());
    }
};

TALMERO_TEST(TestCliCoreDump)
#include "tst_coredump_cli.moc"
