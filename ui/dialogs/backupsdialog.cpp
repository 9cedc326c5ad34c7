// The backups of a stack.
#include "ui/dialogs/backupsdialog.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "ssh/applytoswitch.h"
#include "ui/dialogs/configcomparedialog.h"
#include "ui/dialogs/textdialog.h"
#include "ui/models/backuptablemodel.h"
#include "ui/userinteraction.h"
#include "ui/widgets/recordtable.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

QString StackBackupFileName(const QString &StackName, TDateTime Time)
{
    return u"%1_vor-Anwenden_%2.cfg"_s.arg(SafeFileName(StackName),
                                          DateTimeToQDateTime(Time).toString(u"yyyyMMdd-HHmmss"_s));
}

TBackupsDialog::TBackupsDialog(IUserInteraction &User, const QString &StackName, const QList<TConfigBackup> &Backups,
                               const QString &Current, const QString &CurrentCaption, QWidget *Parent)
    : TBaseDialog(User, u"Sicherungen – %1"_s.arg(StackName), 820, 480, Parent), FStackName(StackName),
      FBackups(Backups), FCurrent(Current), FCurrentCaption(CurrentCaption)
{
    QLabel *hint = AddLabel(u"%1 Sicherung(en), die neueste oben. Zum Vergleichen zwei markieren – oder eine, um sie "
                            u"mit dem aktuellen Stand zu vergleichen."_s.arg(Backups.size()));
    hint->setObjectName(u"lblHint"_s);

    FModel = new TBackupTableModel(this);
    FModel->Reset(Backups);
    FTable = NewRecordTable(FModel, u"gridBackups"_s, BackupColumnCount, BackupColumnDef, QAbstractItemView::ExtendedSelection);
    AddFill(FTable, 6, 6);

    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto button = [&](const QString &Caption, const QString &Name, void (TBackupsDialog::*Action)()) {
        auto *b = new QPushButton(Caption, bar);
        b->setObjectName(Name);
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, Action] { Guarded(Action); });
        return b;
    };
    FShow = button(u"Anzeigen ..."_s, u"btnShow"_s, &TBackupsDialog::ShowSelected);
    FCompare = button(u"Vergleichen ..."_s, u"btnCompare"_s, &TBackupsDialog::CompareSelected);
    FExport = button(u"Exportieren ..."_s, u"btnExport"_s, &TBackupsDialog::ExportSelected);
    row->addStretch(1);
    FRestore = button(u"Auf diese Sicherung zurückführen"_s, u"btnRestore"_s, &TBackupsDialog::ChooseRestore);
    AddRow(bar, 28, 0);
    connect(FTable, &QTableView::doubleClicked, this, [this] { Guarded(&TBackupsDialog::ShowSelected); });

    OkButton()->setText(u"Schließen"_s);
    CancelButton()->hide();
    if (!Backups.isEmpty())
        SelectRows({0});
}

void TBackupsDialog::SelectRows(const QList<int> &Rows)
{
    QItemSelection selection;
    for (int r : Rows)
        selection.select(FModel->index(r, 0), FModel->index(r, BackupColumnCount - 1));
    FTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QList<int> TBackupsDialog::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : FTable->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TBackupsDialog::OneSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() == 1)
        return rows.front();
    User().ShowMessage(u"Bitte genau eine Sicherung markieren."_s);
    return -1;
}

QString TBackupsDialog::Caption(int Row) const
{
    const TConfigBackup &b = FBackups.at(Row);
    return b.User.isEmpty() ? u"Sicherung vom %1"_s.arg(BackupTimeText(b.Time))
                            : u"Sicherung vom %1 (%2)"_s.arg(BackupTimeText(b.Time), b.User);
}

void TBackupsDialog::ShowSelected()
{
    const int row = OneSelected();
    if (row < 0)
        return;
    const TConfigBackup &b = FBackups.at(row);
    ShowTextDialog(User(), Caption(row), b.File.isEmpty() ? Caption(row) : Caption(row) + u" – "_s + b.File, b.Text,
                   this);
}

void TBackupsDialog::CompareSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() == 2) {
        // Newest first: the higher row is the older backup.
        ShowConfigCompareDialog(User(), Caption(rows[1]), FBackups.at(rows[1]).Text, Caption(rows[0]),
                                FBackups.at(rows[0]).Text, this);
    } else if (rows.size() == 1) {
        if (FCurrent.isEmpty()) {
            User().ShowMessage(u"Für den Vergleich mit dem aktuellen Stand bitte zuerst \"Vom Switch lesen\"."_s);
            return;
        }
        ShowConfigCompareDialog(User(), Caption(rows[0]), FBackups.at(rows[0]).Text, FCurrentCaption, FCurrent, this);
    } else {
        User().ShowMessage(u"Bitte eine Sicherung (Vergleich mit dem aktuellen Stand) oder zwei Sicherungen markieren."_s);
    }
}

void TBackupsDialog::ExportSelected()
{
    const int row = OneSelected();
    if (row < 0)
        return;
    const TConfigBackup &b = FBackups.at(row);
    QString file = User().SaveFile(u"Sicherung exportieren"_s, u"Konfiguration (*.cfg);;Alle Dateien (*)"_s,
                                   StackBackupFileName(FStackName, b.Time));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".cfg"_s;
    WriteBackupFile(file, b.Text);
    User().ShowMessage(u"Sicherung gespeichert:\r\n"_s + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void TBackupsDialog::ChooseRestore()
{
    const int row = OneSelected();
    if (row < 0)
        return;
    FRestoreIndex = row;
    accept();
}

void TBackupsDialog::Guarded(void (TBackupsDialog::*Action)())
{
    try {
        (this->*Action)();
    } catch (const EKelmarError &e) {
        User().ShowError(e.Message());
    } catch (const std::exception &e) {
        User().ShowError(QString::fromUtf8(e.what()));
    }
}

} // namespace Kelmar
