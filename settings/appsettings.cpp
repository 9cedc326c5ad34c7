// The per-user settings file and the password maps.
#include "settings/appsettings.h"

#include "core/environment.h"
#include "core/errors.h"
#include "core/textutil.h"
#include "settings/inifile.h"
#include "settings/secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
const QString SshSection = u"ssh"_s;
const QString SitesSection = u"sites"_s;
const QString OptionsSection = u"options"_s;
const QString ColumnsSection = u"columns"_s;
const QString KeyFilesSection = u"keyfiles"_s;
const QString LegacyPassword = u"password"_s;
const QString LegacyEnablePassword = u"enablepassword"_s;

// The prefixes keep three kinds of secret apart in one section. For holder s1 and stack s2 the
// keys are pw_s1, en_s1 and bd_s1_s2. A changed prefix would no longer find what existing files
// hold.
QString PasswordKey(const QString &StackId) { return u"pw_"_s + StackId; }
QString EnablePasswordKey(const QString &StackId) { return u"en_"_s + StackId; }
QString BindingPrefix(const QString &HolderId) { return u"bd_"_s + HolderId + u'_'; }
QString BindingKey(const QString &HolderId, const QString &StackId) { return BindingPrefix(HolderId) + StackId; }
} // namespace

QString SettingsDirName()
{
    // A redirected folder wins on every platform and is used as it stands, without KelmarConfig
    // below it.
    const QString redirected = UserEnvironment("CONFIG_DIR");
    if (!redirected.isEmpty())
        return QDir::cleanPath(redirected);
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("APPDATA"); // the roaming profile folder
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return QDir(base).filePath(u"KelmarConfig"_s);
}

QString SettingsFileName() { return QDir(SettingsDirName()).filePath(u"settings.ini"_s); }

QString DefaultSitesDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"Ruckus-Standorte"_s);
}

// Indexes from the file are checked against the table's present column count, so a file written
// for another set of columns cannot hide or sort by a column that does not exist. With 5 columns,
// "3,1,1,9" gives the hidden columns 1 and 3.
TTableColumns ReadTableColumns(const TIniFile &Ini, const QString &Table, int ColumnCount)
{
    TTableColumns columns;
    const QStringList parts = Ini.ReadString(ColumnsSection, Table + u"_hidden"_s).split(u',');
    for (const QString &part : parts) {
        bool ok = false;
        const int index = StrToInt(part.trimmed(), &ok);
        if (ok && index >= 0 && index < ColumnCount && !columns.Hidden.contains(index))
            columns.Hidden << index;
    }
    std::sort(columns.Hidden.begin(), columns.Hidden.end());
    // The list holds distinct valid indexes in ascending order, so equal sizes mean that all
    // columns are hidden and the first element is column 0. The test for ColumnCount > 0 keeps
    // removeFirst away from an empty list.
    if (ColumnCount > 0 && columns.Hidden.size() == ColumnCount)
        columns.Hidden.removeFirst(); // a table always shows at least its first column

    const int sort = Ini.ReadInteger(ColumnsSection, Table + u"_sort"_s, -1);
    // The default of -1 and an index out of range both fail here; the sort fields then keep the
    // values TTableColumns starts with, and a stored direction is not read.
    if (sort >= 0 && sort < ColumnCount) {
        columns.SortColumn = sort;
        columns.SortDescending = Ini.ReadBool(ColumnsSection, Table + u"_sortdesc"_s, false);
    }
    return columns;
}

void WriteTableColumns(TIniFile &Ini, const QString &Table, const TTableColumns &Columns)
{
    QList<int> hidden = Columns.Hidden;
    // std::unique drops only neighbouring duplicates, so the sort has to come first: 3,1,3 becomes
    // 1,3,3 and then 1,3.
    std::sort(hidden.begin(), hidden.end());
    hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
    QStringList parts;
    for (int index : hidden)
        parts << QString::number(index);
    Ini.WriteString(ColumnsSection, Table + u"_hidden"_s, parts.join(u','));
    Ini.WriteInteger(ColumnsSection, Table + u"_sort"_s, Columns.SortColumn);
    Ini.WriteBool(ColumnsSection, Table + u"_sortdesc"_s, Columns.SortDescending);
}

TSettingsFile::TSettingsFile(QString FileName, QString DefaultSshClient, QString DefaultSitesDir)
    : FFileName(std::move(FileName)), FDefaultSshClient(std::move(DefaultSshClient)),
      FDefaultSitesDir(std::move(DefaultSitesDir))
{
    // Set in the body because Defaults reads FDefaultSshClient and FDefaultSitesDir, which must be
    // initialised by then. The settings are therefore usable before Load is called.
    FSettings = Defaults(skLight);
}

bool TSettingsFile::Exists() const { return QFileInfo::exists(FFileName); }

TAppSettings TSettingsFile::Defaults(TAppSkin SkinInForce) const
{
    TAppSettings settings;
    settings.SshClient = FDefaultSshClient;
    settings.SavePasswords = true;
    settings.Skin = SkinInForce;
    settings.SitesDir = FDefaultSitesDir;
    settings.UplinkMacCount = DefaultUplinkMacCount;
    settings.ParallelSessions = DefaultParallelSessions;
    return settings;
}

// Reads the skin straight from the file without touching FSettings, so it can be called before
// Load. Load does not read the skin key; it takes over the skin passed to it.
TAppSkin TSettingsFile::StartSkin() const
{
    if (!Exists())
        return skDark;
    try {
        const TIniFile ini(FFileName);
        return SkinFromName(ini.ReadString(OptionsSection, u"skin"_s, SkinName(skDark)));
    } catch (const EKelmarError &) {
        return skDark; // an unreadable file counts as none
    }
}

// Starts from the defaults, so a missing or unreadable file gives a complete set of settings with
// FromFile false. Passwords, bindings and key files are not loaded here; their getters fetch them
// from the file when they are first asked for.
TLoadedSettings TSettingsFile::Load(TAppSkin SkinInForce, int PortColumnCount, int VlanColumnCount)
{
    FSettings = Defaults(SkinInForce);
    TLoadedSettings loaded;
    if (!Exists())
        return loaded;
    TIniFile ini;
    try {
        ini = TIniFile(FFileName);
    } catch (const EKelmarError &) {
        return loaded;
    }
    loaded.FromFile = true;
    FSettings.SshClient = ini.ReadString(SshSection, u"plink"_s, FSettings.SshClient);
    FSettings.SavePasswords = ini.ReadBool(SshSection, u"savepasswords"_s, true);
    FSettings.UseAgent = ini.ReadBool(SshSection, u"useagent"_s, false);
    FSettings.SitesDir = ini.ReadString(SitesSection, u"dir"_s, FSettings.SitesDir);
    // Only read: a folder the user names in the file stays there, as every key the program does not write.
    FSettings.BackupDir = ini.ReadString(u"backups"_s, u"dir"_s, QString());
    loaded.WriteMemory = ini.ReadBool(OptionsSection, u"writemem"_s, true);
    // A stored threshold below 1 is ignored and the default stays, unlike the session count below,
    // which is moved to the nearest limit.
    if (const int macs = ini.ReadInteger(OptionsSection, u"uplinkmacs"_s, DefaultUplinkMacCount); macs >= 1)
        FSettings.UplinkMacCount = macs;
    // A number outside the range is taken at the nearest limit; no number keeps the default.
    FSettings.ParallelSessions = std::clamp(ini.ReadInteger(SshSection, u"parallel"_s, DefaultParallelSessions),
                                            MinParallelSessions, MaxParallelSessions);
    loaded.PortColumns = ReadTableColumns(ini, PortTableName, PortColumnCount);
    loaded.VlanColumns = ReadTableColumns(ini, VlanTableName, VlanColumnCount);
    return loaded;
}

// False does not always mean that nothing was written: when only the protection of a secret fails,
// the file is still saved and the result tells that it is incomplete. No exception leaves the
// method.
bool TSettingsFile::Save(const TSettingsSnapshot &Snapshot) noexcept
{
    try {
        if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
            return false;
        // The existing file is opened and changed key by key rather than built anew, so keys that
        // are not written here are still in it after the save.
        TIniFile ini(FFileName);
        bool complete = true;
        try {
            ini.WriteString(SshSection, u"plink"_s, FSettings.SshClient);
            ini.WriteBool(SshSection, u"savepasswords"_s, FSettings.SavePasswords);
            // Only when on, so that the file of a user who never turned it on stays as it was.
            if (FSettings.UseAgent)
                ini.WriteBool(SshSection, u"useagent"_s, true);
            else
                ini.DeleteKey(SshSection, u"useagent"_s);
            ini.WriteString(SitesSection, u"dir"_s, FSettings.SitesDir);
            // As with useagent, a value equal to the default removes the key. Merely leaving it
            // out would keep an older number in the file, and Load would bring that back.
            if (FSettings.ParallelSessions != DefaultParallelSessions)
                ini.WriteInteger(SshSection, u"parallel"_s, FSettings.ParallelSessions);
            else
                ini.DeleteKey(SshSection, u"parallel"_s);
            // An empty site id leaves the remembered site alone. The stack is stored under a key
            // per site, so each site keeps its own last stack when the user changes between sites.
            if (!Snapshot.SiteId.isEmpty()) {
                ini.WriteString(SitesSection, u"last"_s, Snapshot.SiteId);
                if (!Snapshot.StackId.isEmpty())
                    ini.WriteString(SitesSection, u"stack_"_s + Snapshot.SiteId, Snapshot.StackId);
            }
            ini.WriteBool(OptionsSection, u"writemem"_s, Snapshot.WriteMemory);
            ini.WriteString(OptionsSection, u"skin"_s, SkinName(Snapshot.SkinInForce));
            // Only a threshold of the user's own is written, so files keep their known form.
            if (FSettings.UplinkMacCount != DefaultUplinkMacCount)
                ini.WriteInteger(OptionsSection, u"uplinkmacs"_s, FSettings.UplinkMacCount);
            else
                ini.DeleteKey(OptionsSection, u"uplinkmacs"_s);
            WriteTableColumns(ini, PortTableName, Snapshot.PortColumns);
            WriteTableColumns(ini, VlanTableName, Snapshot.VlanColumns);
            WriteSecrets(ini);
            for (auto it = FKeyFiles.cbegin(); it != FKeyFiles.cend(); ++it)
                ini.WriteString(KeyFilesSection, it.key(), it.value());
        } catch (const EKelmarError &) {
            // Protection failed: what was written before it is still saved, as with a file
            // written key by key.
            complete = false;
        }
        ini.Save();
        return complete;
    } catch (...) {
        return false;
    }
}

// Writes the held passwords and bindings without the other settings or the key files, so changes
// to those in memory do not reach the file through this call. The result is to be read as that of
// Save.
bool TSettingsFile::SaveSecrets() noexcept
{
    try {
        if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
            return false;
        TIniFile ini(FFileName);
        bool complete = true;
        try {
            WriteSecrets(ini);
        } catch (const EKelmarError &) {
            complete = false;
        }
        ini.Save();
        return complete;
    } catch (...) {
        return false;
    }
}

// Goes through the held maps only, so the password keys of a stack that is not in them are not
// rewritten. When saving is off, or a login password is for this session only, WriteSecret is
// given an empty text instead of the password.
void TSettingsFile::WriteSecrets(TIniFile &Ini) const
{
    for (auto it = FPasswords.cbegin(); it != FPasswords.cend(); ++it)
        WriteSecret(Ini, PasswordKey(it.key()),
                    FSettings.SavePasswords && !FSessionOnly.contains(it.key()) ? it.value() : QString());
    for (auto it = FEnablePws.cbegin(); it != FEnablePws.cend(); ++it)
        WriteSecret(Ini, EnablePasswordKey(it.key()), FSettings.SavePasswords ? it.value() : QString());
    // This has to come last, because WriteBindings looks in Ini to see which passwords were kept.
    WriteBindings(Ini);
}

QString TSettingsFile::LastSiteId() const
{
    try {
        return TIniFile(FFileName).ReadString(SitesSection, u"last"_s);
    } catch (const EKelmarError &) {
        return {};
    }
}

// Reads the file, not a held value, so the answer is the stack of the last successful save. An
// unreadable file gives an empty id.
QString TSettingsFile::LastStackId(const QString &SiteId) const
{
    try {
        return TIniFile(FFileName).ReadString(SitesSection, u"stack_"_s + SiteId);
    } catch (const EKelmarError &) {
        return {};
    }
}

QString TSettingsFile::StoredSecret(const QString &Key) const
{
    // With saving turned off, secrets still in the file are not used. This covers stored bindings
    // as well, since CheckSecretBinding reads them through this method.
    if (!FSettings.SavePasswords)
        return {};
    try {
        return ReadSecret(TIniFile(FFileName), Key);
    } catch (const EKelmarError &) {
        return {};
    }
}

// A held value wins over the file even when it is empty; ForgetStack relies on that. An empty
// result from the file is not put into the map, so the next call looks again and WriteSecrets does
// not touch the key on account of this lookup.
QString TSettingsFile::LoginPasswordFor(const QString &StackId)
{
    const auto held = FPasswords.constFind(StackId);
    if (held != FPasswords.cend())
        return held.value();
    const QString stored = StoredSecret(PasswordKey(StackId));
    if (!stored.isEmpty())
        FPasswords.insert(StackId, stored);
    return stored;
}

QString TSettingsFile::EnablePasswordFor(const QString &StackId)
{
    const auto held = FEnablePws.constFind(StackId);
    if (held != FEnablePws.cend())
        return held.value();
    const QString stored = StoredSecret(EnablePasswordKey(StackId));
    FEnablePws.insert(StackId, stored);
    return stored;
}

void TSettingsFile::SetPassword(const QString &StackId, const QString &Password) { FPasswords.insert(StackId, Password); }

void TSettingsFile::SetSessionPassword(const QString &StackId, const QString &Password)
{
    // The password goes into the same map as the others, so LoginPasswordFor finds it; the mark in
    // FSessionOnly is what keeps WriteSecrets from passing it on to the file.
    FPasswords.insert(StackId, Password);
    FSessionOnly.insert(StackId);
}

void TSettingsFile::SetEnablePassword(const QString &StackId, const QString &Password)
{
    FEnablePws.insert(StackId, Password);
}

void TSettingsFile::ForgetStack(const QString &StackId)
{
    // Empty values are inserted rather than the entries removed. A missing entry would make the
    // getters read the stored password again, and WriteSecrets would pass over the stack. The file
    // itself changes only with the next Save or SaveSecrets.
    FPasswords.insert(StackId, QString());
    FEnablePws.insert(StackId, QString());
    FBindings.remove(StackId);
}

void TSettingsFile::WriteBindings(TIniFile &Ini) const
{
    // Called after the passwords are written: a holder keeps its bindings exactly while the
    // file keeps a password of it, so a binding never outlives what it guards.
    const auto keepsSecret = [&Ini](const QString &Holder) {
        return Ini.ValueExists(SecretsSection, PasswordKey(Holder))
            || Ini.ValueExists(SecretsSection, EnablePasswordKey(Holder));
    };
    // Holders come from both password maps, because one may have only an enable password. Bindings
    // in the file that are not in FBindings, such as those ForgetStack dropped from memory, are
    // found by their key prefix and removed once the holder has no password left there.
    QSet<QString> holders;
    for (const QString &holder : FPasswords.keys())
        holders.insert(holder);
    for (const QString &holder : FEnablePws.keys())
        holders.insert(holder);
    for (const QString &holder : std::as_const(holders)) {
        if (keepsSecret(holder))
            continue;
        const QString prefix = BindingPrefix(holder);
        for (const QString &key : Ini.ReadSection(SecretsSection))
            if (key.startsWith(prefix, Qt::CaseInsensitive))
                Ini.DeleteKey(SecretsSection, key);
    }
    for (auto holder = FBindings.cbegin(); holder != FBindings.cend(); ++holder) {
        // A binding held for a holder without a stored password is passed on as an empty text, so
        // the loop above is not undone by writing it again.
        const bool keep = keepsSecret(holder.key());
        for (auto it = holder->cbegin(); it != holder->cend(); ++it)
            WriteSecret(Ini, BindingKey(holder.key(), it.key()), keep ? it.value() : QString());
    }
}

// Compares the switch about to be used with the one the holder's secrets were bound to for this
// stack. A binding held in memory goes before the stored one, so a call of BindSecrets counts at
// once, before any save.
TBindingCheck TSettingsFile::CheckSecretBinding(const QString &HolderId, const QString &StackId,
                                                const TSecretBinding &Current)
{
    const bool hasSecret = !LoginPasswordFor(HolderId).isEmpty() || !EnablePasswordFor(HolderId).isEmpty();
    const auto holder = FBindings.constFind(HolderId);
    const auto held = holder != FBindings.cend() ? holder->constFind(StackId) : QMap<QString, QString>::const_iterator();
    // The holder is tested first because held is only a default-constructed iterator when there is
    // no holder, and must not be compared or read then.
    const QString text = holder != FBindings.cend() && held != holder->cend() ? held.value()
                                                                               : StoredSecret(BindingKey(HolderId, StackId));
    // No text is passed as no binding at all, which CheckBinding can tell apart from a binding to
    // another switch.
    return CheckBinding(hasSecret, text.isEmpty() ? std::nullopt : TSecretBinding::FromStored(text), Current);
}

void TSettingsFile::BindSecrets(const QString &HolderId, const QString &StackId, const TSecretBinding &Current)
{
    // The key pair lets one holder's secrets be bound separately for each stack that uses them.
    // This changes memory only; the next Save or SaveSecrets carries it to the file.
    FBindings[HolderId].insert(StackId, Current.ToStored());
}

TBoundSecrets TSettingsFile::BoundSecretsFor(const QString &HolderId, const QString &StackId,
                                             const TSecretBinding &Current)
{
    TBoundSecrets result;
    result.Check = CheckSecretBinding(HolderId, StackId, Current);
    // Passwords are filled in only when the check permits their use. Otherwise both stay as
    // TBoundSecrets starts them and the caller has Check to tell why.
    if (result.Check.MayUse()) {
        result.Password = LoginPasswordFor(HolderId);
        result.EnablePassword = EnablePasswordFor(HolderId);
    }
    return result;
}

// Looks in memory, then in the settings file, and only then takes the path from the site file.
// Once a value is held, even an empty one, FromSiteFile no longer matters for that site.
QString TSettingsFile::SiteKeyFileFor(const QString &SiteId, const QString &FromSiteFile)
{
    const auto held = FKeyFiles.constFind(SiteId);
    if (held != FKeyFiles.cend())
        return held.value();
    try {
        const TIniFile ini(FFileName);
        // The test is for the key, not for a text: an empty stored path is a valid answer and
        // keeps the site file's path from being taken over again.
        if (ini.ValueExists(KeyFilesSection, SiteId)) {
            const QString stored = ini.ReadString(KeyFilesSection, SiteId);
            FKeyFiles.insert(SiteId, stored);
            return stored;
        }
    } catch (const EKelmarError &) {
        return {}; // unreadable: nothing is taken over from the site file either
    }
    // Taken over now and written at once, so that a program that never saves its settings
    // (the command line) keeps it as well once the site file has dropped it.
    const QString taken = FromSiteFile.trimmed();
    FKeyFiles.insert(SiteId, taken);
    try {
        if (QDir().mkpath(QFileInfo(FFileName).absolutePath())) {
            TIniFile ini(FFileName);
            // Asked again on the newly opened file, so that a path stored there since the first
            // look is not overwritten by this write.
            if (!ini.ValueExists(KeyFilesSection, SiteId)) {
                ini.WriteString(KeyFilesSection, SiteId, taken);
                ini.Save();
            }
        }
    } catch (const EKelmarError &) {
        // Held for this run; the next save of the settings writes it.
    }
    return taken;
}

// An empty path is held like any other and hides one in the site file. Save writes it; SaveSecrets
// does not.
void TSettingsFile::SetSiteKeyFile(const QString &SiteId, const QString &Path) { FKeyFiles.insert(SiteId, Path.trimmed()); }

bool TSettingsFile::HasLegacySwitch() const
{
    try {
        const TIniFile ini(FFileName);
        // Only these keys tell of an old single switch. The section also holds plink,
        // savepasswords, useagent and parallel, which are current settings and must not count.
        for (const QString &key : {u"host"_s, u"user"_s, u"port"_s, u"hostkey"_s})
            if (ini.ValueExists(SshSection, key))
                return true;
        return ini.ValueExists(SecretsSection, LegacyPassword) || ini.ValueExists(SecretsSection, LegacyEnablePassword);
    } catch (const EKelmarError &) {
        return false;
    }
}

TLegacySwitch TSettingsFile::ReadLegacySwitch() const
{
    TLegacySwitch legacy;
    try {
        const TIniFile ini(FFileName);
        legacy.Host = ini.ReadString(SshSection, u"host"_s);
        legacy.User = ini.ReadString(SshSection, u"user"_s, legacy.User);
        // A stored port outside the valid range is moved to its nearest end: 0 becomes 1 and 70000
        // becomes 65535. A missing key keeps the port TLegacySwitch starts with.
        legacy.Port = std::clamp(ini.ReadInteger(SshSection, u"port"_s, legacy.Port), 1, 65535);
        legacy.HostKey = ini.ReadString(SshSection, u"hostkey"_s);
    } catch (const EKelmarError &) {
    }
    return legacy;
}

// Works in two saved steps, so a password is in the file under at least one key throughout. If the
// run stops between the two saves, both keys exist and a second run can repeat the move. Without
// any old password the result is true.
bool TSettingsFile::MigrateLegacyPasswords(const QString &StackId) noexcept
{
    struct TMove {
        QString OldKey, NewKey;
        QMap<QString, QString> *Map;
        QString Password;
        bool Present = false;
    };
    TMove moves[] = {{LegacyPassword, PasswordKey(StackId), &FPasswords, {}},
                     {LegacyEnablePassword, EnablePasswordKey(StackId), &FEnablePws, {}}};
    try {
        // First the copies, saved ...
        TIniFile ini(FFileName);
        bool complete = true;
        for (TMove &move : moves) {
            move.Present = ini.ValueExists(SecretsSection, move.OldKey);
            if (!move.Present)
                continue;
            move.Password = ReadSecret(ini, move.OldKey);
            if (move.Password.isEmpty()) {
                // Unreadable here (key file missing or another account's): keep it, copy nothing.
                complete = false;
                // From here on Present means that a copy was placed in ini, not merely that the
                // old key exists. The second step deletes old keys by this flag.
                move.Present = false;
                continue;
            }
            // Put into the map before the write is tried, so the password can be used in this run
            // even when protecting the copy fails.
            move.Map->insert(StackId, move.Password);
            try {
                WriteSecret(ini, move.NewKey, move.Password);
            } catch (const EKelmarError &) {
                complete = false;
                move.Present = false; // no copy, so the old key stays
            }
        }
        if (moves[0].Present || moves[1].Present) {
            // The old keys kept the switch beside its passwords, in this user's own file.
            const TLegacySwitch legacy = ReadLegacySwitch();
            // The stack is the holder of its own secrets here. Without this binding the moved
            // passwords would have no record of the switch they belong to when CheckSecretBinding
            // looks for one.
            BindSecrets(StackId, StackId, TSecretBinding{legacy.Host, legacy.Port, legacy.HostKey});
            try {
                WriteSecret(ini, BindingKey(StackId, StackId), FBindings[StackId].value(StackId));
            } catch (const EKelmarError &) {
                complete = false; // held: the next save writes it
            }
        }
        ini.Save();
        // ... then each old key goes only when its copy reads back equal from the file.
        TIniFile written(FFileName);
        // The comparison uses the file opened again after the save; reading from ini would only
        // show what is in memory, not what reached the disk.
        for (const TMove &move : moves) {
            if (!move.Present)
                continue;
            if (ReadSecret(written, move.NewKey) == move.Password)
                written.DeleteKey(SecretsSection, move.OldKey);
            else
                complete = false;
        }
        written.Save();
        return complete;
    } catch (...) {
        return false;
    }
}

// Call this after MigrateLegacyPasswords, which still reads host, port and host key from these
// keys to bind the moved passwords. The old password keys are not touched here.
bool TSettingsFile::DeleteLegacySwitchKeys() noexcept
{
    try {
        TIniFile ini(FFileName);
        for (const QString &key : {u"host"_s, u"user"_s, u"port"_s, u"hostkey"_s})
            ini.DeleteKey(SshSection, key);
        ini.Save();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Kelmar
