// TFormMain, the program's only window: a view and controller over the plan of the selected
// stack. The plan (rows, VLAN plans, the group rule, the preview and its commands, CSV and
// bulk-edit rules) is a TStackPlan (plan/stackplan.h), held in FPlan and read through Plan();
// the window shows it and turns the user's commands into its edits. One class, split into
// one source file per concern:
//
//   formmain_frame.cpp      creation in its fixed order, layout, menus, logo, Log, the command
//                           guard, RequireStack/RequireState, skins, settings, the start file,
//                           destruction
//   formmain_rows.cpp       showing a stack's plan: ShowState, ClearState, the common refresh
//                           RefreshAll (group rule, views, site save)
//   formmain_sites.cpp      sites: finding, opening, switching and saving them, the site and
//                           stack lists, the connection fields, loading a stack with its
//                           stored plans, importing a site file
//   formmain_actions.cpp    switch actions: the busy state, running a worker and waiting for
//                           it, the connection parameters of the selected stack, closing
//   formmain_read.cpp       reading: "Vom Switch lesen", port status and device tables,
//                           loading a configuration file
//   formmain_devices.cpp    device map of the selected stack: LoadDeviceTables, DevicesAt,
//                           DeviceCount
//   formmain_devicesview.cpp  devices view: devices at the selected port, device search,
//                           showing a port in the table, device list export
//   formmain_sitedevices.cpp  devices of the whole site: the search over every stack's
//                           device tables ("Gerät im Standort suchen …"), showing a found
//                           port on its stack, the site's device list export
//   formmain_multistack.cpp  all stacks of the site: cached states of the other stacks, and
//                           preview and apply across all stacks through the round trip
//                           (plan/stackroundtrip.h: VLAN names, readiness, the preview's text)
//   formmain_porttable.cpp  status line, unit list, port table (sorting, column menus), front
//                           view and the selection kept in step between table and front view
//   formmain_apply.cpp      "Vorschau" and "Anwenden" for the selected stack: DoPreview,
//                           DoApply
//   formmain_preview.cpp    the preview pane: showing a preview (one stack or all stacks),
//                           copying it and saving it as a change ticket
//   formmain_progress.cpp   the steps of a running switch action in the busy indicator
//   formmain_applyrun.cpp   the apply job both "Anwenden" and "Anwenden – alle Stacks" run
//                           (ApplyRunner: the round trip's apply under the stack's apply lock)
//                           and its completion ApplyDone
//   formmain_checks.cpp     checks before an apply: the typed address and loaded device tables
//                           of the shown stack for the round trip's options (CheckOptionsOf),
//                           the uplinks of the port table, the second confirmation of warnings
//   formmain_dialogs.cpp    dialogs shown by the window itself (the text viewer)
//   formmain_vlans.cpp      the "VLAN-Verwaltung" tab: RefreshVlanGrid, SelectedVlan, new
//                           VLAN, EditVlanMembers, delete/undelete, VLAN CSV import and export
//   formmain_ports.cpp      port editing: EditPort and the port dialog, the bulk-edit row
//                           (RefreshBulkControls), port CSV import and export,
//                           "Alles zurücksetzen"
//   formmain_sharedsite.cpp  a site file shared with colleagues: the merging save's questions
//                           and log, the file watcher, reloading a colleague's save
//   formmain_sitecmds.cpp   site and stack commands: new, edit, delete, export and import a
//                           site, site folder and list, new, edit and remove a stack, backups
//   formmain_settings.cpp   the settings dialog from the window: EditSettings
//   formmain_cancel.cpp     cancelling a running switch action ("Abbrechen")
//   formmain_logins.cpp     logins: the round trip of the open site (RoundTrip), the login a
//                           stack uses (its own or the site's), its fields in the connection row
//   formmain_groups.cpp     port groups: the "Gruppen" tab, new/edit/delete group and
//                           assigning ports to a group (the group rule itself is in
//                           plan/grouprule.h)
//   formmain_backups.cpp    menu "Switch": the selected stack's backups ("Sicherungen …":
//                           view, compare, export, return to one), the site's change record
//                           ("Verlauf …") and the recording of every apply
#pragma once

#include "core/applychecks.h"
#include "core/planner.h"
#include "core/switchstate.h"
#include "devices/portdevices.h"
#include "devices/sitedevicesearch.h"
#include "plan/stackplan.h"
#include "plan/stackroundtrip.h"
#include "settings/appsettings.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"
#include "sites/sitemodel.h"
#include "sites/stacklogin.h"
#include "ssh/plinksession.h"
#include "ssh/stackread.h"
#include "plan/stackstatecache.h"
#include "ui/models/grouptablemodel.h"
#include "ui/switchface/switchface.h"
#include "ui/widgets/vlanitemcaption.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QCloseEvent;
class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace Kelmar {

class IUserInteraction;
class TMakerLogo;
class TPreviewPane;
struct TPreviewTicket;
class TPortTableModel;
class TUnitListModel;
class TVlanTableModel;
struct TVlanItem;
struct TApplyResult;
struct TWorkerGate; // the running switch action's worker, for waiting on it (formmain_actions.cpp)

// The two tables whose columns the user can hide and sort: the port table and the VLAN table.
enum TColumnTable { ctPorts, ctVlans, ColumnTableCount };

inline constexpr int VlanColumnCount = 8;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Arguments: the program's arguments without the program name. SettingsFile: where
    // settings.ini lives (tests pass a temporary one).
    explicit TFormMain(IUserInteraction &User, const QStringList &Arguments = {},
                       const QString &SettingsFile = SettingsFileName(), QWidget *Parent = nullptr);
    ~TFormMain() override;

    // --- frame ---
    // Appends one line to the log; callable from any thread, lines keep the order of the calls.
    void Log(const QString &Msg);
    void RequireStack() const;
    void RequireState() const;
    // Runs a command handler; an exception's message is shown in a message box.
    void RunCommand(const std::function<void()> &Command);
    void SetSkin(TAppSkin Skin);
    void SaveSettings();
    // Loads a configuration file into the selected stack (or, while no site is open, into the
    // window alone) and shows it, keeping planned changes. Offline adds the offline suffix
    // to the source text. Raises on an unreadable or unparsable file; nothing changes then.
    void LoadConfigFile(const QString &FileName, bool Offline);
    // Makes Site the open site with Stack (one of its stacks, or null) selected.
    void SetSite(std::unique_ptr<TSite> Site, TSiteStack *Stack);
    // Looks whether a colleague saved the open site's file: reloads it when the window has no
    // unsaved changes of its own, else says so and merges at the next save. The file watcher
    // calls it shortly after every change of the file.
    void CheckSiteFile();

    // --- the shown plan ---
    void ShowState(std::unique_ptr<TSwitchState> NewState, const QString &Source, bool KeepPending);
    void ClearState();
    // The index of the port's row, a row with the state's values added when it has none.
    int FindOrAddRow(TPortKey Port) { return FPlan.FindOrAddRow(Port); }
    QString VlanLabel(int Vid) const { return FPlan.VlanLabel(Vid); }
    // The group rule over the rows, then every view; voids the last previews.
    void RefreshAll();

    // --- device map ---
    void LoadDeviceTables();
    bool DevicesAt(TPortKey Port, TPortDevices &Devices) const;
    int DeviceCount() const;

    // --- devices view (formmain_devicesview.cpp) ---
    void ShowDevicesAtPort();
    // Next port (after the last hit, wrapping around) whose devices or name match Text.
    void SearchDevice(const QString &Text);
    // Selects the port's row, switching the unit filter and the tab when needed.
    void ShowPortInTable(TPortKey Port);
    void ExportDeviceList();
    int SearchFrom() const { return FSearchFrom; }

    // --- devices of the whole site (formmain_sitedevices.cpp) ---
    // The stored device tables of every stack of the site, in stack order, with the parsed
    // state of each stack (the shown one for the selected stack).
    QList<TStackDeviceTables> SiteDeviceTables();
    // "Gerät im Standort suchen …": a picked result selects its stack and shows its port.
    void DoSiteDeviceSearch();
    // Selects the stack as the stack list does (refused while a switch action runs) and shows
    // the port in the table.
    void ShowStackPort(const QString &StackId, TPortKey Port);
    // "Geräteliste des Standorts exportieren (CSV) …".
    void DoExportSiteDevices();
    const QString &SiteSearchText() const { return FSiteSearchText; }

    // --- port table, unit list, front view ---
    void RefreshStatusLine();
    void RefreshUnitList();
    void RefreshPortGrid();
    void RefreshFrontView();
    QString UnitCaption(int Unit) const;
    bool PassesUnitFilter(TPortKey Port) const;
    // Header click on table t (0 ports, 1 VLANs), column c: ascending, descending, none.
    void HeaderClick(TColumnTable Table, int Column);
    // Column menu item of table t, column c: shown/hidden; the last visible one stays.
    void ToggleColumn(TColumnTable Table, int Column);
    void ShowAllColumns(TColumnTable Table);
    void ResetSort(TColumnTable Table);
    // Shows and hides the table's columns as its column menu says (tables with a model only).
    void ApplyColumnVisibility(TColumnTable Table);
    bool ColumnVisible(TColumnTable Table, int Column) const { return FColVisible[Table].value(Column, true); }
    // The port of the selected table row, -1 for none.
    TPortKey SelectedPort() const;
    // Selects the table row of the port (switching to the "Ports" tab); false when not shown.
    bool SelectPort(TPortKey Port);
    // ---- many ports (formmain_selection.cpp) ----
    // The ports of the selected table rows, ascending.
    TPortKeys SelectedPorts() const;
    // Selects the table rows of the ports shown (none for an empty list).
    void SelectPorts(const TPortKeys &Ports);
    // The port dialog over several ports: only the fields changed in it are planned, on every port.
    void EditPorts(const TPortKeys &Ports);
    // A double click on a port: the selection when it holds the port and more, else the port alone.
    void EditPortOrSelection(TPortKey Port);
    // Whether the filter above the port table lets the plan's row show.
    bool PassesPortFilter(int RowIndex) const;

    // Read access for the other parts and for tests.
    const TStackPlan &Plan() const { return FPlan; }
    const TSwitchState *State() const { return FPlan.State(); }
    const QString &Source() const { return FSource; }
    TDateTime StatusTime() const { return FStatusTime; }
    void SetStatusTime(TDateTime Time) { FStatusTime = Time; }
    const TDeviceMap &Devices() const { return FDevices; }
    TSite *Site() const { return FSite.get(); }
    TSiteStack *Stack() const { return FStack; }
    int UnitFilter() const { return FUnitFilter; }
    void SetUnitFilter(int Unit);
    const QList<int> &UnitIds() const { return FUnitIds; }
    const QList<int> &PortOrder() const { return FPortOrder; }
    int SortCol(TColumnTable Table) const { return FSortCol[Table]; }
    bool SortDesc(TColumnTable Table) const { return FSortDesc[Table]; }
    TSettingsFile &SettingsFile() { return FSettingsFile; }
    const QList<QPushButton *> &Buttons() const { return FButtons; }
    const QList<QAction *> &ColMenuItems() const { return FColMenuItems; }
    QMenu *ColumnMenu(TColumnTable Table) const { return FColMenu[Table]; }
    TAppSkin SkinOfMenu() const;
    TMakerLogo *Logo() const { return FLogo; }
    TPortTableModel *PortModel() const { return FPortModel; }
    TUnitListModel *UnitModel() const { return FUnitModel; }

    // Controls, named as the other parts know them.
    QLineEdit *edHost = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbWriteMem = nullptr;
    QLabel *lblSource = nullptr;
    QPlainTextEdit *LogView = nullptr;
    QComboBox *cbSite = nullptr;
    QComboBox *cbStack = nullptr;
    QListView *lbUnits = nullptr;
    TSwitchFace *FFace = nullptr;
    QTabWidget *Tabs = nullptr;
    QWidget *TabPorts = nullptr;
    QWidget *TabVlans = nullptr;
    QWidget *TabGroups = nullptr;
    QTableView *PortGrid = nullptr;
    QTableView *VlanGrid = nullptr;
    QTableView *GroupGrid = nullptr;
    QLineEdit *edBulkPorts = nullptr;
    QLineEdit *edBulkName = nullptr;
    QComboBox *cbBulkUntagged = nullptr;
    QComboBox *cbBulkMode = nullptr;
    QPushButton *btnBulkTagged = nullptr;
    QLineEdit *edDevSearch = nullptr;
    QLineEdit *edPortFilter = nullptr;
    QLabel *lblVlanInfo = nullptr;
    QLabel *lblGroupInfo = nullptr;
    TPreviewPane *PreviewPane = nullptr; // the "Vorschau" tab page

    // Buttons and menu items whose commands are connected by the flows that own them.
    QPushButton *btnSettings = nullptr, *btnReadSwitch = nullptr, *btnReadAll = nullptr, *btnLoadFile = nullptr,
                *btnResetAll = nullptr, *btnPreview = nullptr, *btnApply = nullptr;
    QPushButton *btnSiteNew = nullptr, *btnSiteEdit = nullptr, *btnStackNew = nullptr, *btnStackEdit = nullptr;
    QPushButton *btnEditPort = nullptr, *btnCsvImport = nullptr, *btnCsvExport = nullptr,
                *btnRefreshStatus = nullptr, *btnDevicesAtPort = nullptr, *btnBulkApply = nullptr,
                *btnAssignGroup = nullptr;
    QPushButton *btnVlanNew = nullptr, *btnVlanEdit = nullptr, *btnVlanDelete = nullptr,
                *btnVlanCsvImport = nullptr, *btnVlanExport = nullptr;
    QPushButton *btnGroupNew = nullptr, *btnGroupEdit = nullptr, *btnGroupDelete = nullptr,
                *btnMultiPreview = nullptr, *btnMultiApply = nullptr;
    QAction *miSettings = nullptr, *miQuit = nullptr;
    QAction *miSiteNew = nullptr, *miSiteEdit = nullptr, *miSiteDelete = nullptr, *miStackNew = nullptr,
            *miStackEdit = nullptr, *miStackRemove = nullptr, *miStackBackups = nullptr,
            *miSiteExport = nullptr, *miSiteImport = nullptr, *miSiteFolder = nullptr, *miSiteReload = nullptr;
    QAction *miGroupNew = nullptr, *miGroupEdit = nullptr, *miGroupDelete = nullptr, *miGroupAssign = nullptr,
            *miMultiPreview = nullptr, *miMultiApply = nullptr;
    QAction *miRefreshStatus = nullptr, *miDevicesAtPort = nullptr, *miDeviceSearch = nullptr,
            *miDeviceExport = nullptr;
    QAction *miSiteDeviceSearch = nullptr, *miSiteDeviceExport = nullptr, *miReadAll = nullptr;
    QAction *miAbout = nullptr;
    QAction *miBackups = nullptr, *miHistory = nullptr;

    // ==== sites, switch actions and reading (formmain_sites.cpp, formmain_actions.cpp,
    // formmain_read.cpp) ====
    // --- sites: finding, opening, switching and saving ---
    void StartupSites();
    void CreateFirstSite();
    void ReloadSiteList();
    void RefillStackList();
    // False when the open site could not be saved and the user chose to stay with it.
    bool OpenSite(const QString &FileName);
    void LoadStack(TSiteStack *Stack);
    void ImportSite(const QString &FileName);
    // False when the site could not be written (the failure is logged). A site without a
    // change since it was loaded or saved is not written.
    bool SaveSiteNow();
    // Saves the open site before it is left; when that fails, asks whether to go on anyway
    // (Then: what follows, such as "beenden"). False: the user stays with the site.
    bool ConfirmSiteSaved(const QString &Then);
    void ScheduleSiteSave();
    // Closes the open site without saving it: no site, no stack, nothing shown.
    void CloseSite();
    QString SitesDir() const;
    const QList<TSiteEntry> &SiteEntries() const { return FSiteEntries; }
    bool SaveScheduled() const;
    bool LoadingStack() const { return FLoadingStack; }
    // A login password for this run only (the embedded demo stack); shown when that stack is selected.
    void SetSessionPassword(const QString &StackId, const QString &Password);
    // Stores a login password of HolderId (a stack's or the site's id) as typed: held, written
    // at the next save and bound (TStackRoundTrip::BindEntered) when not empty.
    void StorePassword(const QString &HolderId, const QString &Password);
    // --- switch actions ---
    bool Busy() const { return FBusy; }
    void SetBusy(bool Value);
    void CheckNotBusy() const;
    // Runs Proc on the thread pool with the busy state set; Proc queues its own completion.
    // With Cancel (the token of the connection parameters Proc uses) "Abbrechen" can stop it.
    // PartsTellCancel: Proc runs many parts (stacks) and tells itself which ones a cancel
    // stopped; the end of the action is then not reported as cancelled as a whole.
    void RunAsync(const QString &Title, std::function<void()> Proc, std::shared_ptr<TCancelToken> Cancel = {},
                  bool PartsTellCancel = false);
    // The log for a worker: each line is queued to the window, none runs window code there.
    TLogProc WorkerLog();
    // Connection parameters of any stack, without asking the user; the one place they are
    // built. For the selected stack host, user and password are those of the window's
    // fields. A host key confirmed for another address is left out (asked for again).
    // Changes nothing and writes nothing.
    TSshParams SshParamsOf(const TSiteStack &Stack);
    // The parameters of the selected stack for an action the user started: SshParamsOf,
    // checked (address, password rule), an unbound host key bound to the address, a fresh
    // cancel token. Raises EConfigError with what the user has to fix. Writes no file.
    TSshParams CurrentSshParams();
    // What the user typed (connection fields, password, the write-memory choice, planned
    // changes) saved to the settings and the site before an action connects.
    void SaveBeforeConnecting();
    // Login settle of the sessions the window opens (tests against a quiet simulated switch shorten it).
    void SetLoginSettleMs(int Ms) { FLoginSettleMs = Ms; }
    // --- reading ---
    void DoReadSwitch();
    void DoRefreshStatus();
    void DoLoadConfigFile();
    // ==== end of sites, switch actions and reading ====

    // ==== preview and apply (formmain_apply.cpp) ====
    // Plans against the shown configuration, logs the commands and keeps them in the plan.
    void DoPreview();
    // Sends the commands of the last preview after a confirmation; refused without one.
    void DoApply();
    // The warnings of the last preview (listed again before "Anwenden").
    const QStringList &PendingWarnings() const { return FPlan.PendingWarnings(); }
    // ==== end of preview and apply ====

    // ==== the preview pane (formmain_preview.cpp) ====
    // Fills the "Vorschau" tab page with the preview and brings it to the front.
    void ShowPreview(const TPreviewTicket &Ticket);
    // How a preview of the selected stack names it: "Name (address)".
    QString PreviewTarget() const;
    // "Kopieren": the change ticket of the shown preview to the clipboard.
    void CopyPreview();
    // "Speichern …": the change ticket of the shown preview into a text file the user picks.
    void SavePreview();
    // ==== end of the preview pane ====

    // ==== progress of switch actions (formmain_progress.cpp) ====
    // The step callback for a worker: each step is queued to the busy indicator.
    TStepProc WorkerSteps();
    // The busy indicator shows step Index of Count of the running action (window thread).
    void ShowStep(const QString &What, int Index, int Count);
    // ==== end of progress ====

    // ==== checks before an apply (formmain_checks.cpp) ====
    // Address, device-table hints and uplink threshold of a stack (null: the shown one).
    TApplyCheckOptions CheckOptionsOf(const TSiteStack *Stack);
    // The uplinks of the shown stack with their reasons, as the port table shows them.
    const QMap<TPortKey, QString> &Uplinks() const { return FUplinks; }
    void RefreshUplinks();
    // "\r\n  • warning" per warning, for the confirmations.
    static QString WarningList(const QStringList &Warnings);
    // With warnings: asks once more (default "Nein") and logs each confirmed warning; true
    // when the apply may go on. Target names the stack(s) in the question.
    bool ConfirmWarnings(const QStringList &Warnings, const QString &Target);
    // ==== end of checks ====

    // ==== cancelling a switch action (formmain_cancel.cpp) ====
    // "Abbrechen": ends the running action's plink at once; nothing it read is stored. Refused
    // (the button says why) once an apply sends configuration commands.
    QPushButton *btnCancel = nullptr;
    void CancelAction();
    // ==== end of cancelling ====

    // ==== VLAN management (formmain_vlans.cpp) ====
    void RefreshVlanGrid();
    // The VLAN id of the selected table row; refuses without one.
    int SelectedVlan() const;
    // Selects the VLAN's table row (switching to the tab); false when it is not shown.
    bool SelectVlan(int Vid);
    void DoNewVlan();
    void EditVlanMembers(int Vid);
    void DoDeleteVlan();
    void DoVlanCsvImport();
    void DoVlanExport();
    TVlanTableModel *VlanModel() const { return FVlanModel; }
    const QList<int> &VlanRowIds() const { return FVlanRowIds; }
    const QList<int> &VlanRowKind() const { return FVlanRowKind; }
    // ==== end of VLAN management ====
    // ==== port editing (formmain_ports.cpp) ====
    // The port dialog for the plan's row RowIndex; nothing for an index outside the rows.
    void EditPort(int RowIndex);
    // "Port bearbeiten ...": the row behind the selected table row.
    void DoEditPort();
    void RefreshBulkControls();
    // "VLANs wählen ...", "Übernehmen".
    void DoBulkTagged();
    void DoBulkApply();
    void DoPortCsvImport();
    void DoPortCsvExport();
    // "Alles zurücksetzen": the shown state again without planned changes.
    void DoResetAll();
    // The VLANs offered by the port dialog and the bulk edit: ascending, without deletions.
    QList<TVlanItem> VlanItems() const;
    const QList<int> &BulkTagged() const { return FBulkTagged; }
    const QList<int> &BulkIds() const { return FBulkIds; }
    // ==== end of port editing ====

    // ==== dialogs (formmain_dialogs.cpp) ====
    // The read-only text viewer over the window, run through the user interaction.
    void ShowTextDialog(const QString &Title, const QString &Caption, const QString &Text);
    // The text viewer on a backup file (a failed apply offers it); an unreadable file is reported.
    void ShowBackupFile(const QString &FileName);
    // ==== end of dialogs ====

    // ==== port groups (formmain_groups.cpp) ====
    // The group rule on the plan's rows (plan/grouprule.h), with the site's VLAN names; the
    // number of rows set.
    int ApplyGroupsToRows();
    // True without a state or port status, or when the state knows the port.
    static bool PortExists(const TSwitchState *State, TPortKey Port);
    // The group of the selected port row (tab "Ports"), else of the group table's row.
    TSiteGroup *SelectedGroup();
    void RefreshGroupGrid();
    void DoDeleteGroup();
    // VLAN choices of the group dialog, ascending.
    QList<TVlanItem> GroupVlanItems(const TSiteGroup *Group);
    // Creates (Group null) or edits a group with the group dialog.
    void EditGroup(TSiteGroup *Group);
    void DoAssignGroup();
    TGroupTableModel *GroupModel() const { return FGroupModel; }
    // ==== end of port groups ====

    // ==== all stacks of the site (formmain_multistack.cpp) ====
    // The parsed state of any stack of the site (the plan's for the selected one); null without
    // a readable configuration. Owned by the window.
    const TSwitchState *StackState(const TSiteStack *Stack);
    // VLAN id -> name over the site: other stacks in site order (first wins), then the
    // selected stack's planned names.
    QHash<int, QString> CollectVlanNames();
    // ==== logins (formmain_logins.cpp) ====
    // The round trip of the open site's stacks (plan/stackroundtrip.h); over an empty site
    // when none is open.
    TStackRoundTrip RoundTrip();
    // The login that applies to a stack of the open site, with the passwords held or stored.
    TStackLogin LoginOf(const TSiteStack &Stack);
    // Before the shown stack is connected to: a stored password whose binding names other
    // connection data is sent only after the user's "Ja" (which re-binds it); "Nein" raises.
    void ConfirmSecretBinding();
    // A password of HolderId was typed or stored: binds it (TStackRoundTrip::BindEntered).
    void BindEnteredPassword(const QString &HolderId);
    // User and password fields of the connection row from the selected stack's login.
    void ShowLoginFields();
    // The site's login as the stack dialog shows it.
    QString SiteLoginText();
    // True when the stack can be applied unattended; otherwise Reason says why not.
    bool StackReadiness(const TSiteStack &Stack, QString &Reason);
    void DoMultiPreview();
    void DoMultiApply();
    // "Alle Stacks lesen" (formmain_readall.cpp): every ready stack of the site in bounded
    // parallel sessions; each result stored as a single read stores it.
    void DoReadAllStacks();
    void ReadAllStackDone(const QString &StackId, const QString &Host, TStackRead &Result);
    // One stack of many has ended: the progress in the status line ("Stacks: 7 von 20 fertig, 1 Fehler").
    void StackProgress(int Done, int Failed, int Total);
    // Queues a stack's log lines to the window as one block.
    std::function<void(const QStringList &)> WorkerLogBlock();
    // Stack id -> command text of the last all-stacks preview (stacks ready to apply only).
    const QMap<QString, QString> &MultiPending() const { return FMultiPending; }
    // Stack id -> the warnings of those stacks in the last all-stacks preview.
    const QMap<QString, QStringList> &MultiWarnings() const { return FMultiWarnings; }
    const TStackStateCache &StackStates() const { return FStackStates; }
    // ==== end of all stacks ====

    // ==== site and stack commands (formmain_sitecmds.cpp) ====
    void NewSite();
    void EditSite();
    void DeleteSite();
    void ExportSite();
    void ImportSiteFromFile();
    void OpenSiteFolder();
    void ReloadSites();
    void NewStack();
    void EditStack();
    void RemoveStack();
    void SaveStackBackups();
    // ==== end of site and stack commands ====

    // ==== backups and the change record (formmain_backups.cpp) ====
    // "Sicherungen …": the selected stack's backups; the one chosen to return to is planned.
    void ShowBackups();
    // "Auf diese Sicherung zurückführen": the plans of the selected stack become the way back
    // to the backup (other plans are dropped after a question). Refused while the shown
    // configuration is older than the newest backup.
    void RestoreBackup(const TConfigBackup &Backup);
    // Writes desired ports and VLAN specs into the plans of the selected stack, as the port
    // CSV import does (ports of a configured group keep their group's VLANs); the number of
    // ports planned.
    int PlanDesired(const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs);
    // "Verlauf …": the site's change record.
    void ShowHistory();
    // The change record file of the open site; empty without a site file.
    QString ChangeRecordFile() const;
    // An apply is run and recorded by ApplyRecorded (plan/applyrecord.h).
    // ==== end of backups and the change record ====

    // ==== settings dialog (formmain_settings.cpp) ====
    // The settings dialog and what follows from it: a new site folder, the skin, passwords.
    void EditSettings();
    // ==== end of settings dialog ====

protected:
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    // frame
    void BuildMenus();
    void BuildControls();
    void AttachColumnMenu(QTableView *View, TColumnTable Table);
    QWidget *BuildPortsTab();
    QWidget *BuildVlansTab();
    QWidget *BuildGroupsTab();
    void BuildLogo();
    void PlaceLogo();
    void LoadSettings();
    // Tells the plan the open site and the selected stack, whose groups govern its ports.
    void SyncPlanSite();
    void AdoptApplicationLook();
    void AppendLog(const QString &Msg);
    QPushButton *AddButton(QBoxLayout *Row, const QString &Caption, int Width);
    void MarkUnwired(const QList<QObject *> &Controls);
    TTableColumns TableColumns(TColumnTable Table) const;

    // port table
    void BuildColumnMenu(TColumnTable Table, QMenu *Menu);
    void UpdateColumnChecks();
    void UpdateHeaderCaptions();
    void UnitListChanged();
    void GridSelectionChanged();
    void FacePortClicked(TPortKey Port);
    // many ports (formmain_selection.cpp)
    void ConnectSelectionControls();
    void FaceSelectionChanged(const TPortKeys &Ports);
    // The ports the bulk-edit row was last filled with from the selection.
    TPortKeys FBulkSelection;
    QList<TFacePort> FacePortsOfUnit(int Unit, QString &Model) const;
    QString FaceInfo(const TPortRow &Row) const;
    const TSiteGroup *GroupOfPort(TPortKey Port) const;
    const TSiteGroup *ConfiguredGroupOfPort(TPortKey Port) const;

    IUserInteraction &FUser;
    QStringList FArguments;
    int FLoginSettleMs = TSshParams{}.SettleMs;
    TSettingsFile FSettingsFile;
    QList<QPushButton *> FButtons;
    QTimer *FSaveTimer = nullptr;
    QList<QAction *> FColMenuItems;
    std::array<QMenu *, ColumnTableCount> FColMenu{};
    std::array<QAction *, 4> FMiSkin{};
    TMakerLogo *FLogo = nullptr;

    TStackPlan FPlan; // the selected stack's plan; the site and stack it belongs to set by SyncPlanSite
    QString FSource;
    TDateTime FStatusTime = 0;

    int FUnitFilter = -1;
    QList<int> FUnitIds;
    bool FUpdatingUnits = false;
    QList<int> FPortOrder;
    std::array<int, ColumnTableCount> FSortCol{-1, -1};
    std::array<bool, ColumnTableCount> FSortDesc{false, false};
    std::array<QList<bool>, ColumnTableCount> FColVisible;
    TPortTableModel *FPortModel = nullptr;
    TUnitListModel *FUnitModel = nullptr;

    std::unique_ptr<TSite> FSite;
    TSiteStack *FStack = nullptr;

    TDeviceMap FDevices;
    int FSearchFrom = 0;

    void ConnectDevicesViewControls();

    // devices of the whole site
    void ConnectSiteDeviceControls();
    QString FSiteSearchText; // the last text of the site device search

    // all stacks
    void ConnectMultiStackControls();
    TStackStateCache FStackStates;
    QString FStackProgress; // "Stacks: 7 von 20 fertig, 1 Fehler" while many stacks run; else empty
    QMap<QString, QString> FMultiPending;
    QMap<QString, QStringList> FMultiWarnings;

    // port groups
    void ConnectGroupControls();
    // The description of a member candidate in the group dialog.
    QString DescribeGroupPort(const TSiteStack &Stack, TPortKey Port, const TSiteGroup *Edited);
    bool PortVlansOf(const TSiteStack &Stack, TPortKey Port, int &Untagged, TVlanIds &Tagged);
    void SelectGroupRow(const QString &GroupId);
    TGroupTableModel *FGroupModel = nullptr;
    TPortVlanIndexCache FGroupIndexes;

    // ==== sites, switch actions and reading ====
    void ConnectSiteAndActionControls();
    // Lists temporary files of other machines' saves in the open site's folder.
    void LogForeignTemps();
    // Selects the open site's entry of the site selector (none without one).
    void SelectOpenSiteEntry();
    void SiteChosen(int Index);
    void StackChosen(int Index);
    void ConnectionFieldChanged(QLineEdit *Field);
    void ReadSwitchDone(const QString &Host, TStackRead &Result);
    void RefreshStatusDone(const TStatusRead &Result);
    void WaitForWorker();

    // a site file shared with colleagues (formmain_sharedsite.cpp)
    void ConnectSharedSite();
    // The answer to the conflicts of a merging save, asked through the user interaction.
    TMergeChoice AskSiteConflicts(const QList<TSiteConflict> &Conflicts);
    // Logs a merging save and shows the merged site, StackId selected where it still exists.
    void SiteMerged(const TSiteSaveOutcome &Outcome, const QString &StackId);
    // Shows the open site anew after its content changed under the window, StackId selected.
    void ShowSiteAfterChange(const QString &StackId);
    // Watches the open site's file and its folder (again after every replace).
    void WatchSiteFile();
    // Shows a notice in the status line until another site is opened.
    void SetSiteNotice(const QString &Text);
    QFileSystemWatcher *FSiteWatcher = nullptr;
    QTimer *FSiteCheckTimer = nullptr;
    bool FSavingSite = false;
    QString FSiteNotice;
    TSiteRevision FReportedRevision; // a colleague's save already reported while own changes wait

    QList<TSiteEntry> FSiteEntries;
    bool FUpdatingSites = false;
    bool FLoadingStack = false;
    bool FBusy = false;
    QList<QPushButton *> FIdleDisabled; // buttons that were disabled before the busy state
    std::shared_ptr<TWorkerGate> FWorkerGate;
    // ==== end of sites, switch actions and reading ====

    // ==== VLAN management ====
    void AttachVlanModel();
    void ConnectVlanControls();
    TVlanTableModel *FVlanModel = nullptr;
    QList<int> FVlanRowIds;  // VLAN id of each table row
    QList<int> FVlanRowKind; // TVlanKind of each table row
    // ==== end of VLAN management ====
    // ==== port editing ====
    void ConnectPortControls();
    QList<int> FBulkIds;    // VLAN id of each entry of cbBulkUntagged after the first
    QList<int> FBulkTagged; // tagged VLANs chosen for the bulk edit
    // ==== end of port editing ====

    // ==== preview and apply ====
    void ConnectApplyControls();
    void ConnectPreviewPane();
    // ==== end of preview and apply ====
    QMap<TPortKey, QString> FUplinks; // of the shown stack (formmain_checks.cpp)
    QMap<TPortKey, QStringList> FUplinkEvidence; // what each of FUplinks rests on

    // ==== the apply job (formmain_applyrun.cpp) ====
    // One stack of an apply, filled on the window's thread. "Anwenden" runs one job,
    // "Anwenden – alle Stacks" one per stack in parallel sessions; both through ApplyRunner and ApplyDone.
    struct TApplyJob : TStackApplyJob {
        // A status that could not be read after the change is told in a box (one stack);
        // the all-stacks run leaves it to the log.
        bool ShowStatusError = false;
    };
    // The worker's part of a job, built on the window's thread: the apply of the round trip
    // under the stack's apply lock (RunStackApply); the backup and the result reach the
    // window by queued calls (BackupTaken, ApplyDone). Raises what the apply raises.
    std::function<void(const TApplyJob &, const TLogProc &)> ApplyRunner();
    // The backup of the configuration before the change, into the job's stack.
    void BackupTaken(const QString &StackId, const TConfigBackup &Backup);
    // Completes the job on its stack (shown again when it is the selected one), saves the
    // site and then releases the stack's apply lock.
    void ApplyDone(const TApplyJob &Job, TStackApplyRun &Run);
    // ==== end of the apply job ====

    // ==== cancelling ====
    // A fresh token for the connection parameters of an action (CurrentSshParams).
    std::shared_ptr<TCancelToken> NewCancelToken();
    // The running action has locked its token: the button is disabled and says why.
    void CancelLocked();
    // Back to idle: enabled while busy, with its normal caption.
    void ResetCancelButton();
    std::shared_ptr<TCancelToken> FCancel; // of the running action; none when it cannot be cancelled
    // ==== end of cancelling ====
    // ==== site and stack commands ====
    void ConnectSiteCommandControls();
    // ==== end of site and stack commands ====

    // ==== backups and the change record ====
    void ConnectBackupControls();
    // ==== end of backups and the change record ====

    // ==== settings dialog ====
    void ConnectSettingsControls();
    // ==== end of settings dialog ====
};

} // namespace Kelmar
