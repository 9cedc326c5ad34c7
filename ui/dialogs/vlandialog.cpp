// The VLAN dialog: id and name.
#include "ui/dialogs/vlandialog.h"

#include "core/namerules.h"
#include "ui/widgets/checkvlanname.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace Kelmar {

TVlanDialog::TVlanDialog(IUserInteraction &User, const QString &Title, bool IsNew, const QList<int> &Used, int Vid,
                         const QString &Name, QWidget *Parent)
    : TBaseDialog(User, Title, 400, 260, Parent), FUsed(Used), FIsNew(IsNew), FInitialName(Name)
{
    AddLabel(u"VLAN-ID (1-4095):"_s);
    FId = AddEdit(Vid > 0 ? QString::number(Vid) : QString(), 4);
    FId->setObjectName(u"edVlanId"_s);
    FId->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), FId));
    FId->setEnabled(IsNew);
    AddLabel(u"Name (max. 32 Zeichen):"_s);
    FName = AddEdit(NameEditText(Name), std::max<int>(VlanNameMaxLength, NameEditText(Name).size()));
    FName->setObjectName(u"edVlanName"_s);
    auto *note = new QLabel(u"Die Änderung wird vorgemerkt und mit \"Vorschau\" / \"Anwenden\" übertragen."_s);
    note->setWordWrap(true);
    AddRow(note, 36, 10);
}

int TVlanDialog::EnteredId() const
{
    bool ok = false;
    const int id = FId->text().trimmed().toInt(&ok);
    return ok ? id : 0;
}

QString TVlanDialog::EnteredName() const
{
    return EditedName(FName, FInitialName);
}

bool TVlanDialog::Validate()
{
    const int id = EnteredId();
    if (id < 1 || id > 4095)
        return Refuse(u"Die VLAN-ID muss zwischen 1 und 4095 liegen."_s);
    if (FIsNew && FUsed.contains(id))
        return Refuse(u"VLAN %1 existiert bereits."_s.arg(id));
    return CheckVlanName(User(), EnteredName(), FInitialName);
}

bool ShowVlanDialog(IUserInteraction &User, const QString &Title, bool IsNew, const QList<int> &Used, int &Vid,
                    QString &Name, QWidget *Parent)
{
    TVlanDialog dialog(User, Title, IsNew, Used, Vid, Name, Parent);
    if (!dialog.Execute())
        return false;
    Vid = dialog.EnteredId();
    Name = dialog.EnteredName();
    return true;
}

} // namespace Kelmar
