// Core dumps are off after DisableCoreDumps: no core file size, not dumpable.
#include "core/coredumps.h"
#include "testregistry.h"

#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>

using namespace Kelmar;

class TestCoreDumps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void disabled()
    {
        // Start from a state in which dumps would be written, so the call has something to do.
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
        limit.rlim_cur = limit.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_CORE, &limit), 0);
        QCOMPARE(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);

        QVERIFY(DisableCoreDumps());
        QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
        QCOMPARE(limit.rlim_cur, rlim_t(0));
        QCOMPARE(limit.rlim_max, rlim_t(0));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
};

TALMERO_TEST(TestCoreDumps)
#include "tst_coredumps_posix.moc"
