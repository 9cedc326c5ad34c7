// The tagged-VLANs dialog: one VLAN check list filling the frame.
#include "ui/dialogs/taggedvlansdialog.h"

#include "ui/widgets/vlanchecklist.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

TTaggedVlansDialog::TTaggedVlansDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                                       const QList<int> &Selected, QWidget *Parent)
    : TBaseDialog(User, Title, 440, 560, Parent)
{
    FList = new TVlanCheckList;
    FList->setObjectName(u"clTagged"_s);
    AddFill(FList, 0);
    FList->SetItems(Vlans, Selected);
}

bool ShowTaggedVlansDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                           QList<int> &Selected, QWidget *Parent)
{
    TTaggedVlansDialog dialog(User, Title, Vlans, Selected, Parent);
    if (!dialog.Execute())
        return false;
    Selected = dialog.List()->Selected();
    return true;
}

} // namespace Kelmar
