// TTaggedVlansDialog and ShowTaggedVlansDialog: a set of tagged VLANs picked from a check list
// (the bulk edit of the port table).
#pragma once

#include "ui/dialogs/basedialog.h"
#include "ui/widgets/vlanitemcaption.h"

namespace Kelmar {

class TVlanCheckList;

class TTaggedVlansDialog : public TBaseDialog {
    Q_OBJECT
public:
    TTaggedVlansDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                       const QList<int> &Selected, QWidget *Parent = nullptr);

    TVlanCheckList *List() const { return FList; }

private:
    TVlanCheckList *FList = nullptr;
};

// True on "OK"; only then is Selected replaced by the ticked VLANs, ascending.
bool ShowTaggedVlansDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                           QList<int> &Selected, QWidget *Parent = nullptr);

} // namespace Kelmar
