// The dialog that assigns typed ports to a port group.
#include "ui/dialogs/assigndialog.h"

#include "core/errors.h"
#include "core/namerules.h"
#include "core/portkeys.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/hintlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Kelmar {

TAssignDialog::TAssignDialog(IUserInteraction &User, const QStringList &Captions, int Preselected,
                             const QString &PortList, QWidget *Parent)
    : TBaseDialog(User, u"Portgruppe zuordnen"_s, 620, 600, Parent)
{
    AddLabel(u"Ports dieses Stacks (z.B. 1/1/5 oder 1/1/1-24, 2/1/1-24):"_s);
    FSpec = AddEdit(PortList, 0);
    FSpec->setObjectName(u"edSpec"_s);
    AddLabel(u"Gruppe:"_s);

    FList = new QListWidget;
    FList->setObjectName(u"lbGroups"_s);
    FList->addItem(u"(keine Gruppe – Ports einzeln verwalten)"_s);
    FList->addItems(Captions);
    for (int i = 0; i < FList->count(); ++i)
        FList->item(i)->setSizeHint(QSize(0, 26));
    const int selected = Preselected + 1;
    if (selected >= 0 && selected < FList->count())
        FList->setCurrentRow(selected);
    AddFill(FList, 2);

    auto *area = new QWidget;
    auto *box = new QVBoxLayout(area);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addSpacing(8);
    auto *label = new QLabel(u"Oder neue Gruppe anlegen (Name):"_s);
    label->setFixedHeight(22);
    box->addWidget(label);
    FNew = new QLineEdit;
    FNew->setObjectName(u"edNewGroup"_s);
    FNew->setMaxLength(GroupNameMaxLength);
    FNew->setFixedHeight(26);
    box->addWidget(FNew);
    box->addSpacing(6);
    QLabel *hint = NewHintLabel(u"Sind die VLANs der Gruppe festgelegt, erhalten die Ports beim nächsten Anwenden genau "
                            u"diese VLANs (Vorrang vor Einzeländerungen). „Keine Gruppe“: die Ports behalten ihre VLANs "
                            u"auf dem Switch."_s);
    box->addWidget(hint, 1);
    AddRow(area, 112, 0);
}

QString TAssignDialog::PortList() const
{
    return FSpec->text().trimmed();
}

QString TAssignDialog::NewName() const
{
    return FNew->text().trimmed();
}

int TAssignDialog::ChosenIndex() const
{
    if (!NewName().isEmpty())
        return -1;
    return FList->currentRow() - 1;
}

bool TAssignDialog::Validate()
{
    try {
        if (ParsePortList(FSpec->text()).isEmpty())
            return Refuse(u"Bitte Ports angeben, z.B. 1/1/5 oder 1/1/1-24, 2/1/1-24."_s);
    } catch (const EKelmarError &e) {
        return Refuse(e.Message());
    }
    if (NewName().isEmpty() && FList->currentRow() < 0)
        return Refuse(u"Bitte eine Gruppe wählen oder einen Namen für eine neue Gruppe eingeben."_s);
    if (const QString problem = GroupNameProblem(NewName()); !problem.isEmpty())
        return Refuse(problem);
    return true;
}

bool ShowAssignDialog(IUserInteraction &User, const QStringList &Captions, int Preselected, QString &PortList,
                      int &Chosen, QString &NewName, QWidget *Parent)
{
    TAssignDialog dialog(User, Captions, Preselected, PortList, Parent);
    if (!dialog.Execute())
        return false;
    PortList = dialog.PortList();
    Chosen = dialog.ChosenIndex();
    NewName = dialog.NewName();
    return true;
}

} // namespace Kelmar
