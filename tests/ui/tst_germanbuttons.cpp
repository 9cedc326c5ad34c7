// Qt's own German texts: the program's confirmation box, shown for real offscreen, has the
// buttons "Ja" and "Nein" (No as default); a screenshot of it is kept under the build folder.
#include "runfolder.h"
#include "testregistry.h"
#include "ui/start/qttranslations.h"
#include "ui/userinteraction.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestGermanButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmationBoxInGerman()
    {
        QTranslator *translator = LoadQtGermanTranslations(*QCoreApplication::instance());
        QVERIFY2(translator, "qt6-translations-l10n fehlt (scripts/setup installiert es)");

        QStringList buttons;
        QString defaultButton;
        QString screenshot;
        bool saved = false;
        int polls = 0;
        // The box runs its own event loop; this timer looks at it from inside that loop and answers.
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (++polls > 500) // never shown: end the wait instead of hanging
                    watcher.stop();
                return;
            }
            watcher.stop();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            buttons.sort();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            const QString folder = KelmarTest::ScreenshotFolder();
            screenshot = folder + u"/confirm-de.png"_s;
            saved = box->grab().save(screenshot);
            box->button(QMessageBox::No)->click();
        });
        watcher.start();
        TQtUserInteraction user;
        const bool answer = user.Confirm(u"Die geplanten Änderungen jetzt auf den Switch schreiben?"_s, false);

        QCoreApplication::removeTranslator(translator);
        delete translator;
        QVERIFY(!answer);
        QCOMPARE(buttons, (QStringList{u"&Ja"_s, u"&Nein"_s}));
        QCOMPARE(defaultButton, u"&Nein"_s);
        QVERIFY2(saved, qPrintable(screenshot));
    }
};

TALMERO_TEST(TestGermanButtons)
#include "tst_germanbuttons.moc"
