// The "Abbrechen" button without a switch: enabled only while an action runs that carries a
// cancel token; its click cancels that token and the end of the action is logged as cancelled.
// A token locked by the action disables the button with the reason.
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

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
        std::atomic<bool> release{false};
        // The token's lock report reaches the window as the real one does (queued).
        const std::shared_ptr<TCancelToken> token =
            withToken ? std::make_shared<TCancelToken>([&w] {
                QMetaObject::invokeMethod(&w, [&w] { w.CancelAction(); }, Qt::QueuedConnection);
            })
                      : nullptr;
        w.RunAsync(u"Test"_s, [&, token] {
            if (lockFirst)
                locked = token->Lock();
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
        release = true;
        QTRY_VERIFY(!w.Busy());
        const bool cancelled = withToken && !lockFirst;
        QCOMPARE(kit.LogLines().contains(u"Abgebrochen - Verbindung beendet, nichts gespeichert."_s), cancelled);
        QVERIFY(!w.btnCancel->isEnabled());
        QCOMPARE(w.btnCancel->text(), u"Abbrechen"_s);
        QVERIFY(kit.User.Messages.isEmpty());
    }
};

KELMAR_TEST(TestCancelButton)
#include "tst_cancelbutton.moc"
