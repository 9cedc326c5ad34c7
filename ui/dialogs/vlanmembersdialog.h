// TVlanMembersDialog and ShowVlanMembersDialog: the name of one VLAN and which ports carry it
// untagged and tagged, in two check lists side by side. A port is never ticked in both; the
// untagged ports of the default VLAN cannot be unticked (they leave it only by joining another
// VLAN), and ports of a configured group are locked in both lists.
#pragma once

#include "ui/dialogs/basedialog.h"
#include "ui/widgets/vlanportitem.h"

#include <QList>

namespace Kelmar {

class TCheckList;

class TVlanMembersDialog : public TBaseDialog {
    Q_OBJECT
public:
    TVlanMembersDialog(IUserInteraction &User, int Vid, int DefaultVlan, bool NameRequired, const QString &Name,
                       const QList<TVlanPortItem> &Items, QWidget *Parent = nullptr);

    QLineEdit *NameEdit() const { return FName; }
    QLabel *HintLabel() const { return FHint; }
    TCheckList *UntaggedList() const { return FUntagged; }
    TCheckList *TaggedList() const { return FTagged; }
    // The items with the user's choice; locked items as they were shown.
    QList<TVlanPortItem> Result() const;
    QString EnteredName() const;

protected:
    bool Validate() override;

private:
    void UpdateEnabled(int I);
    void UntaggedToggled(int I);

    int FVid = 0;
    int FDefault = 0;
    bool FNameRequired = false;
    QList<TVlanPortItem> FItems;
    QString FInitialName;
    QLineEdit *FName = nullptr;
    QLabel *FHint = nullptr;
    TCheckList *FUntagged = nullptr;
    TCheckList *FTagged = nullptr;
    QList<bool> FLocked;      // untagged port of the default VLAN
    QList<bool> FGroupLocked; // port of a configured group
};

// True on "OK" after the checks passed; only then Name and Items take the entered values.
bool ShowVlanMembersDialog(IUserInteraction &User, int Vid, int DefaultVlan, bool NameRequired, QString &Name,
                           QList<TVlanPortItem> &Items, QWidget *Parent = nullptr);

} // namespace Kelmar
