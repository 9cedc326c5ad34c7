// TSiteDialog: a site's name and notes and the login its stacks may share ("Neuer Standort",
// "Standort bearbeiten"): user, password, enable password and SSH key file.
#pragma once

#include "ui/dialogs/namedialog.h"

class QPushButton;

namespace Kelmar {

// The editable data of a site. The passwords are kept by the caller in the settings, never
// in the site file.
struct TSiteEdit {
    QString Name;
    QString Notes;
    QString User; // empty: the site has no login, each stack logs in with its own
    QString Password;
    QString EnablePassword;
    QString KeyFile;
};

class TSiteDialog : public TNameDialog {
    Q_OBJECT
public:
    TSiteDialog(IUserInteraction &User, const QString &Title, const TSiteEdit &Edit, QWidget *Parent = nullptr);

    // Copies the entries into the record: name, user and key file trimmed, the rest as typed.
    void Collect(TSiteEdit &Edit) const;

    QLineEdit *FUser = nullptr;
    QLineEdit *FPassword = nullptr;
    QLineEdit *FEnablePassword = nullptr;
    QLineEdit *FKeyFile = nullptr;
    QPushButton *FChooseKey = nullptr;

protected:
    // The name, then both passwords (no control characters), then the key file.
    bool Validate() override;
};

// True when closed with "OK"; only then is Edit changed.
bool ShowSiteDialog(IUserInteraction &User, const QString &Title, TSiteEdit &Edit, QWidget *Parent = nullptr);

} // namespace Kelmar
