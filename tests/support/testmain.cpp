// One main for each test executable: runs every registered test class in turn.
// The application object is a QApplication so widget tests can run (offscreen).
#include "testregistry.h"

#include <QApplication>
#include <QTest>

namespace KelmarTest {
std::vector<TestFactory> &registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}
} // namespace KelmarTest

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failed = 0;
    // KELMAR_TEST_CLASS=<class name> runs only that test class.
    const QByteArray only = qgetenv("KELMAR_TEST_CLASS");
    for (const auto &factory : KelmarTest::registeredTests()) {
        std::unique_ptr<QObject> test = factory();
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
