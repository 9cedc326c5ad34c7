// The port dialog: name, untagged VLAN and tagged VLANs of one port, with the group lock.
#include "ui/dialogs/portdialog.h"

#include "core/namerules.h"
#include "ui/widgets/checkvlanname.h"
#include "ui/widgets/hintlabel.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

void DimDisabled(QWidget *Control)
{
    Control->setEnabled(false);
    auto *effect = new QGraphicsOpacityEffect(Control);
    effect->setOpacity(0.5);
    Control->setGraphicsEffect(effect);
}

} // namespace

TPortDialog::TPortDialog(IUserInteraction &User, const QString &PortCaption, const QList<TVlanItem> &Vlans,
                         int Untagged, const TVlanIds &Tagged, const QString &PortName, const QString &LockText,
                         QWidget *Parent)
    : TBaseDialog(User, u"Port "_s + PortCaption + u" bearbeiten"_s, 520, 640, Parent), FLocked(!LockText.isEmpty()),
      FCaption(PortCaption), FInitialName(PortName)
{
    FHeading = new QLabel(u"Port "_s + PortCaption);
    FHeading->setObjectName(u"lblHeading"_s);
    FHeading->setTextFormat(Qt::PlainText);
    QFont bold = FHeading->font();
    bold.setBold(true);
    bold.setPointSize(16);
    FHeading->setFont(bold);
    AddRow(FHeading, 26, 0);

    AddLabel(u"Portname:"_s);
    FName = AddEdit(NameEditText(PortName), std::max<int>(PortNameMaxLength, NameEditText(PortName).size()));
    FName->setObjectName(u"edName"_s);

    if (FLocked) {
        FLockLabel = NewLockNote(LockText);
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

    for (const TVlanItem &vlan : Vlans) {
        FUntagged->addItem(VlanItemCaption(vlan));
        FIds.append(vlan.Id);
    }
    FUntagged->setCurrentIndex(int(FIds.indexOf(Untagged))); // -1: nothing selected
    FTagged->SetItems(Vlans, Tagged);
    FTagged->SetDisabled(SelectedUntagged());
    connect(FUntagged, &QComboBox::currentIndexChanged, this, [this] { FTagged->SetDisabled(SelectedUntagged()); });

    if (FLocked) {
        DimDisabled(FUntagged);
        DimDisabled(FTagged);
    }
}

int TPortDialog::SelectedUntagged() const
{
    const int i = FUntagged->currentIndex();
    return i >= 0 && i < FIds.size() ? FIds[i] : 0;
}

QString TPortDialog::EnteredName() const
{
    return EditedName(FName, FInitialName);
}

bool TPortDialog::Validate()
{
    const QString name = EnteredName();
    if (name == FInitialName)
        return true; // a name read from the switch may stay as it is; nothing is sent for it
    if (const QString problem = PortNameProblem(name); !problem.isEmpty())
        return Refuse(u"Port %1: %2"_s.arg(FCaption, problem));
    return true;
}

bool ShowPortDialog(IUserInteraction &User, const QString &PortCaption, const QList<TVlanItem> &Vlans,
                    int &Untagged, TVlanIds &Tagged, QString &PortName, const QString &LockText, QWidget *Parent)
{
    TPortDialog dialog(User, PortCaption, Vlans, Untagged, Tagged, PortName, LockText, Parent);
    if (!dialog.Execute())
        return false;
    if (!dialog.Locked()) {
        const int chosen = dialog.SelectedUntagged();
        if (chosen > 0)
            Untagged = chosen;
        Tagged = dialog.TaggedList()->Selected();
        Tagged.removeAll(Untagged);
    }
    PortName = dialog.EnteredName();
    return true;
}

} // namespace Kelmar
