// The device search over the site: field, results table and the summary line.
#include "ui/dialogs/sitedevicesearchdialog.h"
#include "core/textutil.h"

#include "ui/models/sitedevicetablemodel.h"
#include "ui/widgets/recordtable.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

TSiteDeviceSearchDialog::TSiteDeviceSearchDialog(IUserInteraction &User, const TSiteDeviceIndex &Index,
                                                 const QDateTime &Now, const QString &Text, QWidget *Parent)
    : TBaseDialog(User, u"Gerät im Standort suchen"_s, 1000, 520, Parent), FIndex(Index), FNow(Now)
{
    AddLabel(u"MAC-Adresse (jede Schreibweise), IP-Adresse oder Teil einer MAC-Adresse:"_s);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    FEdit = new QLineEdit(row);
    FEdit->setObjectName(u"edSiteDeviceSearch"_s);
    FEdit->setPlaceholderText(u"z.B. 00:50:56:88:00:27, 0050.5688.0027, 10.30.0.27 oder 5688"_s);
    FEdit->setText(Text.trimmed());
    FSearch = new QPushButton(u"Suchen"_s, row);
    FSearch->setObjectName(u"btnSiteDeviceSearch"_s);
    FSearch->setFixedWidth(100);
    line->addWidget(FEdit, 1);
    line->addWidget(FSearch);
    AddRow(row, 26, 2);
    FSummary = AddLabel(QString());
    FSummary->setObjectName(u"lblSiteDeviceSummary"_s);
    FSummary->setTextFormat(Qt::PlainText);

    FModel = new TSiteDeviceTableModel(this);
    FTable = NewRecordTable(FModel, u"SiteDeviceGrid"_s, SiteDeviceColumnCount, SiteDeviceColumnDef);
    AddFill(FTable, 6, 8);

    OkButton()->setText(u"Port zeigen"_s);
    CancelButton()->setText(u"Schließen"_s);
    // Enter searches; a result is picked by double click or "Port zeigen".
    OkButton()->setDefault(false);
    FSearch->setAutoDefault(false);
    FSearch->setDefault(true);
    connect(FSearch, &QPushButton::clicked, this, &TSiteDeviceSearchDialog::Search);
    connect(FTable, &QTableView::doubleClicked, this, [this](const QModelIndex &Index) {
        if (!Index.isValid())
            return;
        FTable->selectRow(Index.row());
        accept();
    });

    if (FEdit->text().isEmpty())
        FSummary->setText(u"Geräte-Tabellen von %1 Stack(s), %2.%3"_s
                              .arg(FIndex.StackCount() - FIndex.StacksWithoutTables().size())
                              .arg(CountText(FIndex.EntryCount(), u"Eintrag"_s, u"Einträge"_s), TablesNote()));
    else
        Search();
    FEdit->setFocus();
}

QString TSiteDeviceSearchDialog::TablesNote() const
{
    const QStringList missing = FIndex.StacksWithoutTables();
    if (missing.isEmpty())
        return {};
    return u" Ohne Geräte-Daten: "_s + missing.join(u", "_s) + u"."_s;
}

void TSiteDeviceSearchDialog::Search()
{
    const QString text = FEdit->text().trimmed();
    const QList<TSiteDeviceHit> hits = FIndex.Find(text);
    FModel->Reset(hits, FNow);
    if (text.isEmpty()) {
        FSummary->setText(u"Bitte eine MAC-Adresse, eine IP-Adresse oder einen Teil einer MAC-Adresse eingeben."_s);
        return;
    }
    if (hits.isEmpty()) {
        FSummary->setText(u"„%1“ wurde in keinem Stack des Standorts gefunden.%2"_s.arg(text, TablesNote()));
        return;
    }
    qsizetype edges = 0;
    while (edges < hits.size() && !hits[edges].Uplink())
        ++edges;
    QString summary;
    if (edges == 0)
        summary = u"%1 Treffer, nur an Uplinks: der Endgerät-Port liegt an keinem gelesenen Stack."_s.arg(hits.size());
    else if (edges == 1)
        summary = u"%1 Treffer. Endgerät-Port: Stack „%2“, Port %3."_s.arg(hits.size())
                      .arg(hits[0].StackName, PortToStr(hits[0].Port));
    else
        summary = u"%1 Treffer, davon %2 an Endgerät-Ports."_s.arg(hits.size()).arg(edges);
    FSummary->setText(summary + TablesNote());
    FTable->selectRow(0);
}

const TSiteDeviceHit *TSiteDeviceSearchDialog::Chosen() const
{
    const QModelIndexList rows = FTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return &FModel->Hits().at(rows.first().row());
}

bool TSiteDeviceSearchDialog::Validate()
{
    if (FModel->rowCount() == 0)
        return Refuse(u"Kein Treffer zum Zeigen – bitte zuerst suchen."_s);
    if (!Chosen())
        return Refuse(u"Bitte einen Treffer wählen."_s);
    return true;
}

bool ShowSiteDeviceSearchDialog(IUserInteraction &User, const TSiteDeviceIndex &Index, const QDateTime &Now,
                                QString &Text, TSiteDeviceHit &Chosen, QWidget *Parent)
{
    TSiteDeviceSearchDialog dialog(User, Index, Now, Text, Parent);
    const bool ok = dialog.Execute();
    Text = dialog.SearchEdit()->text().trimmed();
    if (!ok || !dialog.Chosen())
        return false;
    Chosen = *dialog.Chosen();
    return true;
}

} // namespace Kelmar
