// The check list of VLANs.
#include "ui/widgets/vlanchecklist.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

TVlanCheckList::TVlanCheckList(QWidget *AOwner) : TCheckList(AOwner)
{
    SetFilterPrompt(u"Filter: Nummer oder Name"_s);
}

void TVlanCheckList::SetItems(const QList<TVlanItem> &Items, const QList<int> &Selected)
{
    FIds.clear();
    QStringList captions;
    QList<bool> checked;
    for (const TVlanItem &item : Items) {
        FIds << item.Id;
        captions << VlanItemCaption(item);
        checked << Selected.contains(item.Id);
    }
    SetCaptions(captions, checked);
}

QList<int> TVlanCheckList::Selected() const
{
    QList<int> ids;
    for (int i = 0; i < FIds.size(); ++i) {
        if (Checked(i) && ItemEnabled(i))
            ids << FIds.at(i);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void TVlanCheckList::SetDisabled(int Vid)
{
    for (int i = 0; i < FIds.size(); ++i) {
        const bool own = Vid != 0 && FIds.at(i) == Vid;
        if (own)
            SetChecked(i, false);
        SetItemEnabled(i, !own);
    }
}

} // namespace Kelmar
