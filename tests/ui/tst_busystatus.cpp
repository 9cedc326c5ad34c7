// The busy indicator of long actions: hidden while idle; an action shows its title with a
// running bar; steps show "… i/n" with the bar at that part; a step after the end is ignored.
// In the window, a long action shows it beside "Abbrechen" until the action ends.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/widgets/busystatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestBusyStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepText_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("step of five") << 3 << 5 << u"Lese Konfiguration … 3/5"_s;
        QTest::newRow("no count") << 0 << 0 << u"Lese Konfiguration …"_s;
    }
    void stepText()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(BusyStepText(u"Lese Konfiguration"_s, index, count), text);
    }

    void startStepFinish()
    {
        QWidget window;
        auto *busy = new TBusyStatus(&window);
        window.show();
        QVERIFY(!busy->isVisible());

        busy->Start(u"Vom Switch lesen"_s);
        QVERIFY(busy->isVisible());
        QVERIFY(busy->IsRunning());
        QCOMPARE(busy->Text(), u"Vom Switch lesen …"_s);
        QCOMPARE(busy->Bar()->maximum(), 0); // running without an end

        busy->Step(u"Lese Konfiguration"_s, 3, 5);
        QCOMPARE(busy->Text(), u"Lese Konfiguration … 3/5"_s);
        QCOMPARE(busy->Bar()->maximum(), 5);
        QCOMPARE(busy->Bar()->value(), 3);

        busy->Step(u"Warte auf Antwort"_s);
        QCOMPARE(busy->Text(), u"Warte auf Antwort …"_s);
        QCOMPARE(busy->Bar()->maximum(), 0);

        busy->Finish();
        QVERIFY(!busy->isVisible());
        QVERIFY(!busy->IsRunning());
        busy->Step(u"Zu spät"_s, 5, 5); // queued from a worker after the end
        QVERIFY(!busy->isVisible());
        QVERIFY(busy->Text().isEmpty());
    }

    // A long action of the window: its title stands in the status line while it runs.
    void windowShowsRunningAction()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.show();
        auto *busy = w.findChild<TBusyStatus *>();
        QVERIFY(busy);
        QVERIFY(w.btnCancel->parentWidget()->isAncestorOf(busy)); // in the action row, beside "Abbrechen"
        QVERIFY(!busy->isVisible());

        QSemaphore release;
        w.RunAsync(u"Vom Switch lesen"_s, [&release] { release.tryAcquire(1, 60000); }, nullptr);
        QVERIFY(busy->isVisible());
        QCOMPARE(busy->Text(), u"Vom Switch lesen …"_s);
        release.release();
        QTRY_VERIFY(!w.Busy());
        QVERIFY(!busy->isVisible());
    }
};

TALMERO_TEST(TestBusyStatus)
#include "tst_busystatus.moc"
