// The window keeps the width the user gave it whatever it shows: a long source line or log
// line never widens it; the log wraps long lines (each stays one line of the log's text), and
// the port table's last column can be scrolled into view.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/porttablemodel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestWindowWidth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longTextsDoNotWidenTheWindow()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.resize(900, 700); // narrower than the controls' natural width
        w.show();
        QCoreApplication::processEvents();
        const int width = w.width();

        kit.ShowFixture();
        const QString longSource = u"Switch 10.20.30.40, "_s + QString(u"sehr lange Quelle "_s).repeated(30);
        w.ShowState(TWindowKit::FixtureState(), longSource, true);
        const QString longLine = u"Zeile: "_s + QString(u"0123456789 "_s).repeated(60) + u"ENDE"_s;
        w.Log(longLine);
        QCoreApplication::processEvents();

        QCOMPARE(w.width(), width);
        QVERIFY2(w.minimumSizeHint().width() <= width, qPrintable(QString::number(w.minimumSizeHint().width())));
        QVERIFY(w.lblSource->text().contains(u"sehr lange Quelle"_s));

        // The log line is whole and one line of the text, shown wrapped over several rows of
        // the log, so nothing lies beyond its right edge.
        QCOMPARE(w.LogView->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(w.LogView->toPlainText().split(u'\n').contains(longLine));
        const QTextBlock block = w.LogView->document()->lastBlock();
        QCOMPARE(block.text(), longLine);
        QVERIFY2(block.layout()->lineCount() > 1, qPrintable(QString::number(block.layout()->lineCount())));
        QCOMPARE(w.LogView->horizontalScrollBar()->maximum(), 0);
        // The cursor rests at the start of the last line, not of its last wrapped row.
        QCOMPARE(w.LogView->textCursor().position(), block.position());

        // The last column of the port table comes into view when scrolled to the right.
        QScrollBar *bar = w.PortGrid->horizontalScrollBar();
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        const int last = w.PortGrid->horizontalHeader()->logicalIndexAt(w.PortGrid->viewport()->width() - 1);
        int lastShown = PortColumnCount - 1;
        while (lastShown > 0 && w.PortGrid->isColumnHidden(lastShown))
            --lastShown;
        QCOMPARE(last, lastShown);
        const int right = w.PortGrid->columnViewportPosition(lastShown) + w.PortGrid->columnWidth(lastShown);
        QVERIFY2(right <= w.PortGrid->viewport()->width(),
                 qPrintable(u"%1 > %2 (Balken %3/%4, Fenster %5)"_s.arg(right).arg(w.PortGrid->viewport()->width())
                                .arg(bar->value()).arg(bar->maximum()).arg(w.width())));
    }
};

TALMERO_TEST(TestWindowWidth)
#include "tst_windowwidth.moc"
