// The read-only text viewer.
#include "ui/dialogs/textdialog.h"

#include "ui/theme/fixedfont.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TTextDialog::TTextDialog(IUserInteraction &User, const QString &Title, const QString &Caption, const QString &Text,
                         QWidget *Parent)
    : TBaseDialog(User, Title, 760, 520, Parent)
{
    FCaption = AddLabel(Caption);
    FCaption->setObjectName(u"lblCaption"_s);
    FCaption->setTextFormat(Qt::PlainText);
    FMemo = AddMemo(Text);
    FMemo->setObjectName(u"memoText"_s);
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = FixedFont();
    font.setPixelSize(12);
    FMemo->setFont(font);
}

void ShowTextDialog(IUserInteraction &User, const QString &Title, const QString &Caption, const QString &Text,
                    QWidget *Parent)
{
    TTextDialog dialog(User, Title, Caption, Text, Parent);
    dialog.Execute();
}

} // namespace Kelmar
