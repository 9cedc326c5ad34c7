// Two-line entries of the unit list; changed units bold in the orange of changed things.
#include "ui/models/unitlistmodel.h"

#include "ui/theme/appskin.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QSize>

using namespace Qt::StringLiterals;

namespace Kelmar {

TUnitListModel::TUnitListModel(QObject *Parent) : QAbstractListModel(Parent) {}

void TUnitListModel::Reset(const QList<TUnitEntry> &Entries)
{
    beginResetModel();
    FEntries = Entries;
    endResetModel();
}

int TUnitListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FEntries.size());
}

QVariant TUnitListModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TUnitEntry &e = FEntries[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        return e.Caption + u'\n' + e.Detail;
    case Qt::ToolTipRole:
        return e.Caption + u" – "_s + e.Detail;
    case Qt::FontRole:
        if (e.Changed) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        return e.Changed ? QVariant(QBrush(ChangedTextColor(QApplication::palette().color(QPalette::Base))))
                         : QVariant();
    case Qt::SizeHintRole:
        return QSize(-1, EntryHeight);
    case UnitRole:
        return e.Unit;
    default:
        return {};
    }
}

} // namespace Kelmar
