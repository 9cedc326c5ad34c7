// TStackDialog: the connection data of one stack ("Neuer Stack", "Stack bearbeiten"):
// name, host, SSH port, host key, which login applies (the site's or its own), its own
// user, key file and enable password, and notes.
#pragma once

#include "ui/dialogs/namedialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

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
    bool SiteLogin = false; // logs in with the site's login
    QString KeyFile;        // key file of its own login; empty = password
    // The site's login as the dialog shows it while SiteLogin is on (shown only).
    QString SiteLoginText;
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
    QCheckBox *FSiteLogin = nullptr;
    QLabel *FLoginApplies = nullptr; // "Es gilt: Login des Standorts ..." / "Es gilt: eigener Login"
    QLineEdit *FKeyFile = nullptr;
    QPushButton *FChooseKey = nullptr;

protected:
    // The name first, then the SSH port (1 to 65535), the enable password, the own key file.
    bool Validate() override;

private:
    // Shows which login applies; the own login's fields only while it does.
    void ShowLoginChoice();

    QString FSiteLoginText;
};

// True when closed with "OK"; only then is Edit changed.
bool ShowStackDialog(IUserInteraction &User, const QString &Title, TStackEdit &Edit, QWidget *Parent = nullptr);

} // namespace Kelmar
