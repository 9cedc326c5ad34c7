// The table of a site's change record in the dialog "Verlauf": its columns and one row per
// record in the order given (the dialog gives them newest first), the result tinted: red
// for failed, amber for refused or applied but not verified, green for verified or saved.
#pragma once

#include "sites/changerecord.h"
#include "ui/models/columndef.h"

#include <QAbstractTableModel>
#include <array>

namespace Kelmar {

enum TRecordColumn { rcTime, rcUser, rcMachine, rcStack, rcResult, rcCommands, rcBackup, rcMessage, RecordColumnCount };

const TColumnDef &RecordColumnDef(int Column);

class TChangeRecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TChangeRecordTableModel(QObject *Parent = nullptr);

    void Reset(QList<TChangeRecord> Records);
    const QList<TChangeRecord> &Records() const { return FRecords; }

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TChangeRecord> FRecords;
};

} // namespace Kelmar
