// TTextDialog and ShowTextDialog: a read-only text viewer on the dialog frame (the devices
// behind a port): a caption above the text in a monospaced font, without word wrap.
#pragma once

#include "ui/dialogs/basedialog.h"

namespace Kelmar {

class TTextDialog : public TBaseDialog {
    Q_OBJECT
public:
    TTextDialog(IUserInteraction &User, const QString &Title, const QString &Caption, const QString &Text,
                QWidget *Parent = nullptr);

    QLabel *CaptionLabel() const { return FCaption; }
    QPlainTextEdit *Memo() const { return FMemo; }

private:
    QLabel *FCaption = nullptr;
    QPlainTextEdit *FMemo = nullptr;
};

// Shows the text until either button closes the viewer.
void ShowTextDialog(IUserInteraction &User, const QString &Title, const QString &Caption, const QString &Text,
                    QWidget *Parent = nullptr);

} // namespace Kelmar
