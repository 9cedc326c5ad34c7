// The in-memory model of a site: its stacks, port groups, pending changes and backups. The
// desired state of a stack that the change planner consumes is plan/grouprule.h's.
#pragma once

#include "core/errors.h"
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/switchstate.h"
#include "sites/datetime.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Kelmar {

class TPackedTexts;

// Failures of the site model and of site files.
class ESiteError : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

// A fresh random GUID as 36 lower-case characters (8-4-4-4-12, no braces).
QString NewId();
// True when Id has exactly the form NewId gives. Ids read from files are checked with it,
// because stack and site ids become keys of the settings file.
bool IsValidId(QStringView Id);

// Equal when equal after mapping a-z to A-Z; every other character must match exactly.
bool SameTextAscii(const QString &A, const QString &B);

// A planned change of one port, kept until it is applied.
struct TPendingPort {
    TPortKey Port = 0;
    bool HasVlans = false;
    int Untagged = 0;
    TVlanIds Tagged;
    bool HasName = false;
    QString Name;

    bool operator==(const TPendingPort &) const = default;
};

// A planned VLAN creation, rename or deletion.
struct TPendingVlan {
    int Vid = 0;
    QString Name;
    bool Delete = false;

    bool operator==(const TPendingVlan &) const = default;
};

struct TConfigBackup {
    TDateTime Time = 0;
    QString Text;
    // Who took it, on which machine, and the name of the backup file written there; empty for
    // backups of older versions.
    QString User;
    QString Machine;
    QString File;

    bool operator==(const TConfigBackup &) const = default;
};

struct TGroupMember {
    QString StackId;
    TPortKey Port = 0;

    bool operator==(const TGroupMember &) const = default;
};

inline constexpr int MaxStackBackups = 10;

// What a site file held when a program loaded it or last saved it: a fingerprint of its bytes,
// their number and the file's modification time. It names a version of the file (a window
// reports each colleague's version once); whether the file still holds what this program
// based its work on is decided by comparing the bytes themselves (TSite::BaseData).
struct TSiteRevision {
    QByteArray Hash; // 64-bit fingerprint of the file's bytes (one fast pass); empty: no file
    qint64 Size = -1;
    qint64 ModifiedMs = 0; // milliseconds since 1970 (UTC), 0 when unknown
    QString File;          // the file, as an absolute clean path

    bool Valid() const { return !Hash.isEmpty(); }
    bool operator==(const TSiteRevision &) const = default;
};

// Where one stack stands in the bytes this program wrote for a site: the next save copies a
// stack that is still equal to it instead of writing it again.
struct TStackBytes {
    qsizetype From = 0;
    qsizetype To = 0;
    qint64 Unpacked = 0; // what its packed texts unpack to
    qsizetype Index = 0; // its place among the stacks of the site as written (TSite::Base)
};

// Bounds of what a site holds. A site file beyond them is refused when it is read, so a
// crafted or damaged file cannot bring the window to a halt; the window stays within them.
inline constexpr int MaxSiteStacks = 1000;
inline constexpr int MaxSiteGroups = 5000;
inline constexpr int MaxGroupMembers = 20000;
inline constexpr int MaxPendingPorts = 20000; // per stack
inline constexpr int MaxSiteFileMegabytes = 256; // the file; see SiteFileLimitBytes

// One switch stack of a site; owned by the site.
class TSiteStack {
public:
    QString Id = NewId();
    QString Name;
    QString Host;
    QString User = QStringLiteral("super");
    QString HostKey;
    QString Notes;
    QString HostKeyHost;
    int SshPort = 22;
    bool SiteLogin = false; // logs in with the site's login instead of User and its own passwords
    QString KeyFile;        // private key file of its own login (a path, never the key); empty = none
    QString ConfigText;
    QString ConfigSource;
    TDateTime ConfigTime = 0;
    QString StatusText;
    TDateTime StatusTime = 0;
    QString MacText;
    QString ArpText;
    QString LldpText;
    TDateTime DevicesTime = 0;
    QList<TPendingPort> PendingPorts;
    QList<TPendingVlan> PendingVlans;
    QList<TConfigBackup> Backups; // newest first

    // Puts the backup in front and keeps at most MaxStackBackups.
    void AddBackup(TDateTime T, const QString &Text);
    void AddBackup(const TConfigBackup &Backup);
    // Name, else host, else "(ohne Namen)".
    QString DisplayName() const;

    bool operator==(const TSiteStack &) const = default;
};

// A port group: ports, possibly on several stacks, that carry the same VLANs; owned by the site.
class TSiteGroup {
public:
    QString Id = NewId();
    QString Name;
    QString Notes;
    int Untagged = 0; // 0: the group leaves its ports' VLANs alone
    TVlanIds Tagged;
    QList<TGroupMember> Members; // in the order they were added

    bool Configured() const { return Untagged > 0; }
    int IndexOf(const QString &StackId, TPortKey Port) const;
    TPortKeys PortsOn(const QString &StackId) const;
    QString VlanText() const;

    bool operator==(const TSiteGroup &) const = default;
};

class TSite {
public:
    QString Id = NewId();
    QString Name;
    QString Notes;
    QString FileName;
    // What reading the file left out or pruned, one German line each (empty for a clean file).
    QStringList LoadNotes;
    // The site's login, used by its stacks with SiteLogin; its passwords are kept per user
    // in the settings under the site's id, never in the site file.
    QString User;
    // The login's key file an older site file named (a path, never the key): read, never
    // written; each user's own is kept in the settings (TSettingsFile::SiteKeyFileFor).
    QString KeyFile;
    // Who wrote the file last, on which machine and when, as read from it or written by this
    // program; empty and 0 for files of older versions.
    QString SavedUser;
    QString SavedMachine;
    TDateTime SavedTime = 0;
    // Declared before Groups, so that the groups are destroyed first.
    std::vector<std::unique_ptr<TSiteStack>> Stacks;
    std::vector<std::unique_ptr<TSiteGroup>> Groups;

    TSite() = default;
    TSite(const TSite &) = delete;
    TSite &operator=(const TSite &) = delete;

    TSiteStack *AddStack(const QString &AName);
    TSiteStack *StackById(const QString &AId) const;
    TSiteGroup *GroupById(const QString &AId) const;
    TSiteGroup *GroupOf(const QString &StackId, TPortKey Port) const;
    TSiteGroup *ConfiguredGroupOf(const QString &StackId, TPortKey Port) const;
    // Whether a group other than Skip has this name (trimmed; A-Z compared without case).
    bool GroupNameUsed(const QString &AName, const TSiteGroup *Skip) const;
    // Raises ESiteError for an empty or used name, or when the site holds MaxSiteGroups.
    TSiteGroup *AddGroup(const QString &AName);
    // Moves the port into G, or out of every group when G is null.
    void SetPortGroup(const QString &StackId, TPortKey Port, TSiteGroup *G);
    void RemoveStackMembers(const QString &StackId);
    // Fresh ids for the site, its stacks and groups; members follow their stacks.
    void RenewIds();

    // Site files (sitefile.cpp).
    void SaveToFile(const QString &AFileName);
    static std::unique_ptr<TSite> LoadFromFile(const QString &AFileName);

    // Whether the site differs from what its file held when this program last loaded or saved
    // it there; always true for a site never loaded or saved, or given another file name. A
    // window writes only a modified site, so a colleague's newer file is never overwritten
    // with an unchanged older copy.
    bool Modified() const;
    // The present content counts as the file's, after changes that only tidy up what was read.
    void MarkUnmodified();

    // The exact bytes of the file as this program loaded or last saved it (what the file on
    // disk is compared with before a save; empty for a site never loaded or saved), its
    // revision, and its content as a site: the common base of a merge with a colleague's
    // version (null when never loaded or saved), kept so that a merge neither reads nor
    // hashes the base again.
    const QByteArray &BaseData() const { return FBaseData; }
    const TSiteRevision &Revision() const { return FRevision; }
    const TSite *Base() const { return FBase.get(); }

    // Equal ids, names, notes, logins, stacks and groups (what a file holds besides the
    // "saved" fields). Texts shared with a copy compare without reading them.
    bool SameContent(const TSite &Other) const;
    // A copy of that content (file name and "saved" fields included; no base, revision or
    // record of the last save). Texts are shared with this site, not copied.
    std::unique_ptr<TSite> CopyOfContent() const;
    // Takes over the content, file, base and revision of Other. Stacks and groups with an id
    // this site already has keep their objects (pointers to them stay valid) and take the new
    // values; the others are dropped or added.
    void TakeContentOf(TSite &&Other);

    // The packed forms of this site's texts (sitefile.cpp), so that a save packs only what
    // it has not packed or read before. Shared with the result of a merge.
    const std::shared_ptr<TPackedTexts> &PackedTexts() const;
    void SharePackedTexts(const TSite &Other) { FPacked = Other.PackedTexts(); }

private:
    // Records what the file holds now: its bytes, revision and content (load and save).
    void SetBase(QByteArray Data, const TSiteRevision &Revision);

    QByteArray FBaseData;
    TSiteRevision FRevision;
    std::shared_ptr<const TSite> FBase;
    // The content as last loaded, saved or marked unmodified; null: never loaded or saved.
    // Modified() compares with it instead of writing and hashing the site.
    std::shared_ptr<const TSite> FSaved;
    QString FSavedFile;
    mutable std::shared_ptr<TPackedTexts> FPacked;
    // The stacks of FBase in FBaseData by id, when this program wrote the bytes (none after a
    // load), and whether the readings were packed in them.
    QHash<QString, TStackBytes> FStackBytes;
    bool FStackBytesPacked = false;
};

} // namespace Kelmar
