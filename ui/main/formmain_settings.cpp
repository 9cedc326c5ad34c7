// The settings dialog from the window: the dialog runs on a copy of the settings; after OK a
// new site folder closes the open site (saved first) and opens one of the new folder, the
// chosen skin is applied, and the settings file is written, which also drops the stored
// passwords when storing them was switched off.
#include "ui/main/formmain.h"

#include "ui/dialogs/settingsform.h"
#include "ui/main/windowhelpers.h"
#include "ui/theme/appskin.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::EditSettings()
{
    CheckNotBusy();
    TAppSettings edited = FSettingsFile.Settings();
    edited.Skin = CurrentSkin();
    if (!ShowSettingsDialog(FUser, edited, FSettingsFile.FileName(), spConnection, this))
        return;

    const bool folderChanged = !SameFile(edited.SitesDir, FSettingsFile.Settings().SitesDir);
    if (folderChanged) {
        if (!ConfirmSiteSaved(u"den Standort-Ordner wechseln"_s))
            return;
        CloseSite();
    }
    const bool uplinksChanged = edited.UplinkMacCount != FSettingsFile.Settings().UplinkMacCount;
    FSettingsFile.Settings() = edited;
    SetSkin(edited.Skin); // also writes the settings file
    if (uplinksChanged && !folderChanged)
        RefreshPortGrid(); // the uplink column follows the new threshold
    if (folderChanged) {
        StartupSites();
        SaveSettings(); // the site now open is the last one of the new folder
        Log(u"Standort-Ordner: "_s + edited.SitesDir);
    }
}

void TFormMain::ConnectSettingsControls()
{
    connect(btnSettings, &QPushButton::clicked, this, [this] { RunCommand([this] { EditSettings(); }); });
    connect(miSettings, &QAction::triggered, this, [this] { RunCommand([this] { EditSettings(); }); });
    btnSettings->setEnabled(true);
    miSettings->setEnabled(true);
}

} // namespace Kelmar
