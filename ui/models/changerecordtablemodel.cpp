// Columns, cells and tints of the change record table.
#include "ui/models/changerecordtablemodel.h"

#include "ui/theme/themecolors.h"

#include <QBrush>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &RecordColumnDef(int Column)
{
    static const std::array<TColumnDef, RecordColumnCount> defs{{
        {u"Zeit"_s, u"Zeit"_s, 140},
        {u"Benutzer"_s, u"Benutzer"_s, 80},
        {u"Rechner"_s, u"Rechner"_s, 90},
        {u"Stack"_s, u"Stack"_s, 110},
        {u"Ergebnis"_s, u"Ergebnis"_s, 105},
        {u"Befehle"_s, u"Befehle"_s, 60},
        {u"Sicherung"_s, u"Sicherung"_s, 190},
        {u"Meldung"_s, u"Meldung"_s, 300},
    }};
    return defs.at(Column);
}

TChangeRecordTableModel::TChangeRecordTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TChangeRecordTableModel::Reset(QList<TChangeRecord> Records)
{
    beginResetModel();
    FRecords = std::move(Records);
    endResetModel();
}

int TChangeRecordTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FRecords.size());
}

int TChangeRecordTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : RecordColumnCount;
}

QVariant TChangeRecordTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TChangeRecord &r = FRecords.at(Index.row());
    if (Role == Qt::DisplayRole) {
        switch (Index.column()) {
        case rcTime:
            return DateTimeToQDateTime(r.Time).toString(u"dd.MM.yyyy HH:mm:ss"_s);
        case rcUser:
            return r.User;
        case rcMachine:
            return r.Machine;
        case rcStack:
            return r.StackName;
        case rcResult:
            return ChangeResultText(r.Result);
        case rcCommands:
            return QString::number(r.Commands.size());
        case rcBackup:
            return r.Backup;
        case rcMessage:
            // One line in the table; the details show it whole.
            return QString(r.Message).replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
        default:
            return {};
        }
    }
    if (Role == Qt::TextAlignmentRole && Index.column() == rcCommands)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (Role == Qt::BackgroundRole && Index.column() == rcResult) {
        switch (r.Result) {
        case TChangeResult::Failed:
            return QBrush(TintColor(TTint::Red, true));
        case TChangeResult::Refused:
        case TChangeResult::Applied:
            return QBrush(TintColor(TTint::Amber, true));
        case TChangeResult::Verified:
        case TChangeResult::Saved:
            return QBrush(TintColor(TTint::Green, true));
        }
    }
    return {};
}

QVariant TChangeRecordTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= RecordColumnCount)
        return {};
    return RecordColumnDef(Section).Header;
}

} // namespace Kelmar
