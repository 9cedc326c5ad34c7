// The read-only tables of the dialogs (history, backups, differences, device search): whole
// rows selected, no editing, compact rows, the columns' starting widths from their model's
// column list, the last column taking the rest of the width.
#pragma once

#include "ui/models/columndef.h"

#include <QAbstractItemView>
#include <QString>

class QAbstractItemModel;
class QTableView;

namespace Kelmar {

QTableView *NewRecordTable(QAbstractItemModel *Model, const QString &ObjectName, int ColumnCount,
                           const TColumnDef &(*ColumnDef)(int),
                           QAbstractItemView::SelectionMode Selection = QAbstractItemView::SingleSelection);

} // namespace Kelmar
