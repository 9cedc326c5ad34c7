// One-line labels that end where their space ends: cut with "…" and the whole text as hover
// text when narrow, whole and without hover text when wide; a hover text of the owner's stays;
// in the window the legend of the VLAN tab and the source line behave so on a narrow window.
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/vlantablemodel.h"
#include "ui/widgets/elidedlabel.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestElidedLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void narrowAndWide()
    {
        const QString text = u"Farben: grün = neu, rot = wird gelöscht, gelb = Umbenennung / geänderte Port-Zuordnung."_s;
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *label = new TElidedLabel(text);
        row->addWidget(label);
        row->addStretch(1);
        QVERIFY(label->minimumSizeHint().width() < label->fontMetrics().horizontalAdvance(text) / 4);

        window.resize(160, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QVERIFY(label->width() <= 160);
        QVERIFY(label->IsElided());
        QVERIFY(label->ShownText().endsWith(u"…"_s));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <= label->contentsRect().width());
        QTRY_COMPARE(label->toolTip(), text);

        window.resize(label->fontMetrics().horizontalAdvance(text) + 80, 40);
        QCoreApplication::processEvents();
        QVERIFY(!label->IsElided());
        QTRY_COMPARE(label->toolTip(), QString());

        // A new text that does not fit gets its own hover text.
        const QString longer = text + QString(u" noch mehr"_s).repeated(20);
        label->setText(longer);
        QTRY_COMPARE(label->toolTip(), longer);

        // The owner's hover text is left alone.
        label->setToolTip(u"Eigener Hinweis"_s);
        label->setText(text + u" (neu)"_s);
        window.resize(120, 40);
        QTRY_VERIFY(label->width() <= 120 && label->IsElided()); // the resize reached the label
        QCOMPARE(label->toolTip(), u"Eigener Hinweis"_s);
    }

    // VLAN names and port lists that a column cuts are whole in the hover text.
    void vlanCellsWholeOnHover()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const QString name = u"Verwaltungsnetz_Gebaeude_Nord"_s;
        QVERIFY(kit.PlanVlanName(10, name));
        QAbstractItemModel *model = w.VlanGrid->model();
        bool found = false;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, vcName);
            if (index.data().toString() == name) {
                found = true;
                QCOMPARE(index.data(Qt::ToolTipRole).toString(), name);
                const QModelIndex members = model->index(row, vcUntagged);
                QCOMPARE(members.data(Qt::ToolTipRole).toString(), members.data().toString());
            }
        }
        QVERIFY(found);
    }

    // A narrow window: the source line and the legend of the VLAN tab are cut, whole on hover.
    void windowLabels()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        kit.ShowFixture();
        w.ShowState(TWindowKit::FixtureState(), u"Switch 10.20.30.40, "_s + QString(u"lange Quelle "_s).repeated(40), true);
        w.Tabs->setCurrentWidget(w.TabVlans);
        QCoreApplication::processEvents();
        auto *source = qobject_cast<TElidedLabel *>(w.lblSource);
        QVERIFY(source);
        QVERIFY(source->IsElided());
        QCOMPARE(source->toolTip(), source->text());
        TElidedLabel *legend = nullptr;
        for (TElidedLabel *label : w.TabVlans->findChildren<TElidedLabel *>())
            if (label->text().startsWith(u"Farben:"_s))
                legend = label;
        QVERIFY(legend);
        QVERIFY(legend->width() <= w.TabVlans->width());
        QVERIFY(legend->IsElided());
        QTRY_COMPARE(legend->toolTip(), legend->text());
    }
};

TALMERO_TEST(TestElidedLabel)
#include "tst_elidedlabel.moc"
