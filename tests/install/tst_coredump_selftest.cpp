// The window program's self-test writes no core file when it crashes: aborted (SIGABRT) once
// it has started its demo stack, whose login it holds, under a core-file limit that lets a
// plain program dump.
#include "abortkit.h"
#include "testregistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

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

        // Aborted as soon as its demo stack runs (or plink for it).
        QList<pid_t> children;
        QElapsedTimer waited;
        waited.start();
        while (children.isEmpty() && waited.elapsed() < 20000) {
            int status = 0;
            QVERIFY2(::waitpid(program.Pid, &status, WNOHANG) == 0, "the self-test ended before it was aborted");
            QThread::msleep(50);
            children = ChildrenOf(program.Pid);
        }
        QVERIFY2(!children.isEmpty(), "the self-test started no demo stack");
        QThread::msleep(300);
        children += ChildrenOf(program.Pid);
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
