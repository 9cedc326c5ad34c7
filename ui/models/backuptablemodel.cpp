// Columns, rows and cells of the backup table.
#include "ui/models/backuptablemodel.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &BackupColumnDef(int Column)
{
    static const std::array<TColumnDef, BackupColumnCount> defs{{
        {u"Zeit"_s, u"Zeit"_s, 140},
        {u"Benutzer"_s, u"Benutzer"_s, 110},
        {u"Rechner"_s, u"Rechner"_s, 130},
        {u"Größe"_s, u"Größe"_s, 80},
        {u"Datei"_s, u"Datei"_s, 260},
    }};
    return defs.at(Column);
}

QString BackupTimeText(TDateTime Time) { return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy HH:mm:ss"_s); }

TBackupRow BuildBackupRow(const TConfigBackup &Backup)
{
    TBackupRow row;
    row.Bytes = Backup.Text.toUtf8().size();
    row.Cells[bcTime] = BackupTimeText(Backup.Time);
    // Backups of older versions do not say who took them.
    row.Cells[bcUser] = Backup.User.isEmpty() ? u"–"_s : Backup.User;
    row.Cells[bcMachine] = Backup.Machine.isEmpty() ? u"–"_s : Backup.Machine;
    row.Cells[bcSize] = QLocale(QLocale::German).toString(double(row.Bytes) / 1024.0, 'f', 1) + u" KB"_s;
    row.Cells[bcFile] = Backup.File.isEmpty() ? u"–"_s : Backup.File;
    return row;
}

TBackupTableModel::TBackupTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TBackupTableModel::Reset(const QList<TConfigBackup> &Backups)
{
    beginResetModel();
    FRows.clear();
    FRows.reserve(Backups.size());
    for (const TConfigBackup &b : Backups)
        FRows.append(BuildBackupRow(b));
    endResetModel();
}

int TBackupTableModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : int(FRows.size()); }

int TBackupTableModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : BackupColumnCount; }

QVariant TBackupTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TBackupRow &row = FRows.at(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        return row.Cells[std::size_t(Index.column())];
    case Qt::TextAlignmentRole:
        return Index.column() == bcSize ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TBackupTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= BackupColumnCount)
        return {};
    return BackupColumnDef(Section).Header;
}

} // namespace Kelmar
