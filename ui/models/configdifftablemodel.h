// The table of a comparison of two configurations: its columns and one row per VLAN-level
// difference (object, aspect, the value on either side) with the tint of its kind: green for
// a VLAN only the second side has, red for one only the first has, amber for a change.
#pragma once

#include "core/configdiff.h"
#include "ui/models/columndef.h"

#include <QAbstractTableModel>
#include <array>

namespace Kelmar {

enum TDiffColumn { dcObject, dcAspect, dcBefore, dcAfter, DiffColumnCount };

const TColumnDef &DiffColumnDef(int Column);

struct TDiffRow {
    TDiffKind Kind = TDiffKind::VlanAdded;
    std::array<QString, DiffColumnCount> Cells;
};

// The cells of the differences from Before to After; VLAN numbers carry the name each side gives them.
QList<TDiffRow> BuildDiffRows(const QList<TConfigDifference> &Diffs, const TSwitchState &Before,
                              const TSwitchState &After);

class TConfigDiffTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TConfigDiffTableModel(QObject *Parent = nullptr);

    void Reset(QList<TDiffRow> Rows);
    const QList<TDiffRow> &Rows() const { return FRows; }

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TDiffRow> FRows;
};

} // namespace Kelmar
