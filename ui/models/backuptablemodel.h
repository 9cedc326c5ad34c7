// The table of a stack's backups in the dialog "Sicherungen": its columns and one row per
// backup with its cells written (time, who, machine, size, file), in the stack's order,
// newest first.
#pragma once

#include "sites/sitemodel.h"
#include "ui/models/columndef.h"

#include <QAbstractTableModel>
#include <array>

namespace Kelmar {

enum TBackupColumn { bcTime, bcUser, bcMachine, bcSize, bcFile, BackupColumnCount };

const TColumnDef &BackupColumnDef(int Column);

struct TBackupRow {
    std::array<QString, BackupColumnCount> Cells;
    qint64 Bytes = 0; // of the text in UTF-8
};

// "14.03.2026 09:26:53" (seconds, since two backups often fall in one minute).
QString BackupTimeText(TDateTime Time);
TBackupRow BuildBackupRow(const TConfigBackup &Backup);

class TBackupTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TBackupTableModel(QObject *Parent = nullptr);

    void Reset(const QList<TConfigBackup> &Backups);
    const QList<TBackupRow> &Rows() const { return FRows; }

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TBackupRow> FRows;
};

} // namespace Kelmar
