// TNameDialog: the name and notes of a site ("Neuer Standort", "Standort bearbeiten").
// It also carries the name field and its test for the stack dialog built on it.
#pragma once

#include "ui/dialogs/basedialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace Kelmar {

class TNameDialog : public TBaseDialog {
    Q_OBJECT
public:
    // The site dialog: 520 x 420, name (at most 80 characters) and notes.
    TNameDialog(IUserInteraction &User, const QString &Title, const QString &Name, const QString &Notes,
                QWidget *Parent = nullptr);

    QLineEdit *FNameEdit = nullptr;
    QPlainTextEdit *FNotes = nullptr;

protected:
    // Only the frame; the derived dialog adds its own rows, FNameEdit among them.
    TNameDialog(IUserInteraction &User, const QString &Title, int W, int H, QWidget *Parent);
    // Refuses a name of nothing but blanks.
    bool Validate() override;
};

// True when closed with "OK"; only then are Name (trimmed) and Notes (as typed) changed.
bool ShowNameDialog(IUserInteraction &User, const QString &Title, QString &Name, QString &Notes,
                    QWidget *Parent = nullptr);

} // namespace Kelmar
