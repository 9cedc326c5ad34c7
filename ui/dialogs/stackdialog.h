// TStackDialog: the connection data of one stack ("Neuer Stack", "Stack bearbeiten"):
// name, host, SSH port, user, host key, enable password and notes.
#pragma once

#include "ui/dialogs/namedialog.h"

namespace Kelmar {

// The editable data of one stack. The enable password is kept by the caller in the
// settings, never in the site.
struct TStackEdit {
    QString Name;
    QString Host;
    QString User;
    QString HostKey; // empty: confirm again at the next connection
    QString Notes;
    QString EnablePassword;
    int SshPort = 22;
};

class TStackDialog : public TNameDialog {
    Q_OBJECT
public:
    TStackDialog(IUserInteraction &User, const QString &Title, const TStackEdit &Edit, QWidget *Parent = nullptr);

    // Copies the entries into the record: texts trimmed except notes and enable password.
    void Collect(TStackEdit &Edit) const;

    QLineEdit *FHost = nullptr;
    QLineEdit *FPort = nullptr;
    QLineEdit *FUser = nullptr;
    QLineEdit *FHostKey = nullptr;
    QLineEdit *FEnablePassword = nullptr;

protected:
    // The name first, then the SSH port (1 to 65535).
    bool Validate() override;
};

// True when closed with "OK"; only then is Edit changed.
bool ShowStackDialog(IUserInteraction &User, const QString &Title, TStackEdit &Edit, QWidget *Parent = nullptr);

} // namespace Kelmar
