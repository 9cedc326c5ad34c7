// Read-only tables of the dialogs.
#include "ui/widgets/recordtable.h"

#include <QHeaderView>
#include <QTableView>

namespace Kelmar {

QTableView *NewRecordTable(QAbstractItemModel *Model, const QString &ObjectName, int ColumnCount,
                           const TColumnDef &(*ColumnDef)(int), QAbstractItemView::SelectionMode Selection)
{
    auto *table = new QTableView;
    table->setObjectName(ObjectName);
    table->setModel(Model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(Selection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false); // Tab leaves the table; the arrow keys move inside it
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(22);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < ColumnCount; ++c)
        table->setColumnWidth(c, ColumnDef(c).Width);
    return table;
}

} // namespace Kelmar
