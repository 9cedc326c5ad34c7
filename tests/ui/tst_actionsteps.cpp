// The steps of a running switch action reach the busy indicator from the action's worker, in
// the order told, after the action's title and before its end.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/widgets/busystatus.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

// Runs an action of three counted steps on the window's worker thread and compares the texts its
// busy indicator shows with the steps the worker told. The worker halts after step two until the
// test sets a flag, so the middle state can be read while the action still runs.
class TestActionSteps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workerStepsReachTheIndicator()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        auto *busy = w.findChild<TBusyStatus *>();
        QVERIFY(busy);
        QStringList shown;
        connect(busy, &TBusyStatus::Shown, this, [&shown](const QString &Text) { shown << Text; });
        std::atomic<bool> release = false;
        // WorkerSteps is called in the capture, on the test's own thread and before the worker
        // starts.
        w.RunAsync(u"Vom Switch lesen"_s, [&release, steps = w.WorkerSteps()] {
            TActionSteps counted(steps, 3);
            counted.Next(u"Verbinde mit 10.0.0.1"_s);
            counted.Next(u"Lese Konfiguration"_s);
            while (!release)
                QThread::msleep(5);
            counted.Next(u"Lese Port-Status"_s);
        }, nullptr);
        // The title and two steps; the third cannot come before release.
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(busy->Text(), u"Lese Konfiguration … 2/3"_s);
        release = true;
        QTRY_VERIFY(!w.Busy());
        QCOMPARE(shown, (QStringList{u"Vom Switch lesen …"_s, u"Verbinde mit 10.0.0.1 … 1/3"_s,
                                     u"Lese Konfiguration … 2/3"_s, u"Lese Port-Status … 3/3"_s}));
        QVERIFY(!busy->IsRunning());
    }
};

TALMERO_TEST(TestActionSteps)
#include "tst_actionsteps.moc"
