// The per-user settings: the record TAppSettings, and TSettingsFile, which the main
// window owns. TSettingsFile knows where settings.ini lives, loads and saves the
// options, the column layout of the two main tables, the last site and stack, and
// holds the password maps whose entries it stores protected in section "secrets".
// The file is opened anew for every load, save or secret read.
#pragma once

#include "core/applychecks.h"
#include "settings/secretbinding.h"
#include "settings/skinnames.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace Kelmar {

class TIniFile;

// "Gleichzeitige Verbindungen": how many stacks the all-stacks read and apply talk to at once.
constexpr int MinParallelSessions = 1;
constexpr int MaxParallelSessions = 16;
constexpr int DefaultParallelSessions = 4;

struct TAppSettings {
    QString SshClient;         // full path of plink
    bool SavePasswords = true; // store passwords in the settings file
    TAppSkin Skin = skLight;   // chosen skin
    QString SitesDir;          // the site folder
    // A port with more addresses than this in the MAC table counts as an uplink.
    int UplinkMacCount = DefaultUplinkMacCount;
    bool UseAgent = false;     // plink may log in with keys of the user's SSH agent (Pageant)
    QString BackupDir;         // "[backups] dir": where backups go; empty = the user's data folder
    int ParallelSessions = DefaultParallelSessions; // MinParallelSessions..MaxParallelSessions
};

// Hidden columns (ascending 0-based indices), sort column (-1 unsorted) and direction of a table.
struct TTableColumns {
    QList<int> Hidden;
    int SortColumn = -1;
    bool SortDescending = false;
    bool operator==(const TTableColumns &) const = default;
};

inline const QString PortTableName = QStringLiteral("ports2");
inline const QString VlanTableName = QStringLiteral("vlans");

// What the window takes from the file besides TAppSettings.
struct TLoadedSettings {
    bool FromFile = false;   // false: no readable file, the defaults are in force
    bool WriteMemory = true; // the window's "write memory" check box
    TTableColumns PortColumns;
    TTableColumns VlanColumns;
};

// What the window hands over for saving besides TAppSettings.
struct TSettingsSnapshot {
    bool WriteMemory = true;
    TAppSkin SkinInForce = skLight;
    QString SiteId;  // open site; empty keeps "sites"/"last" as it is
    QString StackId; // selected stack of that site; empty keeps its "stack_" key
    TTableColumns PortColumns;
    TTableColumns VlanColumns;
};

// The connection of the single switch that older versions kept in the settings file.
struct TLegacySwitch {
    QString Host;
    QString User = QStringLiteral("super");
    int Port = 22;
    QString HostKey;
};

// The settings folder: $TALMERO_CONFIG_DIR (or the older $KELMAR_CONFIG_DIR) when set,
// otherwise "KelmarConfig" in the user's roaming application data (on Linux ~/.config/KelmarConfig).
QString SettingsDirName();
// SettingsDirName() + "settings.ini".
QString SettingsFileName();
// The documents folder joined with "Ruckus-Standorte".
QString DefaultSitesDir();

// The passwords of a login holder for one stack, handed out only when their binding allows it.
struct TBoundSecrets {
    TBindingCheck Check;
    QString Password;       // empty unless Check.MayUse()
    QString EnablePassword; // empty unless Check.MayUse()
};

class TSettingsFile {
public:
    // DefaultSshClient is the plink path used when the file names none.
    explicit TSettingsFile(QString FileName = SettingsFileName(), QString DefaultSshClient = {},
                           QString DefaultSitesDir = Kelmar::DefaultSitesDir());

    const QString &FileName() const { return FFileName; }
    bool Exists() const;

    TAppSettings &Settings() { return FSettings; }
    const TAppSettings &Settings() const { return FSettings; }
    TAppSettings Defaults(TAppSkin SkinInForce) const;

    // The skin to apply at start: "options"/"skin" when the file exists (default "Dunkel"), else skDark.
    TAppSkin StartSkin() const;

    // Sets Settings() to the defaults, then to what the file holds. The column layouts follow
    // the tables' column counts: bad indices are dropped, at least the first column stays
    // visible, and a sort column out of range leaves the table unsorted.
    TLoadedSettings Load(TAppSkin SkinInForce, int PortColumnCount, int VlanColumnCount);

    // Writes the options, layout, last site and stack, and every held password (deleted from
    // the file when SavePasswords is off or the password is empty). Never raises: false when
    // the file could not be written completely.
    bool Save(const TSettingsSnapshot &Snapshot) noexcept;
    // Writes only the held passwords and their bindings (as Save does), leaving the options and
    // layout of the file as they are: for talmero-cli, which has no window state to keep.
    bool SaveSecrets() noexcept;

    QString LastSiteId() const;
    QString LastStackId(const QString &SiteId) const;

    // ReadSecret of the key, or empty when SavePasswords is off or the file cannot be read.
    QString StoredSecret(const QString &Key) const;

    // Password maps: id of the login's holder (a stack, or a site for the login of the site)
    // -> text; an empty text stands for "no password" and deletes the stored key at the next save.
    const QMap<QString, QString> &Passwords() const { return FPasswords; }
    const QMap<QString, QString> &EnablePws() const { return FEnablePws; }
    // The held login password, else the stored one (held from now on only when not empty).
    QString LoginPasswordFor(const QString &StackId);
    // The held enable password, else the stored one (held from now on, also when empty).
    QString EnablePasswordFor(const QString &StackId);
    void SetPassword(const QString &StackId, const QString &Password);
    // A login password for this run only (the embedded demo stack): held like the others but
    // never written; the next save deletes a copy stored earlier.
    void SetSessionPassword(const QString &StackId, const QString &Password);
    void SetEnablePassword(const QString &StackId, const QString &Password);
    // A removed stack: both entries become empty, so the next save deletes its stored passwords
    // and every binding of them.
    void ForgetStack(const QString &StackId);

    // Bindings (secretbinding.h): the passwords of HolderId (the stack's own id, or the site's
    // for the site's login) are handed to the stack StackId only while it names the address,
    // SSH port and host key they were bound to. A binding is held like a password, written
    // protected beside it at the next save ("bd_<holder>_<stack>" in "secrets") and deleted
    // with it. Passwords stored before bindings existed have none: they count as Unbound and
    // are never sent unasked. Binding them to the stack's present values on first use would
    // bless a site file that was already pointed elsewhere; only the user's answer, a password
    // given anew, or the old single-switch keys of this user's own settings bind them.
    TBindingCheck CheckSecretBinding(const QString &HolderId, const QString &StackId, const TSecretBinding &Current);
    // Binds the passwords of HolderId for StackId to Current: when a password is entered or
    // stored, and after the user's "Ja" to BindingQuestion. A confirmed host key alone never calls it.
    void BindSecrets(const QString &HolderId, const QString &StackId, const TSecretBinding &Current);
    // The held or stored passwords of HolderId for StackId, empty unless the binding allows them.
    TBoundSecrets BoundSecretsFor(const QString &HolderId, const QString &StackId, const TSecretBinding &Current);

    // The SSH key file of a site's login is the user's own, kept in section "keyfiles" under
    // the site's id, never in the shared site file. FromSiteFile is what an older site file
    // names: taken into this user's settings once, when there is no entry for the site yet
    // (the entry, even an empty one, is written to the file at once); from then on the
    // file's value is never looked at again.
    QString SiteKeyFileFor(const QString &SiteId, const QString &FromSiteFile);
    // Sets this user's key file of the site's login (empty: none); written at the next save.
    void SetSiteKeyFile(const QString &SiteId, const QString &Path);

    // Older single-switch keys, for the first-run migration.
    bool HasLegacySwitch() const;
    TLegacySwitch ReadLegacySwitch() const;
    // Copies "password"/"enablepassword" to "pw_"/"en_" + StackId, holds them in the maps,
    // binds them to the old switch's host, port and host key (which this user's own file
    // stored with them) and deletes each old key once its copy reads back equal. An old password that cannot be
    // read is left as it is. False when not everything could be moved.
    bool MigrateLegacyPasswords(const QString &StackId) noexcept;
    // Deletes "host", "user", "port" and "hostkey" from section "ssh".
    bool DeleteLegacySwitchKeys() noexcept;

private:
    void WriteSecrets(TIniFile &Ini) const;
    void WriteBindings(TIniFile &Ini) const;

    QString FFileName;
    QString FDefaultSshClient;
    QString FDefaultSitesDir;
    TAppSettings FSettings;
    QMap<QString, QString> FPasswords;
    QMap<QString, QString> FEnablePws;
    QSet<QString> FSessionOnly; // stack ids whose login password is never written
    // Holder id -> stack id -> stored form of the binding; written at the next save.
    QMap<QString, QMap<QString, QString>> FBindings;
    QMap<QString, QString> FKeyFiles; // site id -> the user's key file of its login (held)
};

// The column layout stored for a table, by the rules of TSettingsFile::Load.
TTableColumns ReadTableColumns(const TIniFile &Ini, const QString &Table, int ColumnCount);
void WriteTableColumns(TIniFile &Ini, const QString &Table, const TTableColumns &Columns);

} // namespace Kelmar
