// The comparison of two configurations.
#include "ui/dialogs/configcomparedialog.h"

#include "core/runningconfig.h"
#include "ui/models/configdifftablemodel.h"
#include "ui/theme/fixedfont.h"
#include "ui/widgets/recordtable.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

TConfigCompareDialog::TConfigCompareDialog(IUserInteraction &User, const QString &BeforeCaption,
                                           const QString &BeforeText, const QString &AfterCaption,
                                           const QString &AfterText, QWidget *Parent)
    : TBaseDialog(User, u"Vergleich"_s, 900, 600, Parent)
{
    const auto before = ParseRunningConfig(BeforeText);
    const auto after = ParseRunningConfig(AfterText);
    const QList<TConfigDifference> diffs = DiffStates(*before, *after);
    const QList<TTextDiffLine> lines = DiffLines(BeforeText, AfterText);
    int changed = 0;
    for (const TTextDiffLine &l : lines)
        changed += l.Op != ' ' ? 1 : 0;

    FSummary = AddLabel(u"Vorher: %1   →   Nachher: %2"_s.arg(BeforeCaption, AfterCaption));
    FSummary->setObjectName(u"lblSummary"_s);
    FSummary->setTextFormat(Qt::PlainText);

    FTabs = new QTabWidget;
    FTabs->setObjectName(u"tabsCompare"_s);
    AddFill(FTabs, 6, 4);

    FModel = new TConfigDiffTableModel(this);
    FModel->Reset(BuildDiffRows(diffs, *before, *after));
    FTable = NewRecordTable(FModel, u"gridDiff"_s, DiffColumnCount, DiffColumnDef, QAbstractItemView::ExtendedSelection);
    FTabs->addTab(FTable, diffs.isEmpty() ? u"VLAN-Ebene: keine Unterschiede"_s
                                          : u"VLAN-Ebene: %1 Unterschied(e)"_s.arg(diffs.size()));

    FText = new QPlainTextEdit;
    FText->setObjectName(u"memoDiff"_s);
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = FixedFont();
    font.setPixelSize(12);
    FText->setFont(font);
    const QStringList unified = UnifiedDiff(lines);
    FText->setPlainText(unified.isEmpty() ? u"Die Konfigurationen sind gleich."_s
                                          : (QStringList{u"--- "_s + BeforeCaption, u"+++ "_s + AfterCaption}
                                             + unified).join(u'\n'));
    FTabs->addTab(FText, changed == 0 ? u"Text: gleich"_s : u"Text: %1 geänderte Zeile(n)"_s.arg(changed));

    OkButton()->setText(u"Schließen"_s);
    CancelButton()->hide();
}

void ShowConfigCompareDialog(IUserInteraction &User, const QString &BeforeCaption, const QString &BeforeText,
                             const QString &AfterCaption, const QString &AfterText, QWidget *Parent)
{
    TConfigCompareDialog dialog(User, BeforeCaption, BeforeText, AfterCaption, AfterText, Parent);
    dialog.Execute();
}

} // namespace Kelmar
