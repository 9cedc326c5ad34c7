// TGroupDialog and ShowGroupDialog: a port group's name, notes, untagged and tagged VLANs
// (left column) and its member ports on any stack of the site (right column). Members are
// typed in list notation for the chosen stack, listed in stack order with a description
// the caller supplies, and dropped by unticking them.
#pragma once

#include "core/portkeys.h"
#include "ui/dialogs/basedialog.h"
#include "ui/widgets/vlanitemcaption.h"

#include <QList>
#include <QStringList>
#include <functional>

class QComboBox;

namespace Kelmar {

class TCheckList;
class TVlanCheckList;

struct TGroupMemberItem {
    int Stack = 0; // index into the dialog's stack names
    TPortKey Port = 0;

    bool operator==(const TGroupMemberItem &) const = default;
};

struct TGroupEdit {
    QString Name;
    QString Notes;
    int Untagged = 0; // 0: not set
    TVlanIds Tagged;
    QList<TGroupMemberItem> Members;
};

// A short text on a member candidate (stack index, port), or empty.
using TDescribePort = std::function<QString(int Stack, TPortKey Port)>;

class TGroupDialog : public TBaseDialog {
    Q_OBJECT
public:
    // UsedNames: names of the site's other groups. Describe may be empty.
    TGroupDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                 const QStringList &StackNames, int PreselectedStack, const QStringList &UsedNames,
                 const TDescribePort &Describe, const TGroupEdit &Edit, QWidget *Parent = nullptr);

    // Adds the ports typed in the port field for the chosen stack (ticking those already
    // listed); false after a notation error (shown) or without a stack.
    bool AddMembers();
    // "Hinzufügen".
    void AddClicked();
    // The dialog's values as "OK" hands them back.
    TGroupEdit Result() const;

    QLineEdit *NameEdit() const { return FNameEdit; }
    QLineEdit *NotesEdit() const { return FNotes; }
    QLineEdit *SpecEdit() const { return FSpec; }
    QComboBox *UntaggedCombo() const { return FUntagged; }
    QComboBox *StackCombo() const { return FStackCombo; }
    TVlanCheckList *TaggedList() const { return FTagged; }
    TCheckList *MemberList() const { return FMembers; }
    QPushButton *AddButton() const { return FAdd; }
    // One per member list item, in list order.
    const QList<TGroupMemberItem> &Items() const { return FItems; }

protected:
    bool Validate() override;

private:
    QWidget *BuildLeftColumn(const QList<TVlanItem> &Vlans, const TGroupEdit &Edit);
    QWidget *BuildRightColumn(int PreselectedStack);
    // Refills the member list from FItems; States holds the check state by old item index.
    void FillMembers(const QList<bool> &States);
    void UntaggedChanged();
    QList<bool> CheckStates() const;

    QLineEdit *FNameEdit = nullptr;
    QLineEdit *FNotes = nullptr;
    QLineEdit *FSpec = nullptr;
    QComboBox *FUntagged = nullptr;
    QComboBox *FStackCombo = nullptr;
    TVlanCheckList *FTagged = nullptr;
    QList<int> FIds; // VLAN id of each untagged combo entry after the first
    TCheckList *FMembers = nullptr;
    QPushButton *FAdd = nullptr;
    QList<TGroupMemberItem> FItems;
    QStringList FStackNames;
    QStringList FUsed;
    TDescribePort FDescribe;
};

// True on "OK"; only then is Edit written.
bool ShowGroupDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                     const QStringList &StackNames, int PreselectedStack, const QStringList &UsedNames,
                     const TDescribePort &Describe, TGroupEdit &Edit, QWidget *Parent = nullptr);

} // namespace Kelmar
