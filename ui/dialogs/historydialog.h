// THistoryDialog: the change record of a site ("Verlauf") in a table, newest first, filtered
// by stack and by text; a record's details in the text viewer; the shown records exported as
// CSV (UTF-8 with byte-order mark, ";").
#pragma once

#include "sites/changerecord.h"
#include "ui/dialogs/basedialog.h"

#include <QList>
#include <utility>

class QComboBox;
class QTableView;

namespace Kelmar {

class TChangeRecordTableModel;

class THistoryDialog : public TBaseDialog {
    Q_OBJECT
public:
    // Stacks: id and name of each stack of the site, for the filter. Damaged: lines of the
    // file that were no record.
    THistoryDialog(IUserInteraction &User, const QString &SiteName, const QList<TChangeRecord> &Records,
                   const QList<std::pair<QString, QString>> &Stacks, int Damaged, QWidget *Parent = nullptr);

    QComboBox *StackFilter() const { return FStack; }
    QLineEdit *TextFilter() const { return FText; }
    QTableView *Table() const { return FTable; }
    TChangeRecordTableModel *Model() const { return FModel; }
    QLabel *CountLabel() const { return FCount; }
    QPushButton *DetailsButton() const { return FDetails; }
    QPushButton *ExportButton() const { return FExport; }

private:
    void Refilter();
    void ShowDetails();
    void ExportCsv();

    QList<TChangeRecord> FRecords;
    int FDamaged = 0;
    QComboBox *FStack = nullptr;
    QLineEdit *FText = nullptr;
    QTableView *FTable = nullptr;
    TChangeRecordTableModel *FModel = nullptr;
    QLabel *FCount = nullptr;
    QPushButton *FDetails = nullptr;
    QPushButton *FExport = nullptr;
};

} // namespace Kelmar
