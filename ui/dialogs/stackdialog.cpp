// The stack dialog.
#include "ui/dialogs/stackdialog.h"

#include "ssh/plinksession.h"
#include "sites/stacklogin.h"
#include "ssh/sshkeys.h"
#include "ui/widgets/keyfilefield.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The port text trimmed as a decimal number; 0 when it is none.
int PortNumber(const QString &Text)
{
    bool ok = false;
    const int port = Text.trimmed().toInt(&ok, 10);
    return ok ? port : 0;
}

} // namespace

TStackDialog::TStackDialog(IUserInteraction &User, const QString &Title, const TStackEdit &Edit, QWidget *Parent)
    : TNameDialog(User, Title, 560, 760, Parent), FSiteLoginText(Edit.SiteLoginText)
{
    AddLabel(u"Name (z.B. \"Hauptgebäude Keller\"):"_s);
    FNameEdit = AddEdit(Edit.Name, 80);
    AddLabel(u"IP-Adresse / Hostname (Active Controller):"_s);
    FHost = AddEdit(Edit.Host, 0);
    AddLabel(u"SSH-Port:"_s);
    FPort = AddEdit(QString::number(Edit.SshPort), 5);
    static const QRegularExpression digits(u"[0-9]*"_s);
    FPort->setValidator(new QRegularExpressionValidator(digits, FPort));
    AddLabel(u"Hostkey (Fingerprint, wird beim ersten Verbinden nach Rückfrage übernommen):"_s);
    FHostKey = AddEdit(Edit.HostKey, 0);
    FHostKey->setPlaceholderText(u"SHA256:...  (leer = beim nächsten Verbinden neu bestätigen)"_s);

    FSiteLogin = new QCheckBox(u"Login des Standorts verwenden"_s);
    FSiteLogin->setChecked(Edit.SiteLogin);
    AddRow(FSiteLogin, 24, 12);
    FLoginApplies = new QLabel;
    FLoginApplies->setWordWrap(true);
    FLoginApplies->setObjectName(u"LoginApplies"_s);
    AddRow(FLoginApplies, 36, 2);
    AddLabel(u"Benutzer:"_s);
    FUser = AddEdit(Edit.User, 0);
    AddLabel(u"SSH-Schlüsseldatei (optional, PuTTY .ppk oder OpenSSH):"_s);
    const TKeyFileField key = MakeKeyFileField(User, Edit.KeyFile);
    FKeyFile = key.Edit;
    FChooseKey = key.Choose;
    AddRow(key.Row, 26, 2);
    AddLabel(u"Enable-Passwort (optional, leer = Login-Passwort):"_s);
    FEnablePassword = AddEdit(Edit.EnablePassword, 0);
    FEnablePassword->setEchoMode(QLineEdit::Password);

    auto *hint = new QLabel(u"Passwörter werden nur lokal gespeichert und nicht mit dem Standort weitergegeben."_s);
    hint->setWordWrap(true);
    AddRow(hint, 20, 2);
    AddLabel(u"Notizen:"_s);
    FNotes = AddMemo(Edit.Notes);
    connect(FSiteLogin, &QCheckBox::toggled, this, [this] { ShowLoginChoice(); });
    ShowLoginChoice();
    FNameEdit->setFocus();
}

void TStackDialog::ShowLoginChoice()
{
    const bool site = FSiteLogin->isChecked();
    FLoginApplies->setText(site ? u"Es gilt: Login des Standorts – "_s + FSiteLoginText : u"Es gilt: eigener Login"_s);
    for (QWidget *own : {static_cast<QWidget *>(FUser), static_cast<QWidget *>(FKeyFile),
                         static_cast<QWidget *>(FChooseKey), static_cast<QWidget *>(FEnablePassword)})
        own->setEnabled(!site);
}

bool TStackDialog::Validate()
{
    if (!TNameDialog::Validate())
        return false;
    const int port = PortNumber(FPort->text());
    if (port < 1 || port > 65535)
        return Refuse(u"Der SSH-Port muss zwischen 1 und 65535 liegen."_s);
    // Typed in-band after "enable": a line break would send the rest as commands.
    if (const QString problem = PasswordProblem(FEnablePassword->text(), true); !problem.isEmpty())
        return Refuse(problem);
    // The site's key is checked by the site dialog; this one only while it applies.
    if (const QString keyFile = FKeyFile->text().trimmed(); !FSiteLogin->isChecked() && !keyFile.isEmpty()) {
        if (const QString relative = RelativeKeyFileProblem(keyFile); !relative.isEmpty())
            return Refuse(relative);
        if (const QString problem = KeyFileProblem(keyFile); !problem.isEmpty())
            return Refuse(problem);
    }
    return true;
}

void TStackDialog::Collect(TStackEdit &Edit) const
{
    Edit.Name = FNameEdit->text().trimmed();
    Edit.Host = FHost->text().trimmed();
    Edit.User = FUser->text().trimmed();
    Edit.HostKey = FHostKey->text().trimmed();
    const int port = PortNumber(FPort->text());
    Edit.SshPort = port > 0 ? port : 22;
    Edit.EnablePassword = FEnablePassword->text();
    Edit.Notes = FNotes->toPlainText();
    Edit.SiteLogin = FSiteLogin->isChecked();
    Edit.KeyFile = FKeyFile->text().trimmed();
}

bool ShowStackDialog(IUserInteraction &User, const QString &Title, TStackEdit &Edit, QWidget *Parent)
{
    TStackDialog dialog(User, Title, Edit, Parent);
    if (!dialog.Execute())
        return false;
    dialog.Collect(Edit);
    return true;
}

} // namespace Kelmar
