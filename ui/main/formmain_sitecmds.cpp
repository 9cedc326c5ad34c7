// Site and stack commands of the window: new, edit, delete, export and import a site, open
// the site folder, reload the site list, new, edit and remove a stack, and write a stack's
// configuration backups to a folder. Opening, switching and saving sites are in
// formmain_sites.cpp.
#include "ui/main/formmain.h"

#include "core/csvtext.h"
#include "core/atomicfile.h"
#include "ssh/applytoswitch.h"
#include "ui/dialogs/backupsdialog.h"
#include "ui/dialogs/namedialog.h"
#include "ui/dialogs/sitedialog.h"
#include "ui/dialogs/stackdialog.h"
#include "ui/main/windowhelpers.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Runs the commands that create, change, move and copy site files and the stacks inside them. The
// editing commands fill a plain edit struct, show a dialog on it and return on cancel with nothing
// changed; after that the values go to FSite, FStack or a new site. Passwords take another way:
// they go to FSettingsFile under the id of their site or stack and are written by SaveSettings,
// while SaveSiteNow writes the site file. Refusals and failed steps leave a command as exceptions,
// so the steps after them do not run.
const QString DeletedFolder = u"Gelöscht"_s;

// Gives a time as text that sorts by time and has no colon, which some file systems refuse:
// 14:07:09 ends the text as 140709. Two times within one second give the same text.
QString Stamp(TDateTime Time)
{
    return DateTimeToQDateTime(Time).toString(u"yyyyMMdd-HHmmss"_s);
}

// A file name in Folder for a site named Name, taken by creating the file empty and
// exclusively, so that a file appearing there meanwhile (a colleague's site on a shared
// folder) is never written over. Present, the site's own file, is returned as it is when the
// name leads to it again.
QString ReserveSiteFile(const QString &Folder, const QString &Name, const QString &Present)
{
    // The result is not looked at: without the folder the creation below fails and is reported
    // with the system's reason.
    QDir().mkpath(Folder);
    // Another round follows only when the candidate was taken by someone else in between; ten
    // rounds bound the loop.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString candidate = SiteFileName(Folder, Name, Present);
        // Must come before the exclusive creation, which would fail on the site's own file and
        // treat its name as taken.
        if (SameFile(candidate, Present))
            return candidate;
        QFile file(candidate);
        // NewOnly makes the test for an existing file and the creation one step. The file object
        // closes on return and leaves a file of 0 bytes.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        // The name is still free, so the folder itself refuses, for instance for want of write
        // permission; choosing again would not help.
        if (!QFileInfo::exists(candidate))
            throw EFileError(u"Datei \"%1\" kann nicht angelegt werden: %2"_s.arg(QDir::toNativeSeparators(candidate),
                                                                                 file.errorString()));
        // taken between the choice and the creation: choose again
    }
    throw EFileError(u"Im Standort-Ordner \"%1\" ist kein freier Dateiname für \"%2\" zu finden."_s.arg(
        QDir::toNativeSeparators(Folder), Name));
}

// Whether the reserved file is still only the empty reservation.
bool OnlyReserved(const QString &FileName)
{
    // Size 0 tells the placeholder from a written site, so the callers remove no file that holds
    // data.
    const QFileInfo info(FileName);
    return info.exists() && info.size() == 0;
}

} // namespace

// ---------------------------------------------------------------- sites

void TFormMain::NewSite()
{
    CheckNotBusy();
    TSiteEdit edit;
    if (!ShowSiteDialog(FUser, u"Neuer Standort"_s, edit, this))
        return;
    const QString name = edit.Name;
    const QString file = ReserveSiteFile(SitesDir(), name, QString());
    {
        TSite site;
        site.Name = name;
        site.Notes = edit.Notes;
        site.User = edit.User;
        FSettingsFile.SetSiteKeyFile(site.Id, edit.KeyFile);
        // With a login of the site its first stack uses it.
        site.AddStack(u"Stack 1"_s)->SiteLogin = !site.User.isEmpty();
        try {
            site.SaveToFile(file);
        } catch (...) {
            if (OnlyReserved(file))
                QFile::remove(file);
            throw;
        }
        FSettingsFile.SetPassword(site.Id, edit.Password);
        FSettingsFile.SetEnablePassword(site.Id, edit.EnablePassword);
    }
    ReloadSiteList();
    if (!OpenSite(file)) {
        Log(u"Standort \""_s + name + u"\" angelegt."_s);
        return;
    }
    BindEnteredPassword(FSite->Id);
    SaveSettings();
    Log(u"Standort \""_s + name + u"\" angelegt. Jetzt die Verbindungsdaten des Stacks eintragen."_s);
    EditStack();
}

void TFormMain::EditSite()
{
    CheckNotBusy();
    RequireStack();
    TSiteEdit edit;
    edit.Name = FSite->Name;
    edit.Notes = FSite->Notes;
    edit.User = FSite->User;
    edit.KeyFile = FSettingsFile.SiteKeyFileFor(FSite->Id, FSite->KeyFile);
    edit.Password = FSettingsFile.LoginPasswordFor(FSite->Id);
    edit.EnablePassword = FSettingsFile.EnablePasswordFor(FSite->Id);
    if (!ShowSiteDialog(FUser, u"Standort bearbeiten"_s, edit, this))
        return;
    const QString name = edit.Name;
    FSite->Name = name;
    FSite->Notes = edit.Notes;
    FSite->User = edit.User;
    FSettingsFile.SetSiteKeyFile(FSite->Id, edit.KeyFile);
    const bool entered = edit.Password != FSettingsFile.LoginPasswordFor(FSite->Id)
        || edit.EnablePassword != FSettingsFile.EnablePasswordFor(FSite->Id);
    FSettingsFile.SetPassword(FSite->Id, edit.Password);
    FSettingsFile.SetEnablePassword(FSite->Id, edit.EnablePassword);
    // Only a password given anew binds: "OK" on the dialog must not bless what the file names now.
    if (entered)
        BindEnteredPassword(FSite->Id);
    ShowLoginFields();
    SaveSettings();
    const QString oldFile = FSite->FileName;
    QString newFile;
    try {
        newFile = ReserveSiteFile(SitesDir(), name, oldFile);
    } catch (...) {
        SaveSiteNow(); // the new name and notes stay, in the old file
        ReloadSiteList();
        throw;
    }
    if (SameFile(newFile, oldFile)) {
        SaveSiteNow();
        ReloadSiteList();
        return;
    }
    // The old file goes only once the new one is complete (the save replaces the reservation
    // in one step, so the new file is either empty or whole).
    FSite->FileName = newFile;
    SaveSiteNow();
    if (OnlyReserved(newFile)) {
        QFile::remove(newFile);
        FSite->FileName = oldFile;
    } else if (!QFile::remove(oldFile)) {
        Log(u"Hinweis: Die alte Datei \"%1\" konnte nicht gelöscht werden. Sie enthält denselben Standort und wird "
            u"in der Standortliste nicht angezeigt; bitte von Hand löschen."_s.arg(QDir::toNativeSeparators(oldFile)));
    }
    ReloadSiteList();
}

// Moves the file of the open site into a subfolder instead of erasing it. The site is closed only
// after the move has succeeded, so a refusal on the way leaves it open and its file in place.
void TFormMain::DeleteSite()
{
    CheckNotBusy();
    RequireStack();
    const QString name = FSite->Name;
    if (!FUser.Confirm(u"Standort \"%1\" löschen?\r\n\r\nDie Datei wird in den Unterordner \"Gelöscht\" des "
                       u"Standort-Ordners verschoben und kann von dort wieder importiert werden."_s.arg(name),
                       true))
        return;
    // The file must hold what the window holds before it leaves the folder.
    if (!SaveSiteNow())
        throw EConfigError(u"Standort \"%1\" wurde nicht gelöscht: Er kann nicht gespeichert werden (siehe Log)."_s.arg(name));
    const QString file = FSite->FileName;
    const QString folder = QDir(SitesDir()).filePath(DeletedFolder);
    if (!QDir().mkpath(folder))
        throw EConfigError(u"Standort \"%1\" wurde nicht gelöscht: Der Ordner \"%2\" kann nicht angelegt werden."_s.arg(
            name, QDir::toNativeSeparators(folder)));
    // The time in front keeps apart sites of the same file name that were deleted at different
    // times.
    const QString target = QDir(folder).filePath(Stamp(NowDateTime()) + u'_' + QFileInfo(file).fileName());
    QFile moving(file);
    if (!moving.rename(target)) // never replaces an existing file
        throw EConfigError(u"Standort \"%1\" wurde nicht gelöscht: Die Datei \"%2\" kann nicht nach \"%3\" verschoben "
                           u"werden (%4)."_s.arg(name, QDir::toNativeSeparators(file), QDir::toNativeSeparators(target),
                                                 moving.errorString()));
    // CloseSite saves nothing, so the moved file does not come back under its old name.
    CloseSite();
    Log(u"Standort \"%1\" gelöscht (verschoben nach %2)."_s.arg(name, QDir::toNativeSeparators(target)));
    // Opens another site of the folder, or creates a first one when the list has become empty.
    StartupSites();
    SaveSettings();
}

// Hands on a byte copy of the saved file, not the objects in memory, so the target holds what the
// last save wrote, including what was merged in from a colleague.
void TFormMain::ExportSite()
{
    CheckNotBusy();
    RequireStack();
    // Only a site that could be written is handed on, never an older state of its file.
    if (!SaveSiteNow())
        throw EConfigError(u"Standort \"%1\" wurde nicht exportiert: Er kann nicht gespeichert werden (siehe Log)."_s.arg(
            FSite->Name));
    QString target = FUser.SaveFile(u"Standort weitergeben (exportieren)"_s, u"Standort (*.kmsite)"_s,
                                    QFileInfo(FSite->FileName).fileName());
    if (target.isEmpty())
        return;
    // Only a name without a suffix gets the site extension; "Nord.alt" stays as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += SiteFileExtension;
    // The target is the open site's own file, which has just been saved; there is nothing left to
    // write.
    if (SameFile(target, FSite->FileName))
        return;
    QFile source(FSite->FileName);
    if (!source.open(QIODevice::ReadOnly))
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(QDir::toNativeSeparators(FSite->FileName),
                                                                           source.errorString()));
    const QByteArray data = source.readAll();
    WriteFileAtomically(target, data); // an existing file is replaced whole or not at all
    Log(u"Standort exportiert: "_s + target);
    FUser.ShowMessage(u"Standort \"%1\" gespeichert:\r\n%2\r\n\r\nEnthalten: %3 Stack(s) mit Verbindungsdaten, "
                      u"letzter Konfiguration, Port-Status, vorgemerkten Änderungen und Backups.\r\n\r\n"
                      u"Passwörter sind NICHT enthalten. Der Empfänger öffnet die Datei mit \"Standort → Standort "
                      u"importieren ...\"."_s.arg(FSite->Name, target, QString::number(FSite->Stacks.size())));
}

// An empty name means that the file dialog was cancelled. ImportSite decides what happens when the
// site is already there.
void TFormMain::ImportSiteFromFile()
{
    CheckNotBusy();
    const QString file = FUser.OpenFile(u"Standort importieren"_s, u"Standort (*.kmsite);;Alle Dateien (*)"_s, QString());
    if (!file.isEmpty())
        ImportSite(file);
}

// Works without an open site and while an action runs, as it changes no site. The folder is
// created first so that there is something to show.
void TFormMain::OpenSiteFolder()
{
    const QString folder = SitesDir();
    if (!QDir().mkpath(folder))
        throw EConfigError(u"Der Standort-Ordner \"%1\" kann nicht angelegt werden."_s.arg(QDir::toNativeSeparators(folder)));
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath()));
}

// Reads the list of sites anew, not the open site. The save comes first so that the files hold the
// window's changes; when it fails, the list is reloaded all the same.
void TFormMain::ReloadSites()
{
    CheckNotBusy();
    SaveSiteNow();
    ReloadSiteList();
    Log(u"%1 Standort(e) in %2"_s.arg(FSiteEntries.size()).arg(SitesDir()));
}

// ---------------------------------------------------------------- stacks

void TFormMain::NewStack()
{
    CheckNotBusy();
    RequireStack();
    if (FSite->Stacks.size() >= size_t(MaxSiteStacks))
        throw EConfigError(u"Ein Standort kann höchstens %1 Stacks enthalten."_s.arg(MaxSiteStacks));
    TStackEdit edit;
    edit.Name = u"Stack %1"_s.arg(FSite->Stacks.size() + 1);
    edit.User = u"super"_s;
    edit.SshPort = 22;
    // A site with a login of its own: new stacks use it unless told otherwise.
    edit.SiteLogin = !FSite->User.isEmpty();
    edit.SiteLoginText = SiteLoginText();
    if (!ShowStackDialog(FUser, u"Neuer Stack"_s, edit, this))
        return;
    SaveSiteNow();
    TSiteStack *stack = FSite->AddStack(edit.Name);
    stack->Host = edit.Host;
    stack->SshPort = edit.SshPort;
    stack->User = edit.User;
    stack->HostKey = edit.HostKey;
    stack->Notes = edit.Notes;
    stack->SiteLogin = edit.SiteLogin;
    stack->KeyFile = edit.KeyFile;
    FSettingsFile.SetEnablePassword(stack->Id, edit.EnablePassword);
    // The user typed this stack's address just now: its login's passwords are for it.
    RoundTrip().BindLogin(*stack);
    LoadStack(stack);
    SaveSiteNow();
    SaveSettings();
    Log(u"Stack \""_s + stack->DisplayName() + u"\" angelegt."_s);
}

void TFormMain::EditStack()
{
    CheckNotBusy();
    RequireStack();
    TSiteStack *stack = FStack;
    TStackEdit edit;
    edit.Name = stack->Name;
    edit.Host = edHost->text().trimmed();
    edit.User = stack->User; // the field above may show the site's login
    edit.SshPort = stack->SshPort;
    edit.HostKey = stack->HostKey;
    edit.Notes = stack->Notes;
    edit.EnablePassword = FSettingsFile.EnablePasswordFor(stack->Id);
    edit.SiteLogin = stack->SiteLogin;
    edit.KeyFile = stack->KeyFile;
    edit.SiteLoginText = SiteLoginText();
    if (!ShowStackDialog(FUser, u"Stack bearbeiten"_s, edit, this))
        return;
    const bool reached = edit.Host.trimmed() != edHost->text().trimmed() || edit.SshPort != stack->SshPort
        || edit.EnablePassword != FSettingsFile.EnablePasswordFor(stack->Id) || edit.SiteLogin != stack->SiteLogin;
    stack->Name = edit.Name;
    stack->Host = edit.Host;
    stack->SshPort = edit.SshPort;
    stack->User = edit.User;
    if (edit.HostKey != stack->HostKey)
        stack->HostKeyHost = edit.Host;
    stack->HostKey = edit.HostKey;
    stack->Notes = edit.Notes;
    stack->SiteLogin = edit.SiteLogin;
    stack->KeyFile = edit.KeyFile;
    FSettingsFile.SetEnablePassword(stack->Id, edit.EnablePassword);
    // An address, port, enable password or choice of login the user changed here is his own;
    // an unchanged one the site file brought is still asked at the next connection.
    if (reached)
        RoundTrip().BindLogin(*stack);
    {
        TFlagGuard guard(FLoadingStack);
        edHost->setText(stack->Host);
    }
    ShowLoginFields();
    RefillStackList();
    RefreshStatusLine();
    SaveSiteNow();
    SaveSettings();
}

// Removes the selected stack and everything kept under its id: passwords, group members and cached
// state. A site keeps at least one stack, on which the first-stack fallbacks of the window rely.
void TFormMain::RemoveStack()
{
    CheckNotBusy();
    RequireStack();
    if (FSite->Stacks.size() <= 1)
        throw EConfigError(u"Der letzte Stack eines Standorts kann nicht entfernt werden."_s);
    if (!FUser.Confirm(u"Stack \"%1\" aus dem Standort entfernen?\r\n\r\nGespeicherte Konfiguration, vorgemerkte "
                       u"Änderungen und Backups des Stacks gehen verloren, seine Ports werden aus den Gruppen "
                       u"genommen."_s.arg(FStack->DisplayName()),
                       true))
        return;
    // A copy, because the stack object that holds the id is destroyed below while the id is still
    // needed.
    const QString id = FStack->Id;
    FSettingsFile.ForgetStack(id); // the next save deletes its stored passwords
    // Cleared before the stack is erased, so that FStack does not point to a destroyed object. It
    // also keeps SaveSiteNow from collecting planned changes for it.
    FStack = nullptr;
    SyncPlanSite();
    FSite->RemoveStackMembers(id);
    FStackStates.Drop(id);
    auto &stacks = FSite->Stacks;
    stacks.erase(std::remove_if(stacks.begin(), stacks.end(), [&id](const auto &s) { return s->Id == id; }),
                 stacks.end());
    // The list cannot be empty here, since a single stack was refused at the start.
    LoadStack(FSite->Stacks.front().get());
    SaveSiteNow();
    SaveSettings();
    Log(u"Stack entfernt."_s);
}

void TFormMain::SaveStackBackups()
{
    RequireStack();
    const TSiteStack &stack = *FStack;
    if (stack.Backups.isEmpty() && stack.ConfigText.isEmpty())
        throw EConfigError(u"Für diesen Stack sind keine Konfigurationen gespeichert (Backups entstehen bei "
                           u"\"Anwenden\")."_s);
    const QString folder = FUser.ChooseFolder(u"Ordner für die Backups"_s, QString());
    if (folder.isEmpty())
        return;
    const QString base = SafeFileName(stack.DisplayName());
    const QDir dir(folder);
    QSet<QString> written; // two backups of the same second share a name
    for (const TConfigBackup &backup : stack.Backups) {
        const QString file = dir.filePath(StackBackupFileName(stack.DisplayName(), backup.Time));
        WriteBackupFile(file, backup.Text);
        written.insert(file);
    }
    // The configuration read last is kept apart from the backups and gets a file name of its own
    // kind.
    if (!stack.ConfigText.isEmpty()) {
        const QString file = dir.filePath(u"%1_zuletzt-gelesen_%2.cfg"_s.arg(base, Stamp(stack.ConfigTime)));
        WriteBackupFile(file, stack.ConfigText);
        written.insert(file);
    }
    // Counts files, not writes: 3 backups, two of them of the same second, plus the configuration
    // read last give 3.
    Log(u"%1 Konfiguration(en) gespeichert in %2"_s.arg(written.size()).arg(folder));
}

// ---------------------------------------------------------------- wiring

void TFormMain::ConnectSiteCommandControls()
{
    // Takes a button or a menu action, as both are QObjects, and enables it only once it is
    // connected. An object of another type is passed over.
    const auto wire = [this](QObject *Sender, void (TFormMain::*Command)()) {
        // Command is captured by value, because the parameters of wire are gone when the click
        // comes.
        const auto run = [this, Command] { RunCommand([this, Command] { (this->*Command)(); }); };
        if (auto *button = qobject_cast<QPushButton *>(Sender)) {
            connect(button, &QPushButton::clicked, this, run);
            button->setEnabled(true);
        } else if (auto *action = qobject_cast<QAction *>(Sender)) {
            connect(action, &QAction::triggered, this, run);
            action->setEnabled(true);
        }
    };
    // Button and menu entry of one command share the method, so the checks inside it hold for
    // both.
    wire(btnSiteNew, &TFormMain::NewSite);
    wire(miSiteNew, &TFormMain::NewSite);
    wire(btnSiteEdit, &TFormMain::EditSite);
    wire(miSiteEdit, &TFormMain::EditSite);
    wire(miSiteDelete, &TFormMain::DeleteSite);
    wire(btnStackNew, &TFormMain::NewStack);
    wire(miStackNew, &TFormMain::NewStack);
    wire(btnStackEdit, &TFormMain::EditStack);
    wire(miStackEdit, &TFormMain::EditStack);
    wire(miStackRemove, &TFormMain::RemoveStack);
    wire(miStackBackups, &TFormMain::SaveStackBackups);
    wire(miSiteExport, &TFormMain::ExportSite);
    wire(miSiteImport, &TFormMain::ImportSiteFromFile);
    wire(miSiteFolder, &TFormMain::OpenSiteFolder);
    wire(miSiteReload, &TFormMain::ReloadSites);
}

} // namespace Kelmar
