// Port keys and the switch's port and VLAN list notations.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace Kelmar {

// unit * 1000000 + module * 1000 + port for a physical port, LagKeyBase + n for LAG n.
using TPortKey = qint64;
using TPortKeys = QList<TPortKey>;
using TVlanIds = QList<int>;

inline constexpr TPortKey LagKeyBase = 1000000000000LL;

class TKeySet {
public:
    TKeySet() = default;
    TKeySet(std::initializer_list<TPortKey> keys);

    void Include(TPortKey V) { FKeys.insert(V); }
    void IncludeAll(const TKeySet &S) { FKeys.unite(S.FKeys); }
    bool Has(TPortKey V) const { return FKeys.contains(V); }
    void Remove(TPortKey V) { FKeys.remove(V); }
    qsizetype Count() const { return FKeys.size(); }
    bool IsEmpty() const { return FKeys.isEmpty(); }
    TPortKeys Sorted() const;

    bool operator==(const TKeySet &other) const = default;

    auto begin() const { return FKeys.cbegin(); }
    auto end() const { return FKeys.cend(); }

private:
    QSet<TPortKey> FKeys;
};

inline bool IsLagKey(TPortKey Key) { return Key >= LagKeyBase; }
inline qint64 UnitOfKey(TPortKey Key) { return IsLagKey(Key) ? 0 : Key / 1000000; }
inline qint64 UnitModuleOfKey(TPortKey Key) { return IsLagKey(Key) ? -1 : Key / 1000; }

TPortKey ParsePort(const QString &Text);
QString PortToStr(TPortKey Key);
TPortKeys ParsePortList(const QString &Text);
QString PortRangeToCli(TPortKey First, TPortKey Last);
QStringList PortListToCli(const TPortKeys &Keys, int ItemsPerLine);
QString PortListToText(const TPortKeys &Keys);

TVlanIds ParseVlanList(const QString &Text);
QString VlanListToStr(const TVlanIds &Vids);
TVlanIds MergeVlans(const TVlanIds &A, const TVlanIds &B);

// Blanks and control characters (code 32 or less) removed at both ends.
QString TrimControl(const QString &Text);

} // namespace Kelmar
