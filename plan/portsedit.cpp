// Editing several ports at once.
#include "plan/portsedit.h"

#include "plan/stackplan.h"

#include <QSet>
#include <algorithm>

namespace Kelmar {

namespace {

TVlanIds SortedIds(const QSet<int> &Ids)
{
    TVlanIds list(Ids.cbegin(), Ids.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TPortsCommon CommonOfPorts(const TStackPlan &Plan, const TPortKeys &Ports)
{
    TPortsCommon common;
    QList<const TPortRow *> rows;
    QList<const TPortRow *> free; // rows whose VLANs may change
    for (TPortKey port : Ports) {
        const int index = Plan.RowOf(port);
        if (index < 0)
            continue;
        const TPortRow *row = &Plan.Rows()[index];
        rows << row;
        if (Plan.ConfiguredGroupOf(port))
            ++common.Locked;
        else
            free << row;
    }
    common.Ports = int(rows.size());
    if (rows.isEmpty())
        return common;

    common.Name = rows.first()->SollName;
    for (const TPortRow *row : rows)
        common.NameDiffers = common.NameDiffers || row->SollName != common.Name;
    if (common.NameDiffers)
        common.Name.clear();

    const QList<const TPortRow *> &vlanRows = free.isEmpty() ? rows : free;
    common.Untagged = vlanRows.first()->SollU;
    QSet<int> onAll(vlanRows.first()->SollT.cbegin(), vlanRows.first()->SollT.cend());
    QSet<int> onAny;
    for (const TPortRow *row : vlanRows) {
        common.UntaggedDiffers = common.UntaggedDiffers || row->SollU != common.Untagged;
        const QSet<int> tagged(row->SollT.cbegin(), row->SollT.cend());
        onAll.intersect(tagged);
        onAny.unite(tagged);
    }
    if (common.UntaggedDiffers)
        common.Untagged = 0;
    common.TaggedOnAll = SortedIds(onAll);
    common.TaggedOnSome = SortedIds(onAny.subtract(onAll));
    return common;
}

TPortsEditResult EditPorts(TStackPlan &Plan, const TPortKeys &Ports, const TPortsEdit &Edit)
{
    TPortsEditResult result;
    for (TPortKey port : Ports) {
        const int index = Plan.RowOf(port);
        if (index < 0)
            continue;
        const TPortRow before = Plan.Rows()[index];
        int untagged = before.SollU;
        TVlanIds tagged = before.SollT;
        const bool locked = Plan.ConfiguredGroupOf(port) != nullptr;
        if (locked && Edit.ChangesVlans()) {
            ++result.LockedSkipped;
        } else if (!locked) {
            if (Edit.Untagged)
                untagged = *Edit.Untagged;
            if (!Edit.AddTagged.isEmpty() || !Edit.RemoveTagged.isEmpty()) {
                tagged.removeIf([&Edit](int Vid) { return Edit.RemoveTagged.contains(Vid); });
                for (int vid : Edit.AddTagged) {
                    if (!tagged.contains(vid))
                        tagged << vid;
                }
                std::sort(tagged.begin(), tagged.end());
            }
        }
        const QString name = Edit.Name.value_or(before.SollName);
        if (untagged == before.SollU && tagged == before.SollT && name == before.SollName)
            continue;
        Plan.SetPort(port, untagged, tagged, name);
        const TPortRow &after = Plan.Rows()[Plan.RowOf(port)];
        if (after.SollU != before.SollU || after.SollT != before.SollT || after.SollName != before.SollName)
            ++result.Changed;
    }
    return result;
}

} // namespace Kelmar
