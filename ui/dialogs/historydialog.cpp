// The change record of a site.
#include "ui/dialogs/historydialog.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "core/textutil.h"
#include "ui/dialogs/textdialog.h"
#include "ui/models/changerecordtablemodel.h"
#include "ui/userinteraction.h"
#include "ui/widgets/recordtable.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

THistoryDialog::THistoryDialog(IUserInteraction &User, const QString &SiteName, const QList<TChangeRecord> &Records,
                               const QList<std::pair<QString, QString>> &Stacks, int Damaged, QWidget *Parent)
    : TBaseDialog(User, u"Verlauf – %1"_s.arg(SiteName), 980, 540, Parent), FRecords(Records), FDamaged(Damaged)
{
    auto *filters = new QWidget;
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(u"Stack:"_s, filters));
    FStack = new QComboBox(filters);
    FStack->setObjectName(u"cbStack"_s);
    FStack->setMinimumWidth(180);
    FStack->addItem(u"Alle Stacks"_s, QString());
    for (const auto &[id, name] : Stacks)
        FStack->addItem(name, id);
    row->addWidget(FStack);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"Suchen:"_s, filters));
    FText = new QLineEdit(filters);
    FText->setObjectName(u"edSearch"_s);
    FText->setPlaceholderText(u"Benutzer, Befehl, Meldung ..."_s);
    FText->setClearButtonEnabled(true);
    row->addWidget(FText, 1);
    AddRow(filters, 26, 4);

    FModel = new TChangeRecordTableModel(this);
    FTable = NewRecordTable(FModel, u"gridHistory"_s, RecordColumnCount, RecordColumnDef);
    AddFill(FTable, 6, 6);

    auto *bar = new QWidget;
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    FDetails = new QPushButton(u"Details ..."_s, bar);
    FDetails->setObjectName(u"btnDetails"_s);
    FExport = new QPushButton(u"CSV exportieren ..."_s, bar);
    FExport->setObjectName(u"btnExportCsv"_s);
    FCount = new QLabel(bar);
    FCount->setObjectName(u"lblCount"_s);
    for (QPushButton *b : {FDetails, FExport}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addSpacing(12);
    buttons->addWidget(FCount, 1);
    AddRow(bar, 28, 0);

    const auto guarded = [this](void (THistoryDialog::*Action)()) {
        return [this, Action] {
            try {
                (this->*Action)();
            } catch (const EKelmarError &e) {
                this->User().ShowError(e.Message());
            }
        };
    };
    connect(FDetails, &QPushButton::clicked, this, guarded(&THistoryDialog::ShowDetails));
    connect(FTable, &QTableView::doubleClicked, this, guarded(&THistoryDialog::ShowDetails));
    connect(FExport, &QPushButton::clicked, this, guarded(&THistoryDialog::ExportCsv));
    connect(FStack, &QComboBox::currentIndexChanged, this, &THistoryDialog::Refilter);
    connect(FText, &QLineEdit::textChanged, this, &THistoryDialog::Refilter);

    OkButton()->setText(u"Schließen"_s);
    CancelButton()->hide();
    Refilter();
}

void THistoryDialog::Refilter()
{
    FModel->Reset(FilterChangeRecords(FRecords, FStack->currentData().toString(), FText->text()));
    QString count = FModel->rowCount() == FRecords.size()
                        ? CountText(FRecords.size(), u"Eintrag"_s, u"Einträge"_s)
                        : u"%1 von %2 Einträgen"_s.arg(FModel->rowCount()).arg(FRecords.size());
    if (FDamaged > 0)
        count += u" – %1 unlesbare Zeile(n) der Datei übersprungen"_s.arg(FDamaged);
    FCount->setText(count);
    if (FModel->rowCount() > 0)
        FTable->selectRow(0);
}

void THistoryDialog::ShowDetails()
{
    const QModelIndex current = FTable->currentIndex();
    if (!current.isValid()) {
        User().ShowMessage(u"Bitte einen Eintrag markieren."_s);
        return;
    }
    const TChangeRecord &r = FModel->Records().at(current.row());
    ShowTextDialog(User(), u"Verlauf – Eintrag"_s,
                   u"%1 – %2 – %3"_s.arg(r.StackName, ChangeResultText(r.Result), r.User), ChangeRecordDetails(r), this);
}

void THistoryDialog::ExportCsv()
{
    QString file = User().SaveFile(u"Verlauf exportieren (CSV)"_s, u"CSV (*.csv)"_s, u"verlauf.csv"_s);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".csv"_s;
    WriteCsvFile(file, ChangeRecordCsvLines(FModel->Records()));
    User().ShowMessage(u"%1 gespeichert:\r\n%2"_s.arg(CountText(FModel->rowCount(), u"Eintrag"_s, u"Einträge"_s),
                                                    QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
}

} // namespace Kelmar
