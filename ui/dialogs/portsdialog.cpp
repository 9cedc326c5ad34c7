// The port dialog over several ports.
#include "ui/dialogs/portsdialog.h"

#include "core/namerules.h"
#include "core/textutil.h"
#include "ui/widgets/checkvlanname.h"
#include "ui/widgets/hintlabel.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString UnchangedText = u"(unverändert)"_s;

void DimDisabled(QWidget *Control)
{
    Control->setEnabled(false);
    auto *effect = new QGraphicsOpacityEffect(Control);
    effect->setOpacity(0.5);
    Control->setGraphicsEffect(effect);
}

QString LockText(const TPortsCommon &Common)
{
    if (Common.Locked == 0)
        return {};
    if (Common.Locked == Common.Ports)
        return u"Alle gewählten Ports gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest. Hier ist nur der "
               u"Portname änderbar."_s;
    if (Common.Locked == 1)
        return u"1 Port gehört zu einer Gruppe – seine VLANs legt die Gruppe fest, für ihn wird nur der Portname "
               u"übernommen."_s;
    return u"%1 Ports gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest, für sie wird nur der Portname "
           u"übernommen."_s.arg(Common.Locked);
}

} // namespace

TPortsDialog::TPortsDialog(IUserInteraction &User, const QString &PortsCaption, const QList<TVlanItem> &Vlans,
                           const TPortsCommon &Common, QWidget *Parent)
    : TBaseDialog(User, u"Ports bearbeiten"_s, 520, 660, Parent),
      FLocked(Common.Ports > 0 && Common.Locked == Common.Ports), FCommon(Common), FCaption(PortsCaption)
{
    FHeading = new QLabel(CountText(Common.Ports, u"Port"_s, u"Ports"_s) + u": "_s + PortsCaption);
    FHeading->setObjectName(u"lblHeading"_s);
    FHeading->setTextFormat(Qt::PlainText);
    FHeading->setToolTip(PortsCaption);
    QFont bold = FHeading->font();
    bold.setBold(true);
    bold.setPointSize(16);
    FHeading->setFont(bold);
    AddRow(FHeading, 26, 0);

    AddLabel(u"Portname:"_s);
    const QString nameText = Common.NameDiffers ? QString() : NameEditText(Common.Name);
    FName = AddEdit(nameText, std::max<int>(PortNameMaxLength, nameText.size()));
    FName->setObjectName(u"edName"_s);
    if (Common.NameDiffers)
        FName->setPlaceholderText(UnchangedText);

    if (const QString lock = LockText(Common); !lock.isEmpty()) {
        FLockLabel = NewLockNote(lock);
        FLockLabel->setObjectName(u"lblLock"_s);
        AddRow(FLockLabel, 40, 10);
    }

    AddLabel(u"Untagged-VLAN (native):"_s);
    FUntagged = new QComboBox;
    FUntagged->setObjectName(u"cbUntagged"_s);
    AddRow(FUntagged, 26, 2);
    AddLabel(u"Tagged-VLANs:"_s);
    FTagged = new TVlanCheckList;
    FTagged->setObjectName(u"clTagged"_s);
    AddFill(FTagged, 2);

    if (Common.UntaggedDiffers) {
        FUntagged->addItem(UnchangedText);
        FIds.append(0);
    }
    for (const TVlanItem &vlan : Vlans) {
        FUntagged->addItem(VlanItemCaption(vlan));
        FIds.append(vlan.Id);
    }
    FUntagged->setCurrentIndex(Common.UntaggedDiffers ? 0 : int(FIds.indexOf(Common.Untagged)));

    FTagged->SetItems(Vlans, Common.TaggedOnAll);
    for (int i = 0; i < FTagged->Ids().size(); ++i) {
        const int vid = FTagged->Ids().at(i);
        if (Common.TaggedOnSome.contains(vid)) {
            // A third state the user can come back to: each port keeps what it has.
            QListWidgetItem *item = FTagged->List()->item(i);
            item->setFlags(item->flags() | Qt::ItemIsUserTristate);
            item->setCheckState(Qt::PartiallyChecked);
        }
        FStartStates << FTagged->List()->item(i)->checkState();
    }
    FTagged->SetDisabled(SelectedUntagged());
    connect(FUntagged, &QComboBox::currentIndexChanged, this, [this] { FTagged->SetDisabled(SelectedUntagged()); });

    if (FLocked) {
        DimDisabled(FUntagged);
        DimDisabled(FTagged);
    }
}

int TPortsDialog::SelectedUntagged() const
{
    const int i = FUntagged->currentIndex();
    return i >= 0 && i < FIds.size() ? FIds[i] : 0;
}

Qt::CheckState TPortsDialog::TaggedState(int Vid) const
{
    const int i = FTagged->IndexOf(Vid);
    return i < 0 ? Qt::Unchecked : FTagged->List()->item(i)->checkState();
}

void TPortsDialog::SetTaggedState(int Vid, Qt::CheckState State)
{
    const int i = FTagged->IndexOf(Vid);
    if (i >= 0)
        FTagged->List()->item(i)->setCheckState(State);
}

TPortsEdit TPortsDialog::Edit() const
{
    TPortsEdit edit;
    const QString shown = FCommon.NameDiffers ? QString() : NameEditText(FCommon.Name);
    if (FName->text() != shown)
        edit.Name = FCommon.NameDiffers ? FName->text().trimmed() : EditedName(FName, FCommon.Name);
    if (FLocked)
        return edit;
    const int untagged = SelectedUntagged();
    if (untagged > 0 && (FCommon.UntaggedDiffers || untagged != FCommon.Untagged))
        edit.Untagged = untagged;
    const int takenOut = FTagged->IndexOf(FTagged->DisabledVid());
    for (int i = 0; i < FTagged->Ids().size(); ++i) {
        if (i == takenOut)
            continue; // the new untagged VLAN; no port carries it tagged as well
        const Qt::CheckState state = FTagged->List()->item(i)->checkState();
        if (state == FStartStates.at(i))
            continue;
        if (state == Qt::Checked)
            edit.AddTagged << FTagged->Ids().at(i);
        else if (state == Qt::Unchecked)
            edit.RemoveTagged << FTagged->Ids().at(i);
    }
    return edit;
}

bool TPortsDialog::Validate()
{
    const TPortsEdit edit = Edit();
    if (!edit.Name || (!FCommon.NameDiffers && *edit.Name == FCommon.Name))
        return true; // a name read from the switch may stay as it is
    if (const QString problem = PortNameProblem(*edit.Name); !problem.isEmpty())
        return Refuse(u"Ports %1: %2"_s.arg(FCaption, problem));
    return true;
}

bool ShowPortsDialog(IUserInteraction &User, const QString &PortsCaption, const QList<TVlanItem> &Vlans,
                     const TPortsCommon &Common, TPortsEdit &Edit, QWidget *Parent)
{
    TPortsDialog dialog(User, PortsCaption, Vlans, Common, Parent);
    if (!dialog.Execute())
        return false;
    Edit = dialog.Edit();
    return true;
}

} // namespace Kelmar
