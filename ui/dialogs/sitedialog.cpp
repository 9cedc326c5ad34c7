// The site dialog.
#include "ui/dialogs/sitedialog.h"

#include "ssh/plinksession.h"
#include "sites/stacklogin.h"
#include "ssh/sshkeys.h"
#include "ui/widgets/keyfilefield.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TSiteDialog::TSiteDialog(IUserInteraction &User, const QString &Title, const TSiteEdit &Edit, QWidget *Parent)
    : TNameDialog(User, Title, 560, 640, Parent)
{
    AddLabel(u"Name des Standorts:"_s);
    FNameEdit = AddEdit(Edit.Name, 80);

    auto *intro = new QLabel(u"Login des Standorts – gilt für die Stacks mit \"Login des Standorts verwenden\" "
                             u"(leer = jeder Stack meldet sich mit seinem eigenen Login an):"_s);
    intro->setWordWrap(true);
    AddRow(intro, 36, 12);
    AddLabel(u"Benutzer:"_s);
    FUser = AddEdit(Edit.User, 0);
    AddLabel(u"Passwort:"_s);
    FPassword = AddEdit(Edit.Password, 0);
    FPassword->setEchoMode(QLineEdit::Password);
    AddLabel(u"Enable-Passwort (optional, leer = Login-Passwort):"_s);
    FEnablePassword = AddEdit(Edit.EnablePassword, 0);
    FEnablePassword->setEchoMode(QLineEdit::Password);
    AddLabel(u"SSH-Schlüsseldatei (optional, PuTTY .ppk oder OpenSSH):"_s);
    const TKeyFileField key = MakeKeyFileField(User, Edit.KeyFile);
    FKeyFile = key.Edit;
    FChooseKey = key.Choose;
    AddRow(key.Row, 26, 2);
    auto *hint = new QLabel(u"Passwörter und die SSH-Schlüsseldatei werden nur lokal gespeichert und nicht mit dem "
                            u"Standort weitergegeben."_s);
    hint->setWordWrap(true);
    AddRow(hint, 20, 2);

    AddLabel(u"Notizen (Adresse, Ansprechpartner, Hinweise):"_s);
    FNotes = AddMemo(Edit.Notes);
    FNameEdit->setFocus();
}

bool TSiteDialog::Validate()
{
    if (!TNameDialog::Validate())
        return false;
    // Both are typed to the switch: a line break would send the rest as commands.
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem((enable ? FEnablePassword : FPassword)->text(), enable);
            !problem.isEmpty())
            return Refuse(problem);
    if (const QString keyFile = FKeyFile->text().trimmed(); !keyFile.isEmpty()) {
        if (const QString relative = RelativeKeyFileProblem(keyFile); !relative.isEmpty())
            return Refuse(relative);
        if (const QString problem = KeyFileProblem(keyFile); !problem.isEmpty())
            return Refuse(problem);
    }
    return true;
}

void TSiteDialog::Collect(TSiteEdit &Edit) const
{
    Edit.Name = FNameEdit->text().trimmed();
    Edit.Notes = FNotes->toPlainText();
    Edit.User = FUser->text().trimmed();
    Edit.Password = FPassword->text();
    Edit.EnablePassword = FEnablePassword->text();
    Edit.KeyFile = FKeyFile->text().trimmed();
}

bool ShowSiteDialog(IUserInteraction &User, const QString &Title, TSiteEdit &Edit, QWidget *Parent)
{
    TSiteDialog dialog(User, Title, Edit, Parent);
    if (!dialog.Execute())
        return false;
    dialog.Collect(Edit);
    return true;
}

} // namespace Kelmar
