// TConfigCompareDialog and ShowConfigCompareDialog: two configurations of one stack side by
// side, as the VLAN-level differences in a table (per VLAN: exists, name; per port:
// untagged, tagged, name, LAG) and as the changed lines of the text with some context.
#pragma once

#include "core/configdiff.h"
#include "ui/dialogs/basedialog.h"

class QTabWidget;
class QTableView;

namespace Kelmar {

class TConfigDiffTableModel;

class TConfigCompareDialog : public TBaseDialog {
    Q_OBJECT
public:
    // Before and After are parsed here; raises EConfigError when one cannot be read.
    TConfigCompareDialog(IUserInteraction &User, const QString &BeforeCaption, const QString &BeforeText,
                         const QString &AfterCaption, const QString &AfterText, QWidget *Parent = nullptr);

    QLabel *SummaryLabel() const { return FSummary; }
    QTabWidget *Tabs() const { return FTabs; }
    QTableView *Table() const { return FTable; }
    TConfigDiffTableModel *Model() const { return FModel; }
    QPlainTextEdit *TextView() const { return FText; }

private:
    QLabel *FSummary = nullptr;
    QTabWidget *FTabs = nullptr;
    QTableView *FTable = nullptr;
    TConfigDiffTableModel *FModel = nullptr;
    QPlainTextEdit *FText = nullptr;
};

// Shows the comparison until it is closed; raises EConfigError for an unreadable configuration.
void ShowConfigCompareDialog(IUserInteraction &User, const QString &BeforeCaption, const QString &BeforeText,
                             const QString &AfterCaption, const QString &AfterText, QWidget *Parent = nullptr);

} // namespace Kelmar
