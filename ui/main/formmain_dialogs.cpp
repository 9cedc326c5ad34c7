// Dialogs the window shows on its own behalf, run through the user interaction so that tests
// drive them like every other dialog.
#include "ui/main/formmain.h"

#include "ui/dialogs/textdialog.h"

namespace Kelmar {

void TFormMain::ShowTextDialog(const QString &Title, const QString &Caption, const QString &Text)
{
    Kelmar::ShowTextDialog(FUser, Title, Caption, Text, this);
}

} // namespace Kelmar
