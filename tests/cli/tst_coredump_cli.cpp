// A crash of talmero-cli writes no core file: the program is aborted (SIGABRT) while it
// holds the password it read, under a core-file limit that lets every other program dump.
// A plain program aborted the same way first shows that this machine writes core files at all.
#include "settings/appsettings.h"
#include "sites/sitefile.h"
#include "sites/sitemodel.h"
#include "simsite.h"
#include "simssh.h"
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

struct TChild {
    pid_t Pid = -1;
    int Stdin = -1; // write end of its standard input
};

// Starts Program in Folder with core files allowed (the hard limit), its input a pipe.
TChild Spawn(const QString &Program, const QStringList &Args, const QString &Folder, const QProcessEnvironment &Env)
{
    std::vector<QByteArray> argBytes{QFile::encodeName(Program)};
    for (const QString &a : Args)
        argBytes.push_back(a.toUtf8());
    std::vector<QByteArray> envBytes;
    for (const QString &e : Env.toStringList())
        envBytes.push_back(e.toUtf8());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(Folder);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    TChild child;
    child.Pid = ::fork();
    if (child.Pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(dir.constData()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    child.Stdin = pipeFds[1];
    return child;
}

// The children of Pid (by their parent in /proc/<child>/stat).
QList<pid_t> ChildrenOf(pid_t Pid)
{
    QList<pid_t> result;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == Pid)
            result << pid_t(entry.toLongLong());
    }
    return result;
}

// Aborts the child and waits for it: the wait status.
int AbortAndWait(const TChild &Child)
{
    ::kill(Child.Pid, SIGABRT);
    int status = 0;
    ::waitpid(Child.Pid, &status, 0);
    ::close(Child.Stdin);
    return status;
}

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

// The files "core" or "core.<pid>" the kernel wrote into Folder.
QStringList CoreFiles(const QString &Folder)
{
    return QDir(Folder).entryList({u"core"_s, u"core.*"_s}, QDir::Files);
}

} // namespace

class TestCliCoreDump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abortedCliWritesNoCore()
    {
        TTempFolder folder;
        const QString work = folder.FilePath(u"arbeit"_s);
        QVERIFY(QDir().mkpath(work));

        // The machine writes core files for a program that keeps them on.
        {
            const TChild control = Spawn(u"/bin/sleep"_s, {u"30"_s}, work, QProcessEnvironment::systemEnvironment());
            QVERIFY(control.Pid > 0);
            QThread::msleep(200);
            const int status = AbortAndWait(control);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
            if (!WCOREDUMP(status))
                QSKIP("this machine writes no core files (core_pattern or limits), nothing to compare against");
            for (const QString &core : CoreFiles(work))
                QFile::remove(QDir(work).filePath(core));
        }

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
