// The "Abbrechen" button without a switch: enabled only while an action runs that carries a
// cancel token; its click cancels that token and the end of the action is logged as cancelled.
// A token locked by the action disables the button with the reason. A cancel that comes when
// the action has already ended still drops its result and is logged.
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestCancelButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cancelButton_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("lockFirst");
        QTest::newRow("action without token") << false << false;
        QTest::newRow("cancellable action") << true << false;
        QTest::newRow("action that locked its token") << true << true;
    }
    void cancelButton()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, lockFirst);
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        QVERIFY(!w.btnCancel->isEnabled());
        QCOMPARE(w.btnCancel->text(), u"Abbrechen"_s);

        std::atomic<bool> locked{false};
        QSemaphore release;
        // The token's lock report reaches the window as the real one does (queued).
        const std::shared_ptr<TCancelToken> token =
            withToken ? std::make_shared<TCancelToken>([&w] {
                QMetaObject::invokeMethod(&w, [&w] { w.CancelAction(); }, Qt::QueuedConnection);
            })
                      : nullptr;
        w.RunAsync(u"Test"_s, [&, token] {
            if (lockFirst)
                locked = token->Lock();
            release.tryAcquire(1, 60000);
        }, token);
        QVERIFY(w.Busy());
        if (lockFirst) {
            QTRY_VERIFY(locked.load());
            QTRY_COMPARE(w.btnCancel->text(), u"Nicht mehr abbrechbar"_s);
            QVERIFY(!w.btnCancel->isEnabled());
            QVERIFY(w.btnCancel->toolTip().contains(u"halb geändert"_s));
            QVERIFY(!token->Cancel());
        } else {
            QCOMPARE(w.btnCancel->isEnabled(), withToken);
            if (withToken) {
                w.btnCancel->click();
                QVERIFY(token->IsCancelled());
                QVERIFY(!w.btnCancel->isEnabled());
            }
        }
        release.release();
        QTRY_VERIFY(!w.Busy());
        const bool cancelled = withToken && !lockFirst;
        QCOMPARE(kit.LogLines().contains(u"Abgebrochen - Verbindung beendet, nichts gespeichert."_s), cancelled);
        QVERIFY(!w.btnCancel->isEnabled());
        QCOMPARE(w.btnCancel->text(), u"Abbrechen"_s);
        QVERIFY(kit.User.Messages.isEmpty());
    }

    // The action has ended and queued its completion when "Abbrechen" comes: its result is
    // dropped (the action's own completion looks at the token) and the log says so.
    void cancelAfterTheLastAnswer()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        auto token = std::make_shared<TCancelToken>();
        bool stored = false;
        w.RunAsync(u"Test"_s, [&w, &stored, token] {
            QMetaObject::invokeMethod(&w, [&stored, token] {
                if (!token->IsCancelled())
                    stored = true;
            }, Qt::QueuedConnection);
        }, token);
        QThreadPool::globalInstance()->waitForDone(); // ended, its completions not yet run
        QVERIFY(w.btnCancel->isEnabled());
        w.btnCancel->click();
        QTRY_VERIFY(!w.Busy());
        QVERIFY(!stored);
        QVERIFY(kit.LogLines().contains(u"Abbrechen ..."_s));
        QVERIFY(kit.LogLines().contains(u"Abgebrochen - Verbindung beendet, nichts gespeichert."_s));
    }
};

TALMERO_TEST(TestCancelButton)
#include "tst_cancelbutton.moc"
