// Dialogs the window shows on its own behalf, run through the user interaction so that tests
// drive them like every other dialog.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textcodec.h"
#include "ui/dialogs/textdialog.h"
#include "ui/userinteraction.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::ShowTextDialog(const QString &Title, const QString &Caption, const QString &Text)
{
    Kelmar::ShowTextDialog(FUser, Title, Caption, Text, this);
}

void TFormMain::ShowBackupFile(const QString &FileName)
{
    try {
        ShowTextDialog(u"Backup"_s, QDir::toNativeSeparators(FileName), ReadTextFile(FileName));
    } catch (const EKelmarError &e) {
        FUser.ShowError(e.Message());
    }
}

} // namespace Kelmar
