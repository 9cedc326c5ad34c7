// Every state visible in every skin, measured on rendered pixels: an unticked check box, radio
// button and list check stand out from the window or field around them by at least 3:1; the
// orange of a changed unit reads at 4.5:1 on the list; a selected VLAN row stands 3:1 apart
// from the rows tinted "neu", "wird gelöscht", "umbenennen" and "Ports geändert" and from plain rows.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/vlantablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/theme/contrast.h"

#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The most frequent colour inside Area.
QColor MainColour(const QImage &Image, const QRect &Area)
{
    QHash<QRgb, int> counts;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            ++counts[Image.pixel(x, y)];
    QRgb main = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            main = it.key();
        }
    return QColor::fromRgb(main);
}

// The strongest contrast of any pixel inside Area against Against.
double BestContrast(const QImage &Image, const QRect &Area, const QColor &Against)
{
    double best = 1;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            best = std::max(best, ContrastRatio(QColor::fromRgb(Image.pixel(x, y)), Against));
    return best;
}

void AddSkinRows()
{
    QTest::addColumn<int>("skin");
    for (TAppSkin skin : AllSkins)
        QTest::newRow(SkinName(skin).toUtf8().constData()) << int(skin);
}

TVlanRowInfo VlanRow(int Vid, int Kind, const QString &Status)
{
    TVlanRowInfo row;
    row.Vid = Vid;
    row.Kind = Kind;
    row.Cells[vcVlan] = QString::number(Vid);
    row.Cells[vcIstName] = u"Name%1"_s.arg(Vid);
    row.Cells[vcName] = u"Name%1"_s.arg(Vid);
    row.Cells[vcStatus] = Status;
    row.Cells[vcUntagged] = u"1/1/%1"_s.arg(Vid);
    row.Cells[vcUntaggedCount] = u"1"_s;
    return row;
}

} // namespace

class TestSkinContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { ApplySkin(skLight); }

    void uncheckedControlsVisible_data() { AddSkinRows(); }
    void uncheckedControlsVisible()
    {
        QFETCH(int, skin);
        ApplySkin(TAppSkin(skin));
        QCOMPARE(int(CurrentSkin()), skin);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new QCheckBox(u"Schreiben (write memory)"_s);
        auto *radio = new QRadioButton(u"Nur diesen Stack"_s);
        auto *list = new QListWidget;
        auto *item = new QListWidgetItem(u"VLAN 10 (Buero)"_s, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        layout->addWidget(box);
        layout->addWidget(radio);
        layout->addWidget(list);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = window.grab().toImage();
        const QColor background = window.palette().color(QPalette::Window);
        // The indicators as the style places them.
        QStyleOptionButton option;
        option.initFrom(box);
        QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        indicator.translate(box->mapTo(&window, QPoint(0, 0)));
        const double boxContrast = BestContrast(image, indicator, background);
        option.initFrom(radio);
        QRect dot = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        dot.translate(radio->mapTo(&window, QPoint(0, 0)));
        const double radioContrast = BestContrast(image, dot, background);
        // The check of a list item stands out from the field (Base) it lies on.
        const QRect itemRect = list->visualItemRect(item).translated(list->viewport()->mapTo(&window, QPoint(0, 0)));
        const QRect checkArea(itemRect.left(), itemRect.top(), itemRect.height(), itemRect.height());
        const double listContrast = BestContrast(image, checkArea, list->palette().color(QPalette::Base));

        QVERIFY2(boxContrast >= MinControlContrast, qPrintable(u"Kontrollkästchen %1"_s.arg(boxContrast)));
        QVERIFY2(radioContrast >= MinControlContrast, qPrintable(u"Optionsfeld %1"_s.arg(radioContrast)));
        QVERIFY2(listContrast >= MinControlContrast, qPrintable(u"Listen-Häkchenfeld %1"_s.arg(listContrast)));
    }

    // The unit entry of a unit with planned changes, bold orange, on the list's field.
    void changedUnitReadable_data() { AddSkinRows(); }
    void changedUnitReadable()
    {
        QFETCH(int, skin);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        w.SetSkin(TAppSkin(skin));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAbstractItemModel *units = w.lbUnits->model();
        QModelIndex changed;
        for (int row = 0; row < units->rowCount(); ++row) {
            const QModelIndex index = units->index(row, 0);
            if (index.data(Qt::ForegroundRole).isValid() && !w.lbUnits->selectionModel()->isSelected(index))
                changed = index;
        }
        QVERIFY2(changed.isValid(), "kein geänderter, nicht gewählter Eintrag in der Liste der Switche");
        const QImage image = w.lbUnits->viewport()->grab().toImage();
        const QRect entry = w.lbUnits->visualRect(changed).adjusted(2, 2, -2, -2);
        const QColor background = MainColour(image, entry);
        const double contrast = BestContrast(image, entry, background);
        QVERIFY2(contrast >= MinTextContrast, qPrintable(u"Kontrast %1 auf %2"_s.arg(contrast).arg(background.name())));
        // The entry really is drawn in the orange (not in the plain text colour).
        const QColor orange = changed.data(Qt::ForegroundRole).value<QBrush>().color();
        QVERIFY(orange.hslSaturationF() > 0.5);
        w.hide();
    }

    // A selected row on the VLAN tab against the tinted rows and a plain one, cell by cell.
    void selectedVlanRowDistinct_data() { AddSkinRows(); }
    void selectedVlanRowDistinct()
    {
        QFETCH(int, skin);
        ApplySkin(TAppSkin(skin));
        TVlanTableModel model;
        model.Reset({VlanRow(10, vkUnchanged, QString()), VlanRow(20, vkNew, u"neu"_s),
                     VlanRow(30, vkDeleted, u"wird gelöscht"_s), VlanRow(40, vkRenamed, u"umbenennen"_s),
                     VlanRow(50, vkPortsChanged, u"Ports geändert"_s), VlanRow(60, vkNew, u"neu"_s)});
        QTableView view;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.verticalHeader()->hide();
        view.resize(900, 260);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        const int selectedRow = 5; // VLAN 60, itself "neu"
        view.selectRow(selectedRow);
        QCoreApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        const auto cellColour = [&](int Row, int Column) {
            return MainColour(image, view.visualRect(model.index(Row, Column)).adjusted(1, 1, -1, -1));
        };
        for (int column : {int(vcVlan), int(vcName), int(vcStatus), int(vcUntagged)}) {
            const QColor selected = cellColour(selectedRow, column);
            for (int row = 0; row < selectedRow; ++row) {
                const QColor other = cellColour(row, column);
                const double contrast = ContrastRatio(selected, other);
                QVERIFY2(contrast >= MinControlContrast,
                         qPrintable(u"Spalte %1, Zeile %2: gewählt %3 gegen %4, %5:1"_s.arg(column).arg(row)
                                        .arg(selected.name(), other.name()).arg(contrast)));
            }
        }
    }
};

TALMERO_TEST(TestSkinContrast)
#include "tst_skincontrast.moc"
