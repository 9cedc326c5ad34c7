// The window on a small screen (1366 x 768, the offscreen platform configured with that one
// screen): it opens no larger than the screen's free area, and every control of the top rows
// (menu, connection row, action row) lies whole inside the window and the screen.
//
// The platform's screen is fixed when the application starts, so the check runs in a second
// run of this test program, started with the screen configuration; the first run starts it
// and reports its result.
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

constexpr int ScreenWidth = 1366;
constexpr int ScreenHeight = 768;
const char *const ChildMarker = "TALMERO_SMALL_SCREEN_RUN";

QString Describe(const QWidget *W)
{
    QString name = W->objectName();
    if (const auto *b = qobject_cast<const QAbstractButton *>(W))
        name = b->text();
    return u"%1 „%2“"_s.arg(QString::fromLatin1(W->metaObject()->className()), name);
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smallScreen()
    {
        if (qEnvironmentVariableIsSet(ChildMarker)) {
            CheckWindowOnThisScreen();
            return;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(u"screen.json"_s);
        {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(R"({"screens": [{"name": "klein", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "dpr": 1}]})")
                        .arg(ScreenWidth)
                        .arg(ScreenHeight)
                        .toUtf8());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
        // The options are split at colons: a drive letter would cut an absolute name.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + QDir::current().relativeFilePath(config));
#else
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config);
#endif
        env.insert(QString::fromLatin1(ChildMarker), u"1"_s);
        env.remove(u"TALMERO_TEST_CLASS"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"-class"_s, u"TestScreenFit"_s, u"smallScreen"_s});
        QVERIFY(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(120000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(ended, qPrintable(output));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(u"PASS   : TestScreenFit::smallScreen()"_s), qPrintable(output));
    }

private:
    void CheckWindowOnThisScreen()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry(), QRect(0, 0, ScreenWidth, ScreenHeight)); // the configuration took hold
        const QRect available = screen->availableGeometry();

        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();

        QVERIFY2(available.contains(w.frameGeometry()),
                 qPrintable(u"Fenster %1,%2 %3x%4, kleinste Höhe: Log %5, Reiter %6, Liste %7"_s.arg(w.frameGeometry().x())
                                .arg(w.frameGeometry().y()).arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height()).arg(w.LogView->minimumSizeHint().height())
                                .arg(w.Tabs->minimumSizeHint().height())
                                .arg(w.lbUnits->parentWidget()->minimumSizeHint().height())));
        const QRect window = w.rect();
        const auto inside = [&](const QWidget *Control) {
            const QRect r(Control->mapTo(&w, QPoint(0, 0)), Control->size());
            const QRect global(Control->mapToGlobal(QPoint(0, 0)), Control->size());
            return window.contains(r) && available.contains(global)
                && Control->visibleRegion().boundingRect() == Control->rect(); // not cut by a parent
        };

        // The menu: the bar and each of its menus shown in it (none pushed into an overflow).
        QMenuBar *bar = w.menuBar();
        QVERIFY(inside(bar));
        int menus = 0;
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            ++menus;
            const QRect r = bar->actionGeometry(action);
            QVERIFY2(!r.isEmpty() && bar->rect().contains(r), qPrintable(action->text()));
        }
        QVERIFY(menus >= 3);

        // The connection row and the action row: every control in them.
        int controls = 0;
        for (const QWidget *row : {w.edHost->parentWidget(), w.btnReadSwitch->parentWidget()}) {
            for (const QWidget *control : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisible())
                    continue;
                ++controls;
                QVERIFY2(inside(control), qPrintable(Describe(control)));
            }
        }
        QVERIFY(controls >= 10);
        for (const QWidget *control : {static_cast<QWidget *>(w.btnApply), static_cast<QWidget *>(w.btnCancel),
                                       static_cast<QWidget *>(w.cbWriteMem), static_cast<QWidget *>(w.btnSettings)})
            QVERIFY2(inside(control), qPrintable(Describe(control)));
    }
};

TALMERO_TEST(TestScreenFit)
#include "tst_screenfit.moc"
