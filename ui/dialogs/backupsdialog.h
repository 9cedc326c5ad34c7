// TBackupsDialog: the backups of one stack ("Sicherungen"), newest first, with time, user,
// machine, size and file; one is shown in the text viewer, two are compared (or one with the
// current configuration), one is written to a file, and one can be chosen to return the
// stack to ("Auf diese Sicherung zurückführen"), which closes the dialog with that choice.
#pragma once

#include "sites/sitemodel.h"
#include "ui/dialogs/basedialog.h"

class QTableView;

namespace Kelmar {

class TBackupTableModel;

// The file name a stack's backup is written under for the user: "<stack>_vor-Anwenden_<time>.cfg".
QString StackBackupFileName(const QString &StackName, TDateTime Time);

class TBackupsDialog : public TBaseDialog {
    Q_OBJECT
public:
    // Current: the stack's configuration as shown (empty: none read yet), named by CurrentCaption.
    TBackupsDialog(IUserInteraction &User, const QString &StackName, const QList<TConfigBackup> &Backups,
                   const QString &Current, const QString &CurrentCaption, QWidget *Parent = nullptr);

    QTableView *Table() const { return FTable; }
    TBackupTableModel *Model() const { return FModel; }
    QPushButton *ShowButton() const { return FShow; }
    QPushButton *CompareButton() const { return FCompare; }
    QPushButton *ExportButton() const { return FExport; }
    QPushButton *RestoreButton() const { return FRestore; }
    // Selects the backups at these rows (and no others).
    void SelectRows(const QList<int> &Rows);
    // The backup chosen with "Auf diese Sicherung zurückführen"; -1 when none was.
    int RestoreIndex() const { return FRestoreIndex; }

private:
    QList<int> SelectedRows() const;
    // The one selected row, or -1 after telling the user to select one.
    int OneSelected();
    QString Caption(int Row) const;
    void ShowSelected();
    void CompareSelected();
    void ExportSelected();
    void ChooseRestore();
    // Runs an action of a button; a failure is shown in a box, the dialog stays open.
    void Guarded(void (TBackupsDialog::*Action)());

    QString FStackName;
    QList<TConfigBackup> FBackups;
    QString FCurrent;
    QString FCurrentCaption;
    QTableView *FTable = nullptr;
    TBackupTableModel *FModel = nullptr;
    QPushButton *FShow = nullptr;
    QPushButton *FCompare = nullptr;
    QPushButton *FExport = nullptr;
    QPushButton *FRestore = nullptr;
    int FRestoreIndex = -1;
};

} // namespace Kelmar
