// The VLAN-members dialog: name, untagged and tagged ports of one VLAN.
#include "ui/dialogs/vlanmembersdialog.h"

#include "core/namerules.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/checkvlanname.h"
#include "ui/widgets/hintlabel.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

constexpr int DialogWidth = 1000;

QLabel *BoldLabel(const QString &Text, int PointSize = 0)
{
    auto *label = new QLabel(Text);
    QFont font = label->font();
    font.setBold(true);
    if (PointSize > 0)
        font.setPointSize(PointSize);
    label->setFont(font);
    return label;
}

// A bold caption above a check list, as one column.
QWidget *Column(const QString &Caption, TCheckList *List)
{
    auto *column = new QWidget;
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    QLabel *caption = BoldLabel(Caption);
    caption->setFixedHeight(22);
    box->addWidget(caption);
    box->addWidget(List, 1);
    return column;
}

} // namespace

TVlanMembersDialog::TVlanMembersDialog(IUserInteraction &User, int Vid, int DefaultVlan, bool NameRequired,
                                       const QString &Name, const QList<TVlanPortItem> &Items, QWidget *Parent)
    : TBaseDialog(User, u"VLAN %1 bearbeiten"_s.arg(Vid), DialogWidth, 720, Parent), FVid(Vid),
      FDefault(DefaultVlan), FNameRequired(NameRequired), FItems(Items), FInitialName(Name)
{
    const bool isDefault = Vid == DefaultVlan;
    QString heading = u"VLAN %1"_s.arg(Vid);
    if (isDefault)
        heading += u"  (Default-VLAN)"_s;
    AddRow(BoldLabel(heading, 16), 26, 0);
    AddLabel(u"Name (max. 32 Zeichen):"_s);
    FName = AddEdit(NameEditText(Name), std::max<int>(VlanNameMaxLength, NameEditText(Name).size()));
    FName->setObjectName(u"edVlanName"_s);

    QString hint = isDefault
        ? u"Ein Port ist immer in genau einem VLAN untagged. Haken setzen holt den Port in dieses VLAN. "
          u"Untagged-Ports des Default-VLANs lassen sich nur entfernen, indem man sie einem anderen VLAN zuordnet."_s
        : u"Ein Port ist immer in genau einem VLAN untagged. Haken setzen holt den Port aus seinem bisherigen VLAN "
          u"hierher, Haken entfernen setzt ihn ins Default-VLAN %1 zurück. Ein Port kann nicht gleichzeitig "
          u"untagged und tagged im selben VLAN sein."_s.arg(DefaultVlan);
    hint += u" Ports einer Gruppe [Gruppe …] sind gesperrt – ihre VLANs legt die Gruppe fest."_s;
    FHint = NewHintLabel(hint);
    FHint->setObjectName(u"lblHint"_s);
    AddRow(FHint, 52, 8);

    FUntagged = new TCheckList;
    FUntagged->setObjectName(u"lstUntagged"_s);
    FUntagged->SetFilterPrompt(u"Filter: Port, Name oder VLAN"_s);
    FTagged = new TCheckList;
    FTagged->setObjectName(u"lstTagged"_s);
    FTagged->SetFilterPrompt(u"Filter: Port oder Name"_s);

    auto *columns = new QWidget;
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QWidget *left = Column(u"Untagged-Ports (native VLAN des Ports)"_s, FUntagged);
    left->setFixedWidth((DialogWidth - 24) / 2 - 6);
    row->addWidget(left);
    row->addWidget(Column(u"Tagged-Ports"_s, FTagged), 1);
    AddFill(columns, 8);

    QStringList untaggedCaptions, taggedCaptions;
    QList<bool> untaggedChecks, taggedChecks;
    for (const TVlanPortItem &item : FItems) {
        untaggedCaptions << VlanPortCaption(item, true);
        taggedCaptions << VlanPortCaption(item, false);
        untaggedChecks << item.Untagged;
        taggedChecks << (item.Tagged && !item.Untagged);
        FLocked << (isDefault && item.Untagged);
        FGroupLocked << !item.Group.isEmpty();
    }
    FUntagged->SetCaptions(untaggedCaptions, untaggedChecks);
    FTagged->SetCaptions(taggedCaptions, taggedChecks);
    for (int i = 0; i < FItems.size(); ++i)
        UpdateEnabled(i);
    FUntagged->OnToggle = [this](int I) { UntaggedToggled(I); };
    FTagged->OnToggle = [this](int I) { UpdateEnabled(I); };
}

void TVlanMembersDialog::UpdateEnabled(int I)
{
    FTagged->SetItemEnabled(I, !FGroupLocked[I] && !FUntagged->Checked(I));
    FUntagged->SetItemEnabled(I, !FGroupLocked[I] && !FLocked[I] && !FTagged->Checked(I));
}

void TVlanMembersDialog::UntaggedToggled(int I)
{
    if (FUntagged->Checked(I) && FTagged->Checked(I))
        FTagged->SetChecked(I, false);
    UpdateEnabled(I);
}

QString TVlanMembersDialog::EnteredName() const
{
    return EditedName(FName, FInitialName);
}

QList<TVlanPortItem> TVlanMembersDialog::Result() const
{
    QList<TVlanPortItem> items = FItems;
    for (int i = 0; i < items.size(); ++i) {
        if (FLocked[i] || FGroupLocked[i]) {
            // Locked items keep the state they were shown with, untagged winning over tagged.
            items[i].Tagged = items[i].Tagged && !items[i].Untagged;
            continue;
        }
        items[i].Untagged = FUntagged->Checked(i);
        items[i].Tagged = FTagged->Checked(i) && !items[i].Untagged;
    }
    return items;
}

bool TVlanMembersDialog::Validate()
{
    if (FNameRequired && FName->text().trimmed().isEmpty())
        return Refuse(u"Ein vorhandener VLAN-Name kann nicht gelöscht, nur geändert werden."_s);
    return CheckVlanName(User(), EnteredName(), FInitialName);
}

bool ShowVlanMembersDialog(IUserInteraction &User, int Vid, int DefaultVlan, bool NameRequired, QString &Name,
                           QList<TVlanPortItem> &Items, QWidget *Parent)
{
    TVlanMembersDialog dialog(User, Vid, DefaultVlan, NameRequired, Name, Items, Parent);
    if (!dialog.Execute())
        return false;
    Name = dialog.EnteredName();
    Items = dialog.Result();
    return true;
}

} // namespace Kelmar
