// Logins of the window: the login that applies to a stack (its own or its site's, see
// sites/stacklogin.h) with the passwords the settings hold, the user and password fields of
// the connection row, which edit the login that applies, and the login part of the SSH
// parameters.
#include "ui/main/formmain.h"

#include "ui/main/windowhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TStackLogin TFormMain::LoginOf(const TSiteStack &Stack)
{
    static const TSite none;
    const TLoginSecretsLookup secrets = [this](const QString &HolderId) {
        return TLoginSecrets{FSettingsFile.LoginPasswordFor(HolderId), FSettingsFile.EnablePasswordFor(HolderId),
                             FSite && HolderId == FSite->Id ? FSettingsFile.SiteKeyFileFor(HolderId, FSite->KeyFile)
                                                            : QString()};
    };
    return ResolveStackLogin(FSite ? *FSite : none, Stack, secrets, FSettingsFile.Settings().UseAgent);
}

void TFormMain::FillLogin(TSshParams &P, const TSiteStack &Stack)
{
    const TStackLogin login = LoginOf(Stack);
    P.User = login.User;
    P.Password = login.Password;
    P.EnablePassword = login.EnablePassword;
    P.KeyFile = login.KeyFile;
    P.UseAgent = login.UseAgent;
    P.SiteLogin = login.Source == TLoginSource::Site;
    P.KeyCacheDir = KeyCacheDir();
}

QString TFormMain::KeyCacheDir() const
{
    return QFileInfo(FSettingsFile.FileName()).dir().filePath(u"keys"_s);
}

void TFormMain::ShowLoginFields()
{
    if (!FStack)
        return;
    const TStackLogin login = LoginOf(*FStack);
    TFlagGuard guard(FLoadingStack);
    edUser->setText(login.User);
    edPassword->setText(login.Password);
    for (QLineEdit *field : {edUser, edPassword})
        field->setToolTip(login.Source == TLoginSource::Site
                              ? u"Login des Standorts – gilt für alle Stacks des Standorts, die ihn verwenden"_s
                              : u"eigener Login des Stacks"_s);
}

QString TFormMain::SiteLoginText()
{
    if (!FSite || FSite->User.isEmpty())
        return u"am Standort ist noch kein Login eingetragen (\"Standort bearbeiten ...\")"_s;
    TSiteStack probe;
    probe.SiteLogin = true;
    return LoginOf(probe).Details();
}

} // namespace Kelmar
