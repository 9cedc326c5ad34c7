// The settings dialog: plink path and SSH agent, site folder, password storage, skin and the uplink
// threshold on two tab pages
// of a fixed-size window. Unlike the other dialogs it is not built on the common dialog
// frame. Its boxes and choosers go through IUserInteraction, and it is run through
// IUserInteraction::ExecDialog, so tests drive the real widgets headless.
#pragma once

#include "settings/appsettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace Kelmar {

class IUserInteraction;

// The tab page shown first.
enum TSettingsPage { spConnection, spDisplay };

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(IUserInteraction &User, QWidget *Parent = nullptr);

    // Builds the window from the record, naming IniFileName as the place of the settings.
    void Build(const TAppSettings &S, const QString &IniFileName, TSettingsPage Page);
    // Copies the entries into the record (the skin only when one is selected).
    void Collect(TAppSettings &S) const;

    // The OK path: refuses an empty site folder, puts the default path into an empty plink
    // field, then closes with OK.
    void accept() override;

    // "..." of the plink field and of the site folder.
    void ChooseClient();
    void ChooseFolder();

    QLineEdit *FEdClient = nullptr;
    QLineEdit *FEdSites = nullptr;
    QCheckBox *FCbSave = nullptr;
    QCheckBox *FCbAgent = nullptr;
    QComboBox *FCbSkin = nullptr;
    QSpinBox *FSpUplinkMacs = nullptr; // "Darstellung": MAC addresses that make a port an uplink
    QSpinBox *FSpParallel = nullptr;   // "Verbindung": "Gleichzeitige Verbindungen"
    QTabWidget *Tabs = nullptr;
    QPushButton *BtnClient = nullptr;
    QPushButton *BtnDefault = nullptr;
    QPushButton *BtnFolder = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *LblPasswordHint = nullptr;
    QLabel *LblFile = nullptr;

private:
    IUserInteraction &FUser;
    QString FFileText; // "Gespeichert in: " + file name, before shortening
};

// Runs the dialog; true when it was closed with OK, and only then is S changed.
bool ShowSettingsDialog(IUserInteraction &User, TAppSettings &S, const QString &IniFileName, TSettingsPage Page,
                        QWidget *Parent = nullptr);

} // namespace Kelmar
