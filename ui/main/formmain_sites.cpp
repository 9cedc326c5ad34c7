// Sites in the window: finding or creating a site at start, the site and stack selectors,
// opening a site and selecting a stack, the connection fields written back to the stack,
// saving at once or after a pause, and taking a site file into the site folder.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/runningconfig.h"
#include "sites/sitemerge.h"
#include "sites/sitetempfiles.h"
#include "ui/main/windowhelpers.h"
#include "ui/userinteraction.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace Kelmar {

// The open site lives in FSite, which owns its stacks; FStack is a bare pointer into it and has to
// be cleared or looked up again by Id when the site is replaced or merged. Choosing another site
// or stack first saves the current one, then OpenSite or LoadStack takes over: the stored
// configuration text is parsed, shown, and the pending changes are put back on its rows. Edits go
// the other way into the stack or site object, and the timer or the next SaveSiteNow writes them.
// FUpdatingSites and FLoadingStack keep the code's own filling of controls from being taken for
// user input.
QString TFormMain::SitesDir() const
{
    return FSettingsFile.Settings().SitesDir;
}

// Can be asked while FSaveTimer is still null; the answer is then false.
bool TFormMain::SaveScheduled() const
{
    return FSaveTimer && FSaveTimer->isActive();
}

// ---------------------------------------------------------------- start

void TFormMain::StartupSites()
{
    const QString folder = SitesDir();
    // With an error code the call reports a failure instead of throwing, so the start goes on and
    // an unusable folder shows up below as an empty list.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), ec);
    if (ec)
        Log(u"Standort-Ordner nicht verfügbar: "_s + folder + u" - "_s + QString::fromStdString(ec.message()));

    ReloadSiteList();
    // The folder is listed again instead of adding the new site by hand, so the second check tells
    // whether the site really arrived on disk.
    if (FSiteEntries.isEmpty()) {
        CreateFirstSite();
        ReloadSiteList();
    }
    if (FSiteEntries.isEmpty()) {
        Log(u"FEHLER: Im Standort-Ordner kann nicht gespeichert werden: "_s + folder
            + u" (Einstellungen → Standorte → Ordner)."_s);
        RefillStackList();
        ClearState();
        return;
    }

    const QString last = FSettingsFile.LastSiteId();
    // The first entry is the fallback when the remembered site is gone or none was remembered.
    const TSiteEntry *chosen = &FSiteEntries.first();
    for (const TSiteEntry &entry : FSiteEntries) {
        if (entry.Id == last) {
            chosen = &entry;
            break;
        }
    }
    // Copied, because OpenSite calls ReloadSiteList, which replaces FSiteEntries and leaves chosen
    // dangling.
    const QString file = chosen->FileName;
    // An unreadable site must not stop the start. OpenSite throws before it assigns FSite, so the
    // window simply comes up without a site.
    try {
        OpenSite(file);
    } catch (const std::exception &e) {
        Log(u"FEHLER: "_s + ErrorText(e));
        RefillStackList();
        ClearState();
    }
}

// Only writes the file; the object is dropped at the end and StartupSites opens the site from
// disk. A failed save is logged here and noticed by the caller through the list that stays empty.
void TFormMain::CreateFirstSite()
{
    auto site = std::make_unique<TSite>();
    site->Name = u"Standort 1"_s;
    TSiteStack *stack = site->AddStack(u"Stack 1"_s);
    const bool legacy = FSettingsFile.Exists() && FSettingsFile.HasLegacySwitch();
    if (legacy) {
        const TLegacySwitch old = FSettingsFile.ReadLegacySwitch();
        stack->Host = old.Host;
        stack->User = old.User;
        // A port out of range is moved to the nearest valid one: 0 becomes 1, 70000 becomes 65535.
        stack->SshPort = std::clamp(old.Port, 1, 65535);
        stack->HostKey = old.HostKey;
        if (!old.Host.isEmpty())
            stack->Name = old.Host;
    }

    // The old keys go only once the new site is on disk, so a folder that cannot be written
    // loses nothing of the old connection.
    const QString file = SiteFileName(SitesDir(), site->Name, QString());
    try {
        site->SaveToFile(file);
    } catch (const std::exception &e) {
        Log(u"FEHLER: "_s + ErrorText(e));
        return;
    }
    Log(u"Standort \"%1\" angelegt: %2"_s.arg(site->Name, file));
    if (legacy) {
        // The passwords are filed under the new stack's Id, so this has to wait until the stack
        // exists and its site is saved.
        if (!FSettingsFile.MigrateLegacyPasswords(stack->Id))
            Log(u"Hinweis: Die alten Passwörter konnten nicht vollständig übernommen werden."_s);
        FSettingsFile.DeleteLegacySwitchKeys();
    }
}

// ---------------------------------------------------------------- selectors

void TFormMain::ReloadSiteList()
{
    // Replaces all entries: pointers and references into FSiteEntries do not survive this call.
    FSiteEntries = ListSites(SitesDir());
    // Clearing the box and adding the first item change its current index, which Qt signals; under
    // the flag SiteChosen ignores that. The items keep the order of FSiteEntries, as SiteChosen
    // uses the index for both.
    TFlagGuard guard(FUpdatingSites);
    cbSite->clear();
    for (const TSiteEntry &entry : FSiteEntries)
        cbSite->addItem(entry.Name);
    SelectOpenSiteEntry();
}

// Goes by file, not by the shown name, which two sites may share. Nothing stays selected when no
// site is open or its file is not listed.
void TFormMain::SelectOpenSiteEntry()
{
    TFlagGuard guard(FUpdatingSites);
    cbSite->setCurrentIndex(-1);
    if (!FSite)
        return;
    for (int i = 0; i < FSiteEntries.size(); ++i) {
        if (SameFile(FSiteEntries[i].FileName, FSite->FileName)) {
            cbSite->setCurrentIndex(i);
            break;
        }
    }
}

// Items follow the order of FSite->Stacks, because StackChosen takes the box index as the position
// there. Without a selected stack the index stays -1.
void TFormMain::RefillStackList()
{
    TFlagGuard guard(FUpdatingSites);
    cbStack->clear();
    int selected = -1;
    if (FSite) {
        for (int i = 0; i < int(FSite->Stacks.size()); ++i) {
            cbStack->addItem(FSite->Stacks[i]->DisplayName());
            if (FSite->Stacks[i].get() == FStack)
                selected = i;
        }
    }
    cbStack->setCurrentIndex(selected);
}

void TFormMain::SiteChosen(int Index)
{
    if (FUpdatingSites || Index < 0 || Index >= FSiteEntries.size())
        return;
    const QString file = FSiteEntries[Index].FileName;
    if (FSite && SameFile(file, FSite->FileName))
        return;
    // The box already shows the new choice at this point; reloading the list puts the open site
    // back.
    if (FBusy) {
        ReloadSiteList();
        return;
    }
    // False means the user stayed with the open site, so the remembered site must not change
    // either.
    if (OpenSite(file))
        SaveSettings();
}

void TFormMain::StackChosen(int Index)
{
    if (FUpdatingSites || !FSite || Index < 0 || Index >= int(FSite->Stacks.size()))
        return;
    TSiteStack *stack = FSite->Stacks[Index].get();
    if (stack == FStack)
        return;
    if (FBusy) {
        RefillStackList();
        return;
    }
    // The save may merge and so replace the stack objects; only the Id is still good afterwards. A
    // failed save does not hold up the change of stack, as the edits stay in FSite, unlike when a
    // site is left.
    const QString stackId = stack->Id;
    SaveSiteNow();
    stack = FSite->StackById(stackId); // a merged colleague's save may have removed it
    if (!stack)
        return;
    LoadStack(stack);
    SaveSettings();
}

// Runs for each change of text in one of the three fields, so at every keystroke.
void TFormMain::ConnectionFieldChanged(QLineEdit *Field)
{
    if (FLoadingStack || !FStack)
        return;
    // User and password are those of the login that applies: the stack's own or the site's.
    const bool siteLogin = FSite && LoginSourceOf(*FStack) == TLoginSource::Site;
    // With a site login the password is stored under the site's Id and is shared by the stacks
    // that use that login; otherwise it is kept under the stack's own Id.
    const QString holder = siteLogin ? FSite->Id : FStack->Id;
    if (Field == edPassword) {
        // A pasted line break would later be typed to the switch as the end of the password.
        if (const QString problem = PasswordProblem(edPassword->text(), false); !problem.isEmpty()) {
            {
                // Putting the stored password back fires textChanged again; the flag keeps that
                // from being handled as new input.
                TFlagGuard guard(FLoadingStack);
                edPassword->setText(FSettingsFile.LoginPasswordFor(holder));
            }
            FUser.ShowError(problem);
            return;
        }
        // Passwords go to the settings file at once and do not touch the site, so no site save is
        // scheduled.
        StorePassword(holder, edPassword->text());
        return;
    }
    // Compared before the assignment below and without outer blanks: a trailing space is no new
    // address. An edit of the user field also comes through here and leaves this false, so it does
    // not bind the passwords anew.
    const bool hostTyped = FStack->Host != edHost->text().trimmed();
    FStack->Host = edHost->text().trimmed();
    // An address the user types is his own choice: the stack's passwords follow it (and only
    // it). One the site file brings is asked at the next connection.
    if (hostTyped)
        RoundTrip().BindTypedHost(*FStack, FStack->Host);
    (siteLogin ? FSite->User : FStack->User) = edUser->text().trimmed();
    ScheduleSiteSave();
}

// The field is updated only when this stack is the selected one. The flag is needed here, because
// otherwise ConnectionFieldChanged would pass the session password on to StorePassword as if it
// had been typed.
void TFormMain::SetSessionPassword(const QString &StackId, const QString &Password)
{
    FSettingsFile.SetSessionPassword(StackId, Password);
    if (FStack && FStack->Id == StackId) {
        TFlagGuard guard(FLoadingStack);
        edPassword->setText(Password);
    }
}

void TFormMain::StorePassword(const QString &HolderId, const QString &Password)
{
    // Emptying the field stores the empty text but binds nothing, as there is no password to tie
    // to an address.
    FSettingsFile.SetPassword(HolderId, Password);
    if (!Password.isEmpty())
        BindEnteredPassword(HolderId);
}

// ---------------------------------------------------------------- opening

bool TFormMain::OpenSite(const QString &FileName)
{
    // The order is save, load, replace. False is returned only when the user declines to leave
    // unsaved changes; a file that cannot be loaded throws, and the site open so far stays in
    // place.
    if (!ConfirmSiteSaved(u"den Standort wechseln"_s)) {
        SelectOpenSiteEntry(); // the list as it was: the folder itself may be out of reach now
        return false;
    }
    std::unique_ptr<TSite> loaded;
    try {
        loaded = TSite::LoadFromFile(FileName);
    } catch (const std::exception &e) {
        // The file may have vanished since the folder was listed; the reload also moves the
        // selection back to the site that is still open.
        ReloadSiteList();
        throw EConfigError(u"Standort kann nicht geöffnet werden: "_s + ErrorText(e));
    }
    // The code below takes Stacks.front() when no last stack is found, so there has to be at least
    // one.
    if (loaded->Stacks.empty())
        loaded->AddStack(u"Stack 1"_s);

    // Cleared first, since the assignment to FSite destroys the old stacks FStack points to.
    FStack = nullptr;
    FSite = std::move(loaded);
    SyncPlanSite();
    // What was gathered for the previous site is dropped before the new one is shown.
    FStackStates.Clear();
    FSiteNotice.clear();
    FReportedRevision = TSiteRevision();
    WatchSiteFile();

    TSiteStack *stack = FSite->StackById(FSettingsFile.LastStackId(FSite->Id));
    if (!stack)
        stack = FSite->Stacks.front().get();
    // Only now, with FSite set, can the reload find and select the new site's entry.
    ReloadSiteList();
    LoadStack(stack);
    Log(u"Standort \"%1\" geöffnet: %2 Stack(s)."_s.arg(FSite->Name).arg(FSite->Stacks.size()));
    for (const QString &note : std::as_const(FSite->LoadNotes))
        Log(u"Hinweis: "_s + note);
    LogForeignTemps();
    return true;
}

void TFormMain::LogForeignTemps()
{
    if (!FSite)
        return;
    const TForeignTemps foreign = ForeignSiteTemps(QFileInfo(FSite->FileName).absolutePath());
    if (foreign.Files.isEmpty())
        return;
    QStringList names;
    // At most five names are listed, and first() must not be asked for more than there are. With 7
    // files the line shows 5 names and "...".
    for (const QString &file : foreign.Files.first(std::min<qsizetype>(foreign.Files.size(), 5)))
        names << QFileInfo(file).fileName();
    if (foreign.Files.size() > names.size())
        names << u"..."_s;
    // The size and the names go into one arg() call, which fills both places in a single pass, so
    // a "%3" inside a file name is not taken for a placeholder. 1572864 bytes appear as 1.5 MB.
    Log(u"Hinweis: Im Standort-Ordner liegen %1 temporäre Datei(en) anderer Rechner (%2 MB), übrig von dort "
        u"abgebrochenen oder noch laufenden Speichervorgängen: %3. Sie werden beim Speichern des jeweiligen "
        u"Standorts entfernt, sobald sie älter als 10 Minuten sind."_s.arg(foreign.Files.size())
            .arg(QString::number(double(foreign.Bytes) / (1024.0 * 1024.0), 'f', 1), names.join(u", "_s)));
}

void TFormMain::LoadStack(TSiteStack *Stack)
{
    // Held to the end of the method: filling the fields must not write back to the stack, and
    // ScheduleSiteSave does nothing while the flag is set.
    TFlagGuard guard(FLoadingStack);
    FStack = Stack;
    SyncPlanSite();
    FPlan.VoidPreview();
    LoadDeviceTables();

    edHost->setText(Stack->Host);
    ShowLoginFields();
    RefillStackList();

    // Stays null both without stored text and when parsing fails, and both end in ClearState. An
    // error in the status text discards the parsed configuration too; the stored texts themselves
    // are kept.
    std::unique_ptr<TSwitchState> state;
    if (!Stack->ConfigText.isEmpty()) {
        try {
            state = ParseRunningConfig(Stack->ConfigText);
            if (!Stack->StatusText.isEmpty())
                state->ApplyInterfacesBrief(Stack->StatusText);
        } catch (const std::exception &e) {
            Log(u"Gespeicherte Konfiguration des Stacks nicht lesbar: "_s + ErrorText(e));
            state.reset();
        }
    }
    if (!state) {
        ClearState();
        return;
    }
    ShowState(std::move(state), Stack->ConfigSource, false);
    FStatusTime = Stack->StatusTime;
    // The pending changes are laid over the rows of the state just shown, so this has to follow
    // ShowState.
    const int count = FPlan.ApplyPending(Stack->PendingPorts, Stack->PendingVlans);
    // Stored changes the rows no longer hold (the switch has them already, a group decides the
    // port) are tidied away in memory; that alone is no change of this window's to save.
    QList<TPendingPort> ports;
    QList<TPendingVlan> vlans;
    FPlan.CollectPending(ports, vlans);
    if (FSite && (ports != Stack->PendingPorts || vlans != Stack->PendingVlans)) {
        // Has to be read before the two assignments, which count as a change of the site. Without
        // the reset, merely looking at a stack would cause a save; if there were unsaved edits
        // before, the mark stays.
        const bool unmodified = !FSite->Modified();
        Stack->PendingPorts = ports;
        Stack->PendingVlans = vlans;
        if (unmodified)
            FSite->MarkUnmodified();
    }
    RefreshStatusLine();
    RefreshAll();
    if (count > 0)
        Log(u"Stack \"%1\": %2 vorgemerkte Änderung(en) aus dem Standort übernommen."_s.arg(Stack->DisplayName())
                .arg(count));
}

// ---------------------------------------------------------------- saving

bool TFormMain::SaveSiteNow()
{
    // This save covers whatever the timer was waiting for.
    FSaveTimer->stop();
    if (!FSite)
        return true;
    // Without a state the plan holds nothing, and collecting it would wipe the stored changes of a
    // stack whose configuration cannot be read. Collecting comes before the checks below, since it
    // can itself make the site modified and a waiting save is to include it.
    if (FStack && FPlan.HasState())
        FPlan.CollectPending(FStack->PendingPorts, FStack->PendingVlans);
    if (!FSite->Modified())
        return true; // the file may hold a colleague's newer work: an unchanged copy must not replace it
    if (FSavingSite)
        return false; // a save that waits for the answer to its conflicts; it saves this as well
    // A colleague's save is merged in; the merge may replace the selected stack's object.
    const QString stackId = FStack ? FStack->Id : QString();
    TSiteSaveOutcome outcome;
    {
        // The flag covers the conflict question, during which the timer or a selector can call
        // this method again. It is released before SiteMerged runs.
        TFlagGuard guard(FSavingSite);
        try {
            outcome = SaveSiteChecked(*FSite, [this](const QList<TSiteConflict> &Conflicts) {
                return AskSiteConflicts(Conflicts);
            });
        } catch (const std::exception &e) {
            // The merge may already have replaced the stacks when the error came, so the pointer
            // is renewed on this path as well.
            FStack = FSite->StackById(stackId);
            Log(u"FEHLER beim Speichern des Standorts: "_s + ErrorText(e));
            return false;
        }
    }
    FStack = FSite->StackById(stackId);
    if (outcome.Merged)
        SiteMerged(outcome, stackId);
    else
        WatchSiteFile();
    return outcome.Saved;
}

// True means the caller may go on: either nothing is left unsaved, or the user accepts the loss.
// After a successful save no question is asked.
bool TFormMain::ConfirmSiteSaved(const QString &Then)
{
    // Leaving a site that could not be written would lose its unsaved changes unasked.
    return SaveSiteNow()
        || FUser.Confirm(u"Der Standort \"%1\" kann nicht gespeichert werden (siehe Log). Trotzdem %2? Nicht "
                         u"gespeicherte Änderungen gehen dabei verloren."_s.arg(FSite ? FSite->Name : QString(), Then),
                         true);
}

// Each call starts the pause anew, so a word typed quickly leads to one save, not one per letter.
void TFormMain::ScheduleSiteSave()
{
    if (!FSite || FLoadingStack)
        return;
    FSaveTimer->stop();
    FSaveTimer->start();
}

// Does not save; unsaved changes are gone unless the caller has seen to them. FSite is reset
// before the calls that follow, so that they find no site. The site list keeps its entries and
// only loses its selection.
void TFormMain::CloseSite()
{
    FSaveTimer->stop();
    FStack = nullptr;
    FSite.reset();
    SyncPlanSite();
    WatchSiteFile();
    FStackStates.Clear();
    LoadDeviceTables();
    ClearState();
    RefillStackList();
    TFlagGuard guard(FUpdatingSites);
    cbSite->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- import

void TFormMain::ImportSite(const QString &FileName)
{
    CheckNotBusy();
    const QString folder = QDir::cleanPath(QDir(SitesDir()).absolutePath());
    // A file already in the folder is opened where it is; as an import it would meet its own entry
    // and be offered as its own replacement.
    if (SameFile(QFileInfo(FileName).absolutePath(), folder)) {
        ReloadSiteList();
        OpenSite(FileName);
        return;
    }

    // Loaded before anything else is changed, so an unreadable file leaves the open site alone.
    std::unique_ptr<TSite> imported = TSite::LoadFromFile(FileName);
    for (const QString &note : std::as_const(imported->LoadNotes))
        Log(u"Hinweis: "_s + note);
    const QString importedName = imported->Name;
    const TSiteEntry *existing = nullptr;
    // Sites are matched by Id, so a renamed site is still recognised.
    for (const TSiteEntry &entry : FSiteEntries) {
        if (entry.Id == imported->Id) {
            existing = &entry;
            break;
        }
    }

    QString target;
    bool replacedOpen = false;
    if (existing) {
        const TAnswer answer = FUser.AskYesNoCancel(
            u"Der Standort \"%1\" ist bereits vorhanden (als \"%2\").\r\n\r\nJa = vorhandenen Standort durch die "
            u"importierte Datei ersetzen\r\nNein = als Kopie importieren"_s.arg(importedName, existing->Name));
        if (answer == TAnswer::Cancel)
            return;
        if (answer == TAnswer::Yes) {
            target = existing->FileName;
            // Unsaved changes of the open site are given up here. With FSite null, the OpenSite
            // further down has nothing to save and asks nothing.
            if (FSite && SameFile(target, FSite->FileName)) {
                // The open site must not be saved over the file that replaces it.
                FSaveTimer->stop();
                FStack = nullptr;
                FSite.reset();
                SyncPlanSite();
                replacedOpen = true;
            }
        } else {
            // New Ids make the copy a site of its own. The name is changed before SiteFileName,
            // which derives the file from it.
            imported->RenewIds();
            imported->Name += u" (Kopie)"_s;
            target = SiteFileName(SitesDir(), imported->Name, QString());
        }
    } else {
        target = SiteFileName(SitesDir(), importedName, QString());
    }

    try {
        imported->SaveToFile(target);
    } catch (...) {
        if (replacedOpen) { // the old file is untouched: open it again
            // A second failure is swallowed, so that the caller gets the original error of the
            // save.
            try {
                OpenSite(target);
            } catch (...) {
                ClearState();
                RefillStackList();
            }
        }
        throw;
    }
    imported.reset();
    ReloadSiteList();
    // When the open site cannot be saved and the user declines to leave it, the import is on disk
    // but not opened; the log line is still right.
    if (OpenSite(target))
        SaveSettings();
    Log(u"Standort importiert: "_s + FileName);
}

// ---------------------------------------------------------------- wiring

void TFormMain::ConnectSiteAndActionControls()
{
    ConnectSharedSite();
    // SaveSiteNow catches and logs save errors itself, so the timer calls it directly; the site
    // and stack choices can throw and go through RunCommand.
    connect(FSaveTimer, &QTimer::timeout, this, [this] { SaveSiteNow(); });
    connect(cbSite, &QComboBox::currentIndexChanged, this,
            [this](int Index) { RunCommand([this, Index] { SiteChosen(Index); }); });
    connect(cbStack, &QComboBox::currentIndexChanged, this,
            [this](int Index) { RunCommand([this, Index] { StackChosen(Index); }); });
    for (QLineEdit *field : {edHost, edUser, edPassword})
        connect(field, &QLineEdit::textChanged, this, [this, field] { ConnectionFieldChanged(field); });

    connect(btnReadSwitch, &QPushButton::clicked, this, [this] { RunCommand([this] { DoReadSwitch(); }); });
    connect(btnLoadFile, &QPushButton::clicked, this, [this] { RunCommand([this] { DoLoadConfigFile(); }); });
    connect(btnRefreshStatus, &QPushButton::clicked, this, [this] { RunCommand([this] { DoRefreshStatus(); }); });
    connect(miRefreshStatus, &QAction::triggered, this, [this] { RunCommand([this] { DoRefreshStatus(); }); });
    // Enabled after their signals are connected. The casts give the list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(btnReadSwitch), static_cast<QWidget *>(btnLoadFile),
                       static_cast<QWidget *>(btnRefreshStatus)})
        w->setEnabled(true);
    miRefreshStatus->setEnabled(true);
}

} // namespace Kelmar
