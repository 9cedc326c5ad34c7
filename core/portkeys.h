// Port keys and the switch's port and VLAN list notations.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

namespace Kelmar {

// unit * 1000000 + module * 1000 + port for a physical port, LagKeyBase + n for LAG n.
using TPortKey = qint64;
using TPortKeys = QList<TPortKey>;
using TVlanIds = QList<int>;

inline constexpr TPortKey LagKeyBase = 1000000000000LL;

// A set of port keys: an open-addressing hash set, because reading a large configuration
// inserts every VLAN membership into one.
class TKeySet {
public:
    TKeySet() = default;
    TKeySet(std::initializer_list<TPortKey> keys);

    void Include(TPortKey V)
    {
        if ((FCount + 1) * 4 > FSlots.size() * 3)
            Grow();
        TPortKey &slot = FSlots[SlotOf(V)];
        if (slot == EmptySlot) {
            slot = V;
            ++FCount;
        }
    }
    void IncludeAll(const TKeySet &S);
    bool Has(TPortKey V) const { return FCount > 0 && FSlots[SlotOf(V)] == V; }
    void Remove(TPortKey V);
    qsizetype Count() const { return FCount; }
    bool IsEmpty() const { return FCount == 0; }
    TPortKeys Sorted() const;

    bool operator==(const TKeySet &other) const;

    class const_iterator {
    public:
        const_iterator(const TKeySet *set, qsizetype slot) : FSet(set), FSlot(slot) { Skip(); }
        TPortKey operator*() const { return FSet->FSlots[FSlot]; }
        const_iterator &operator++()
        {
            ++FSlot;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator &other) const { return FSlot == other.FSlot; }

    private:
        void Skip()
        {
            while (FSlot < FSet->FSlots.size() && FSet->FSlots[FSlot] == EmptySlot)
                ++FSlot;
        }
        const TKeySet *FSet;
        qsizetype FSlot;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, FSlots.size()); }

private:
    static constexpr TPortKey EmptySlot = std::numeric_limits<TPortKey>::min(); // never a port key
    static qsizetype HomeOf(TPortKey V, qsizetype mask)
    {
        return qsizetype((quint64(V) * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    }
    // The slot holding V, or the empty slot where V would go.
    qsizetype SlotOf(TPortKey V) const
    {
        const qsizetype mask = FSlots.size() - 1;
        const TPortKey *slots = FSlots.constData();
        qsizetype i = HomeOf(V, mask);
        while (slots[i] != EmptySlot && slots[i] != V)
            i = (i + 1) & mask;
        return i;
    }
    void Grow();

    QList<TPortKey> FSlots; // size is 0 or a power of two
    qsizetype FCount = 0;
};

inline bool IsLagKey(TPortKey Key) { return Key >= LagKeyBase; }
inline qint64 UnitOfKey(TPortKey Key) { return IsLagKey(Key) ? 0 : Key / 1000000; }
inline qint64 UnitModuleOfKey(TPortKey Key) { return IsLagKey(Key) ? -1 : Key / 1000; }

TPortKey ParsePort(QStringView Text);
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
QStringView TrimControlView(QStringView Text);

} // namespace Kelmar
