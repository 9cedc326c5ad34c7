// Test classes for checking the shared test main itself (see tests/support/CMakeLists.txt):
// an exception escaping one class must not stop the next, and test functions named on the
// command line reach only the class that has them.
#include "testregistry.h"

#include <QTest>

#include <stdexcept>

class TThrowsOut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void throwsOut() { throw std::runtime_error("kaputt"); }
    void neverReached() { QFAIL("ran after an escaped exception in the same class"); }
};

class TRunsAfter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void first() { QVERIFY(true); }
    void second() { QCOMPARE(1 + 1, 2); }
};

TALMERO_TEST(TThrowsOut)
TALMERO_TEST(TRunsAfter)
#include "tst_testmain.moc"
