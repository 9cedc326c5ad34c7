// The window frame: creation in its fixed order, destruction, the open site, and the file
// named at program start.
#include "ui/main/formmain.h"

#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "core/textutil.h"
#include "plan/stackroundtrip.h"
#include "ui/models/porttablemodel.h"
#include "ui/programinfo.h"
#include "ui/theme/appskin.h"
#include "ui/userinteraction.h"

#include <QFileInfo>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Kelmar {

TFormMain::TFormMain(IUserInteraction &User, const QStringList &Arguments, const QString &SettingsFile,
                     QWidget *Parent)
    : QMainWindow(Parent), FUser(User), FArguments(Arguments), FSettingsFile(SettingsFile, DefaultPlinkPath())
{
    // 1. The skin comes first, so every control is created in it.
    ApplySkin(FSettingsFile.StartSkin());
    AdoptApplicationLook();

    // 2. Column menus, no sort column, all units.
    FColVisible[ctPorts] = QList<bool>(PortColumnCount, true);
    FColVisible[ctVlans] = QList<bool>(VlanColumnCount, true);
    FSortCol = {-1, -1};
    FSortDesc = {false, false};
    FUnitFilter = -1;

    // 3. Menu bar.
    BuildMenus();

    // 4. Caption and size, centred.
    setWindowTitle(WindowCaption());
    // Never larger than the screen's free area (without task bars), however small the screen,
    // with room for the frame the window manager adds (not known before the window is shown).
    const QMargins frame(8, 32, 8, 8);
    QSize size(1300, 860);
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size().shrunkBy(frame));
    resize(size);
    if (const QScreen *s = screen()) {
        // move() places the frame: centre the window with its frame, never above or left of the area.
        const QRect free = s->availableGeometry();
        const QSize outer = size.grownBy(frame);
        move(free.left() + std::max(0, (free.width() - outer.width()) / 2),
             free.top() + std::max(0, (free.height() - outer.height()) / 2));
    }

    // 5. The save timer (the site flows connect it to the save of the open site). Named, so
    // that window tests can shorten the pause instead of waiting it out.
    FSaveTimer = new QTimer(this);
    FSaveTimer->setObjectName(QStringLiteral("siteSaveTimer"));
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(1500);

    // 6. Controls, then the logo.
    BuildControls();
    BuildLogo();

    // 7. Settings, with column visibility and sort order.
    LoadSettings();

    // 8. The site folder, the last site and stack (formmain_sites.cpp).
    ConnectSiteAndActionControls();
    ConnectSettingsControls();
    ConnectSiteCommandControls();
    ConnectApplyControls();
    ConnectPreviewPane();
    ConnectVlanControls();
    ConnectPortControls();
    ConnectDevicesViewControls();
    ConnectSiteDeviceControls();
    ConnectMultiStackControls();
    ConnectGroupControls();
    ConnectBackupControls();
    StartupSites();

    // 9. Unit list, front view, column checks and header arrows.
    RefreshUnitList();
    RefreshPortGrid();
    RefreshFrontView();
    UpdateColumnChecks();
    UpdateHeaderCaptions();
    RefreshBulkControls();

    // 10.
    Log(u"Ablauf: 1) \"Vom Switch lesen\" (oder Config-Datei laden)  2) VLANs verwalten / Ports per "
        u"Doppelklick oder Massenbearbeitung ändern  3) \"Vorschau\"  4) \"Anwenden\"."_s);

    // 11. A file named on the command line.
    if (!FArguments.isEmpty()) {
        const QFileInfo file(FArguments.first());
        if (file.exists() && file.isFile() && file.fileName().endsWith(u".kmsite"_s, Qt::CaseInsensitive))
            RunCommand([this, path = FArguments.first()] { ImportSite(path); });
        else if (file.exists() && file.isFile())
            RunCommand([this, path = FArguments.first()] { LoadConfigFile(path, false); });
    }
}

TFormMain::~TFormMain()
{
    WaitForWorker(); // its queued closures die with the window; it must not queue into a dead one
    SaveSiteNow();
    SaveSettings();
}



void TFormMain::SetSite(std::unique_ptr<TSite> Site, TSiteStack *Stack)
{
    FStack = nullptr;
    FStackStates.Clear(); // cached states belong to the site that was open
    FGroupIndexes.Clear();
    FSite = std::move(Site);
    FStack = FSite ? Stack : nullptr;
    SyncPlanSite();
    FSiteNotice.clear();
    FReportedRevision = TSiteRevision();
    WatchSiteFile();
}

void TFormMain::LoadConfigFile(const QString &FileName, bool Offline)
{
    const QString text = ReadTextFile(FileName);
    std::unique_ptr<TSwitchState> state = ParseRunningConfig(text);
    const QString source = TStackRoundTrip::FileSource(FileName, NowDateTime(), Offline);
    if (FStack)
        TStackRoundTrip::StoreConfigFile(*FStack, text, source);
    LoadDeviceTables();
    ShowState(std::move(state), source, true);
    SaveSiteNow();
    Log(u"Config-Datei geladen: %1 (%2, %3)"_s.arg(FileName, CountText(FPlan.Rows().size(), u"Port"_s, u"Ports"_s),
                                                    CountText(FPlan.Vlans().size(), u"VLAN"_s, u"VLANs"_s)));
}

} // namespace Kelmar
