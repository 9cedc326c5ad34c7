// The window program's self-test writes no core file when it crashes: aborted (SIGABRT) once
// it has started its demo stack, whose login it holds, under a core-file limit that lets a
// plain program dump.
#include "abortkit.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestSelfTestCoreDump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abortedSelfTestWritesNoCore()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!MachineWritesCores(folder.path()))
            QSKIP("this machine writes no core files (core_pattern or limits), nothing to compare against");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TALMERO_CONFIG_DIR"_s, folder.filePath(u"config"_s));
        env.insert(u"TALMERO_BACKUP_DIR"_s, folder.filePath(u"backups"_s));
        const TChild program =
            Spawn(QStringLiteral(TALMERO_BUILD_DIR "/app/talmero"), {u"--self-test"_s}, folder.path(), env);
        QVERIFY(program.Pid > 0);

        // Aborted as soon as plink runs for the demo stack: the program then holds the login.
        // The whole self-test takes a few hundred milliseconds, so it is watched closely.
        const auto isPlink = [](pid_t Pid) {
            QFile comm(u"/proc/%1/comm"_s.arg(Pid));
            return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "plink";
        };
        QList<pid_t> children;
        QElapsedTimer waited;
        waited.start();
        while (std::none_of(children.cbegin(), children.cend(), isPlink) && waited.elapsed() < 20000) {
            int status = 0;
            QVERIFY2(::waitpid(program.Pid, &status, WNOHANG) == 0, "the self-test ended before it was aborted");
            QThread::usleep(500);
            children = ChildrenOf(program.Pid);
        }
        QVERIFY2(std::any_of(children.cbegin(), children.cend(), isPlink), "the self-test started no plink");
        const int status = AbortAndWait(program);
        for (const pid_t child : std::as_const(children)) {
            for (const pid_t grandchild : ChildrenOf(child))
                ::kill(grandchild, SIGKILL);
            ::kill(child, SIGKILL); // none left behind
        }
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
        QVERIFY2(!WCOREDUMP(status), "talmero --self-test dumped core");
        QCOMPARE(CoreFiles(folder.path()), QStringList());
    }
};

TALMERO_TEST(TestSelfTestCoreDump)
#include "tst_coredump_selftest.moc"
