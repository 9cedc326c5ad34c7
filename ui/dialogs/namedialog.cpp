// The site name dialog.
#include "ui/dialogs/namedialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TNameDialog::TNameDialog(IUserInteraction &User, const QString &Title, int W, int H, QWidget *Parent)
    : TBaseDialog(User, Title, W, H, Parent)
{
}

TNameDialog::TNameDialog(IUserInteraction &User, const QString &Title, const QString &Name, const QString &Notes,
                         QWidget *Parent)
    : TBaseDialog(User, Title, 520, 420, Parent)
{
    AddLabel(u"Name des Standorts:"_s);
    FNameEdit = AddEdit(Name, 80);
    AddLabel(u"Notizen (Adresse, Ansprechpartner, Hinweise):"_s);
    FNotes = AddMemo(Notes);
    FNameEdit->setFocus();
}

bool TNameDialog::Validate()
{
    if (FNameEdit->text().trimmed().isEmpty())
        return Refuse(u"Bitte einen Namen eingeben."_s);
    return true;
}

bool ShowNameDialog(IUserInteraction &User, const QString &Title, QString &Name, QString &Notes, QWidget *Parent)
{
    TNameDialog dialog(User, Title, Name, Notes, Parent);
    if (!dialog.Execute())
        return false;
    Name = dialog.FNameEdit->text().trimmed();
    Notes = dialog.FNotes->toPlainText();
    return true;
}

} // namespace Kelmar
