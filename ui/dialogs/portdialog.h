// TPortDialog and ShowPortDialog: the planned name, untagged VLAN and tagged VLANs of one
// port. A lock text (the port's VLANs are set by its group) leaves only the name editable.
#pragma once

#include "core/portkeys.h"
#include "ui/dialogs/basedialog.h"
#include "ui/widgets/vlanitemcaption.h"

class QComboBox;

namespace Kelmar {

class TVlanCheckList;

class TPortDialog : public TBaseDialog {
    Q_OBJECT
public:
    TPortDialog(IUserInteraction &User, const QString &PortCaption, const QList<TVlanItem> &Vlans, int Untagged,
                const TVlanIds &Tagged, const QString &PortName, const QString &LockText, QWidget *Parent = nullptr);

    // Id of the selected combo entry; 0 when none is selected.
    int SelectedUntagged() const;
    bool Locked() const { return FLocked; }

    QLabel *Heading() const { return FHeading; }
    QLabel *LockLabel() const { return FLockLabel; } // null without a lock text
    QLineEdit *NameEdit() const { return FName; }
    QComboBox *UntaggedCombo() const { return FUntagged; }
    TVlanCheckList *TaggedList() const { return FTagged; }
    const QList<int> &Ids() const { return FIds; }
    // The name as entered (trimmed), or the name passed in while its edit is left as shown.
    QString EnteredName() const;

protected:
    // A changed name must pass the switch's name rule.
    bool Validate() override;

private:
    QLabel *FHeading = nullptr;
    QLabel *FLockLabel = nullptr;
    QLineEdit *FName = nullptr;
    QComboBox *FUntagged = nullptr;
    TVlanCheckList *FTagged = nullptr;
    QList<int> FIds; // VLAN id of each combo entry
    bool FLocked = false;
    QString FCaption;
    QString FInitialName;
};

// True on "OK"; only then are Untagged, Tagged and PortName written. With a lock text the
// VLANs stay as passed in and only the trimmed name is taken.
bool ShowPortDialog(IUserInteraction &User, const QString &PortCaption, const QList<TVlanItem> &Vlans,
                    int &Untagged, TVlanIds &Tagged, QString &PortName, const QString &LockText,
                    QWidget *Parent = nullptr);

} // namespace Kelmar
