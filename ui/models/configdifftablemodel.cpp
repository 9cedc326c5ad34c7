// Columns, rows, cells and tints of the comparison table.
#include "ui/models/configdifftablemodel.h"

#include "ui/theme/themecolors.h"

#include <QBrush>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QString OrDash(const QString &Text) { return Text.isEmpty() ? u"–"_s : Text; }

QString VlanText(const QString &Vid, const TSwitchState &State)
{
    if (Vid.isEmpty())
        return u"–"_s;
    const QString name = State.VlanName(Vid.toInt());
    return name.isEmpty() ? Vid : u"%1 (%2)"_s.arg(Vid, name);
}

QString Present(const QString &Name) { return Name.isEmpty() ? u"ja"_s : u"ja – "_s + Name; }

} // namespace

const TColumnDef &DiffColumnDef(int Column)
{
    static const std::array<TColumnDef, DiffColumnCount> defs{{
        {u"Objekt"_s, u"Objekt"_s, 110},
        {u"Merkmal"_s, u"Merkmal"_s, 100},
        {u"Vorher"_s, u"Vorher"_s, 230},
        {u"Nachher"_s, u"Nachher"_s, 230},
    }};
    return defs.at(Column);
}

QList<TDiffRow> BuildDiffRows(const QList<TConfigDifference> &Diffs, const TSwitchState &Before,
                              const TSwitchState &After)
{
    QList<TDiffRow> rows;
    rows.reserve(Diffs.size());
    for (const TConfigDifference &d : Diffs) {
        TDiffRow row;
        row.Kind = d.Kind;
        auto &c = row.Cells;
        c[dcObject] = d.Port != 0 ? PortToStr(d.Port) : u"VLAN %1"_s.arg(d.Vid);
        switch (d.Kind) {
        case TDiffKind::VlanAdded:
            c[dcAspect] = u"vorhanden"_s;
            c[dcBefore] = u"nein"_s;
            c[dcAfter] = Present(d.After);
            break;
        case TDiffKind::VlanRemoved:
            c[dcAspect] = u"vorhanden"_s;
            c[dcBefore] = Present(d.Before);
            c[dcAfter] = u"nein"_s;
            break;
        case TDiffKind::VlanRenamed:
            c[dcAspect] = u"Name"_s;
            c[dcBefore] = OrDash(d.Before);
            c[dcAfter] = OrDash(d.After);
            break;
        case TDiffKind::PortUntagged:
            c[dcAspect] = u"Untagged"_s;
            c[dcBefore] = VlanText(d.Before, Before);
            c[dcAfter] = VlanText(d.After, After);
            break;
        case TDiffKind::PortTagged:
            c[dcAspect] = u"Tagged"_s;
            c[dcBefore] = OrDash(d.Before);
            c[dcAfter] = OrDash(d.After);
            break;
        case TDiffKind::PortName:
            c[dcAspect] = u"Port-Name"_s;
            c[dcBefore] = OrDash(d.Before);
            c[dcAfter] = OrDash(d.After);
            break;
        case TDiffKind::PortLag:
            c[dcAspect] = u"LAG"_s;
            c[dcBefore] = OrDash(d.Before);
            c[dcAfter] = OrDash(d.After);
            break;
        }
        rows.append(row);
    }
    return rows;
}

TConfigDiffTableModel::TConfigDiffTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TConfigDiffTableModel::Reset(QList<TDiffRow> Rows)
{
    beginResetModel();
    FRows = std::move(Rows);
    endResetModel();
}

int TConfigDiffTableModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : int(FRows.size()); }

int TConfigDiffTableModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : DiffColumnCount; }

QVariant TConfigDiffTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TDiffRow &row = FRows.at(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        return row.Cells[std::size_t(Index.column())];
    case Qt::BackgroundRole: {
        const bool strong = Index.column() == dcBefore || Index.column() == dcAfter;
        if (row.Kind == TDiffKind::VlanAdded)
            return QBrush(TintColor(TTint::Green, strong));
        if (row.Kind == TDiffKind::VlanRemoved)
            return QBrush(TintColor(TTint::Red, strong));
        return QBrush(TintColor(TTint::Amber, strong));
    }
    default:
        return {};
    }
}

QVariant TConfigDiffTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= DiffColumnCount)
        return {};
    return DiffColumnDef(Section).Header;
}

} // namespace Kelmar
