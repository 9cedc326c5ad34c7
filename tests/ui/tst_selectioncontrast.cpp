// The selected row of the port table stays readable in every skin: in the rendered table the
// text of a selected cell stands out from its background by at least 4.5:1, also on rows with a
// tint (link up, planned change). The contrast formula itself is checked against known pairs.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/porttablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/theme/contrast.h"

#include <QHash>
#include <QImage>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Background (the most frequent colour) and the contrast of the pixel that differs most
// from it, inside one cell of the rendered table.
double CellContrast(const QImage &Image, const QRect &Cell, QColor *Background)
{
    QHash<QRgb, int> counts;
    for (int y = Cell.top(); y <= Cell.bottom(); ++y)
        for (int x = Cell.left(); x <= Cell.right(); ++x)
            ++counts[Image.pixel(x, y)];
    QRgb bg = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            bg = it.key();
        }
    }
    *Background = QColor::fromRgb(bg);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ContrastRatio(QColor::fromRgb(it.key()), *Background));
    return best;
}

} // namespace

class TestSelectionContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("equal") << QColor(0x2E, 0xA0, 0x43) << QColor(0x2E, 0xA0, 0x43) << 1.0;
        QTest::newRow("white on #767676") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
        QTest::newRow("white on pure green") << QColor(Qt::white) << QColor(0, 255, 0) << 1.37;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
        QCOMPARE(ContrastRatio(b, a), ContrastRatio(a, b));
    }

    void readableBackgroundKeepsHue()
    {
        const QColor green(0, 214, 50);
        const QColor fixed = ReadableBackground(green, Qt::white);
        QVERIFY(ContrastRatio(fixed, Qt::white) >= MinTextContrast);
        QVERIFY(fixed.lightnessF() < green.lightnessF());
        QVERIFY(std::abs(fixed.hslHueF() - green.hslHueF()) < 0.02);
        // Already readable: unchanged.
        QCOMPARE(ReadableBackground(QColor(0x20, 0x20, 0x20), Qt::white), QColor(0x20, 0x20, 0x20));
        // Dark text gets a lighter background.
        QVERIFY(ReadableBackground(QColor(0x40, 0x40, 0x40), Qt::black).lightnessF() > 0.25);
    }

    void selectedRowReadable_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<qint64>("port");
        for (TAppSkin skin : AllSkins) {
            const QByteArray name = SkinName(skin).toUtf8();
            QTest::newRow((name + ", plain row").constData()) << int(skin) << qint64(P(1, 1, 9));
            QTest::newRow((name + ", row with planned change").constData()) << int(skin) << qint64(P(1, 1, 4));
        }
    }
    void selectedRowReadable()
    {
        QFETCH(int, skin);
        QFETCH(qint64, port);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        w.RefreshAll();
        w.SetSkin(TAppSkin(skin));
        QCOMPARE(int(CurrentSkin()), skin);
        w.show();
        QVERIFY(w.SelectPort(port));
        QCoreApplication::processEvents();
        const QModelIndex index = w.PortGrid->selectionModel()->selectedRows().value(0);
        QVERIFY(index.isValid());
        const QImage image = w.PortGrid->viewport()->grab().toImage();
        // The cells of the selected row that show text: port, VLANs, names.
        int checked = 0;
        for (int column : {int(pcPort), int(pcIstU), int(pcSollU), int(pcIstName), int(pcSollName)}) {
            const QModelIndex cellIndex = index.siblingAtColumn(column);
            const QRect cell = w.PortGrid->visualRect(cellIndex).adjusted(2, 2, -2, -2);
            if (cell.isEmpty() || cellIndex.data().toString().isEmpty())
                continue;
            ++checked;
            QColor background;
            const double contrast = CellContrast(image, cell, &background);
            QVERIFY2(contrast >= MinTextContrast,
                     qPrintable(u"Spalte %1: Kontrast %2 auf %3"_s.arg(column).arg(contrast).arg(background.name())));
        }
        QVERIFY(checked >= 3);
        w.hide();
    }
};

TALMERO_TEST(TestSelectionContrast)
#include "tst_selectioncontrast.moc"
