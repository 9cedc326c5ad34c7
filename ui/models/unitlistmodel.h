// The unit list "Switche im Stack": one entry per unit value (-1 all, n >= 1 a unit, 0 the
// LAGs) with its caption and a detail line; entries with planned changes are bold amber.
#pragma once

#include "ui/models/modelroles.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace Kelmar {

struct TUnitEntry {
    int Unit = -1;
    QString Caption;
    QString Detail;
    bool Changed = false;

    bool operator==(const TUnitEntry &) const = default;
};

class TUnitListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int EntryHeight = 40;

    explicit TUnitListModel(QObject *Parent = nullptr);

    void Reset(const QList<TUnitEntry> &Entries);
    const QList<TUnitEntry> &Entries() const { return FEntries; }

    int rowCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;

private:
    QList<TUnitEntry> FEntries;
};

} // namespace Kelmar
