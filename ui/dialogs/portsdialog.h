// TPortsDialog and ShowPortsDialog: the port dialog over several ports. Every field starts
// with the value the ports share, or as "(unverändert)" where they differ: the untagged
// VLAN with an "(unverändert)" entry, a tagged VLAN some ports carry partially checked,
// the name empty. What the dialog gives back holds only the fields the user changed.
#pragma once

#include "plan/portsedit.h"
#include "ui/dialogs/basedialog.h"
#include "ui/widgets/vlanitemcaption.h"

class QComboBox;

namespace Kelmar {

class TVlanCheckList;

class TPortsDialog : public TBaseDialog {
    Q_OBJECT
public:
    // PortsCaption: the ports in the port list notation.
    TPortsDialog(IUserInteraction &User, const QString &PortsCaption, const QList<TVlanItem> &Vlans,
                 const TPortsCommon &Common, QWidget *Parent = nullptr);

    // The fields the user changed.
    TPortsEdit Edit() const;
    // True when no port's VLANs may change (every port belongs to a configured group).
    bool Locked() const { return FLocked; }

    QLabel *Heading() const { return FHeading; }
    QLabel *LockLabel() const { return FLockLabel; } // null when every port's VLANs may change
    QLineEdit *NameEdit() const { return FName; }
    QComboBox *UntaggedCombo() const { return FUntagged; }
    TVlanCheckList *TaggedList() const { return FTagged; }
    // VLAN id of each combo entry; 0 for the "(unverändert)" entry.
    const QList<int> &Ids() const { return FIds; }
    // The check state of the tagged VLAN's item (Qt::PartiallyChecked: left as each port has it).
    Qt::CheckState TaggedState(int Vid) const;
    void SetTaggedState(int Vid, Qt::CheckState State);

protected:
    // A changed name must pass the switch's name rule.
    bool Validate() override;

private:
    int SelectedUntagged() const;

    QLabel *FHeading = nullptr;
    QLabel *FLockLabel = nullptr;
    QLineEdit *FName = nullptr;
    QComboBox *FUntagged = nullptr;
    TVlanCheckList *FTagged = nullptr;
    QList<int> FIds;
    QList<Qt::CheckState> FStartStates; // per tagged item
    bool FLocked = false;
    TPortsCommon FCommon;
    QString FCaption;
};

// True on "OK"; only then is Edit written.
bool ShowPortsDialog(IUserInteraction &User, const QString &PortsCaption, const QList<TVlanItem> &Vlans,
                     const TPortsCommon &Common, TPortsEdit &Edit, QWidget *Parent = nullptr);

} // namespace Kelmar
