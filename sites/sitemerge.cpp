// The merging save of a site in a shared folder: three-way merge by element against the
// version loaded, the lock beside the file, and the check of the file on disk.
#include "sites/sitemerge.h"

#include "core/errors.h"
#include "core/nofollowfile.h"
#include "sites/sitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <algorithm>
#include <optional>
#include <tuple>
#include <type_traits>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// How long a save waits for another program's save of the same file, and when a lock left by
// a program on another machine counts as abandoned.
constexpr int LockWaitMs = 40000;
constexpr int StaleLockMs = 30000;

QString Quoted(const QString &Text) { return u'"' + Text + u'"'; }

QString PortPlanText(const std::optional<TPendingPort> &P)
{
    if (!P)
        return u"keine Änderung vorgemerkt"_s;
    QStringList parts;
    if (P->HasVlans) {
        parts << (P->Untagged > 0 ? u"untagged %1"_s.arg(P->Untagged) : u"ohne untagged VLAN"_s);
        if (!P->Tagged.isEmpty())
            parts << u"tagged "_s + VlanListToStr(P->Tagged);
    }
    if (P->HasName)
        parts << u"Name "_s + Quoted(P->Name);
    return parts.join(u", "_s);
}

QString VlanPlanText(const std::optional<TPendingVlan> &V)
{
    if (!V)
        return u"keine Änderung vorgemerkt"_s;
    if (V->Delete)
        return u"löschen"_s;
    return u"anlegen/umbenennen: "_s + Quoted(V->Name);
}

QString GroupText(const TSiteGroup *G)
{
    if (!G)
        return u"gelöscht"_s;
    return u"%1 (%2, %3 Port(s))"_s.arg(Quoted(G->Name), G->Configured() ? G->VlanText() : u"ohne VLANs"_s)
        .arg(G->Members.size());
}

// The three-way rule: a side that left the base alone takes the other side's value.
template <class T>
T Merge3(const T &Base, const T &Mine, const T &Theirs, TMergeChoice Prefer, bool &Conflict, bool &FromTheirs)
{
    Conflict = false;
    FromTheirs = false;
    if (Mine == Theirs || Theirs == Base)
        return Mine;
    if (Mine == Base) {
        FromTheirs = true;
        return Theirs;
    }
    Conflict = true;
    FromTheirs = Prefer == TMergeChoice::Theirs;
    return FromTheirs ? Theirs : Mine;
}

class TMerger {
public:
    TMerger(TMergeChoice Prefer, QList<TSiteConflict> &Conflicts, QStringList &Notes)
        : FPrefer(Prefer), FConflicts(Conflicts), FNotes(Notes)
    {
    }

    std::unique_ptr<TSite> Run(const TSite &Base, const TSite &Mine, const TSite &Theirs)
    {
        auto out = std::make_unique<TSite>();
        out->Id = Mine.Id;
        out->FileName = Mine.FileName;
        out->SavedUser = Mine.SavedUser;
        out->SavedMachine = Mine.SavedMachine;
        out->SavedTime = Mine.SavedTime;
        out->Name = SiteField(u"Name"_s, Base.Name, Mine.Name, Theirs.Name);
        out->Notes = SiteField(u"Notizen"_s, Base.Notes, Mine.Notes, Theirs.Notes);
        out->User = SiteField(u"Benutzer der Standort-Anmeldung"_s, Base.User, Mine.User, Theirs.User);
        out->KeyFile = SiteField(u"Schlüsseldatei der Standort-Anmeldung"_s, Base.KeyFile, Mine.KeyFile, Theirs.KeyFile);
        MergeStacks(Base, Mine, Theirs, *out);
        MergeGroups(Base, Mine, Theirs, *out);
        return out;
    }

private:
    TMergeChoice FPrefer;
    QList<TSiteConflict> &FConflicts;
    QStringList &FNotes;

    QString SiteField(const QString &Field, const QString &B, const QString &M, const QString &T)
    {
        bool conflict = false, theirs = false;
        const QString r = Merge3(B, M, T, FPrefer, conflict, theirs);
        if (conflict) {
            TSiteConflict c;
            c.Kind = TConflictKind::Site;
            c.Field = Field;
            c.Mine = M;
            c.Theirs = T;
            FConflicts << c;
        } else if (theirs) {
            FNotes << u"Standort: %1 übernommen (%2)."_s.arg(Field, Quoted(T));
        }
        return r;
    }

    template <class T>
    void StackField(const TSiteStack *B, const TSiteStack &M, const TSiteStack &Th, TSiteStack &Out,
                    T TSiteStack::*Member, const QString &Field)
    {
        const T base = B ? B->*Member : T();
        bool conflict = false, theirs = false;
        Out.*Member = Merge3(base, M.*Member, Th.*Member, FPrefer, conflict, theirs);
        if (conflict) {
            TSiteConflict c;
            c.Kind = TConflictKind::Stack;
            c.StackId = M.Id;
            c.StackName = M.DisplayName();
            c.Field = Field;
            if constexpr (std::is_same_v<T, QString>) {
                c.Mine = M.*Member;
                c.Theirs = Th.*Member;
            } else if constexpr (std::is_same_v<T, bool>) {
                c.Mine = M.*Member ? u"ja"_s : u"nein"_s;
                c.Theirs = Th.*Member ? u"ja"_s : u"nein"_s;
            } else {
                c.Mine = QString::number(M.*Member);
                c.Theirs = QString::number(Th.*Member);
            }
            FConflicts << c;
        } else if (theirs) {
            FNotes << u"Stack %1: %2 übernommen."_s.arg(Quoted(M.DisplayName()), Field);
        }
    }

    // Both sides hold the stack (B may be null: both added it under one id).
    TSiteStack MergeStack(const TSiteStack *B, const TSiteStack &M, const TSiteStack &T)
    {
        TSiteStack out = M;
        StackField(B, M, T, out, &TSiteStack::Name, u"Name"_s);
        StackField(B, M, T, out, &TSiteStack::Host, u"Adresse"_s);
        StackField(B, M, T, out, &TSiteStack::SshPort, u"SSH-Port"_s);
        StackField(B, M, T, out, &TSiteStack::User, u"Benutzer"_s);
        StackField(B, M, T, out, &TSiteStack::SiteLogin, u"Standort-Anmeldung"_s);
        StackField(B, M, T, out, &TSiteStack::KeyFile, u"Schlüsseldatei"_s);
        StackField(B, M, T, out, &TSiteStack::HostKey, u"Host-Schlüssel"_s);
        StackField(B, M, T, out, &TSiteStack::HostKeyHost, u"Host-Schlüssel-Adresse"_s);
        StackField(B, M, T, out, &TSiteStack::Notes, u"Notizen"_s);

        // Read results, by what both sides can trust rather than two machines' clocks: a side
        // that holds the base's reading has not read since, so a reading taken after the
        // base wins over it whatever the clocks say. Only when both read since the base (or
        // there is no base) do the read times decide; on equal times this side's.
        const QString name = Quoted(out.DisplayName());
        const auto theirsWins = [B](auto Reading, const TSiteStack &Mine, const TSiteStack &Theirs,
                                    TDateTime TSiteStack::*Time) {
            if (B) {
                const bool mineRead = Reading(Mine) != Reading(*B);
                const bool theirsRead = Reading(Theirs) != Reading(*B);
                if (mineRead != theirsRead)
                    return theirsRead;
                if (!theirsRead)
                    return false;
            }
            return Theirs.*Time > Mine.*Time;
        };
        const auto config = [](const TSiteStack &S) {
            return std::make_tuple(S.ConfigTime, S.ConfigText, S.ConfigSource);
        };
        const auto status = [](const TSiteStack &S) { return std::make_tuple(S.StatusTime, S.StatusText); };
        const auto devices = [](const TSiteStack &S) {
            return std::make_tuple(S.DevicesTime, S.MacText, S.ArpText, S.LldpText);
        };
        if (theirsWins(config, M, T, &TSiteStack::ConfigTime)) {
            out.ConfigText = T.ConfigText;
            out.ConfigSource = T.ConfigSource;
            out.ConfigTime = T.ConfigTime;
            FNotes << u"Stack %1: neuere Konfiguration übernommen (%2)."_s.arg(name, DateTimeToIso(T.ConfigTime));
        }
        if (theirsWins(status, M, T, &TSiteStack::StatusTime)) {
            out.StatusText = T.StatusText;
            out.StatusTime = T.StatusTime;
            FNotes << u"Stack %1: neuerer Port-Status übernommen (%2)."_s.arg(name, DateTimeToIso(T.StatusTime));
        }
        if (theirsWins(devices, M, T, &TSiteStack::DevicesTime)) {
            out.MacText = T.MacText;
            out.ArpText = T.ArpText;
            out.LldpText = T.LldpText;
            out.DevicesTime = T.DevicesTime;
            FNotes << u"Stack %1: neuere Gerätetabellen übernommen (%2)."_s.arg(name, DateTimeToIso(T.DevicesTime));
        }

        MergePorts(B, M, T, out);
        MergeVlans(B, M, T, out);

        // Backups: both sides' together, newest first, as many as a stack keeps.
        QList<TConfigBackup> backups = M.Backups;
        int added = 0;
        for (const TConfigBackup &b : T.Backups)
            if (!backups.contains(b)) {
                backups.append(b);
                ++added;
            }
        std::stable_sort(backups.begin(), backups.end(),
                         [](const TConfigBackup &a, const TConfigBackup &b) { return a.Time > b.Time; });
        if (backups.size() > MaxStackBackups)
            backups.resize(MaxStackBackups);
        out.Backups = backups;
        if (added > 0)
            FNotes << u"Stack %1: %2 Backup(s) übernommen."_s.arg(name).arg(added);
        return out;
    }

    // One kind of a stack's stored plans (ports or VLANs), entry by entry under its key, in
    // this side's order, then the entries only the other side has. Describe names a conflict
    // of one key; the result is how many entries came from the other side.
    template <typename TEntry, typename FKey, typename FDescribe>
    int MergePlans(const QList<TEntry> &Base, const QList<TEntry> &Mine, const QList<TEntry> &Theirs,
                   QList<TEntry> &Out, FKey KeyOf, FDescribe Describe)
    {
        using TKey = std::decay_t<decltype(KeyOf(Mine.first()))>;
        QHash<TKey, TEntry> base, mine, theirs;
        for (const TEntry &e : Base)
            base.insert(KeyOf(e), e);
        for (const TEntry &e : Mine)
            mine.insert(KeyOf(e), e);
        for (const TEntry &e : Theirs)
            theirs.insert(KeyOf(e), e);
        QList<TKey> order;
        for (const TEntry &e : Mine)
            order << KeyOf(e);
        for (const TEntry &e : Theirs)
            if (!mine.contains(KeyOf(e)))
                order << KeyOf(e);
        const auto get = [](const QHash<TKey, TEntry> &H, const TKey &K) {
            const auto it = H.find(K);
            return it == H.end() ? std::optional<TEntry>() : std::optional<TEntry>(*it);
        };
        Out.clear();
        int taken = 0;
        for (const TKey &k : order) {
            const auto b = get(base, k), m = get(mine, k), t = get(theirs, k);
            bool conflict = false, fromTheirs = false;
            const auto r = Merge3(b, m, t, FPrefer, conflict, fromTheirs);
            if (conflict)
                FConflicts << Describe(k, m, t);
            else if (fromTheirs)
                ++taken;
            if (r)
                Out << *r;
        }
        return taken;
    }

    void MergePorts(const TSiteStack *B, const TSiteStack &M, const TSiteStack &T, TSiteStack &Out)
    {
        const int taken = MergePlans(
            B ? B->PendingPorts : QList<TPendingPort>(), M.PendingPorts, T.PendingPorts, Out.PendingPorts,
            [](const TPendingPort &P) { return P.Port; },
            [&M](TPortKey Port, const std::optional<TPendingPort> &Mine, const std::optional<TPendingPort> &Theirs) {
                TSiteConflict c;
                c.Kind = TConflictKind::Port;
                c.StackId = M.Id;
                c.StackName = M.DisplayName();
                c.Port = Port;
                c.Mine = PortPlanText(Mine);
                c.Theirs = PortPlanText(Theirs);
                return c;
            });
        if (taken > 0)
            FNotes << u"Stack %1: %2 vorgemerkte Port-Änderung(en) übernommen."_s.arg(Quoted(M.DisplayName())).arg(taken);
    }

    void MergeVlans(const TSiteStack *B, const TSiteStack &M, const TSiteStack &T, TSiteStack &Out)
    {
        const int taken = MergePlans(
            B ? B->PendingVlans : QList<TPendingVlan>(), M.PendingVlans, T.PendingVlans, Out.PendingVlans,
            [](const TPendingVlan &V) { return V.Vid; },
            [&M](int Vid, const std::optional<TPendingVlan> &Mine, const std::optional<TPendingVlan> &Theirs) {
                TSiteConflict c;
                c.Kind = TConflictKind::Vlan;
                c.StackId = M.Id;
                c.StackName = M.DisplayName();
                c.Vid = Vid;
                c.Mine = VlanPlanText(Mine);
                c.Theirs = VlanPlanText(Theirs);
                return c;
            });
        if (taken > 0)
            FNotes << u"Stack %1: %2 vorgemerkte VLAN-Änderung(en) übernommen."_s.arg(Quoted(M.DisplayName())).arg(taken);
    }

    // A stack one side deleted and the other kept: deleted when the keeper left it as it was.
    bool KeepAgainstDeletion(const TSiteStack &B, const TSiteStack &Kept, bool KeptByMine)
    {
        if (Kept == B) {
            if (!KeptByMine)
                return false;
            FNotes << u"Stack %1: vom anderen Programm gelöscht, hier ebenfalls entfernt."_s.arg(Quoted(B.DisplayName()));
            return false;
        }
        TSiteConflict c;
        c.Kind = TConflictKind::Stack;
        c.StackId = B.Id;
        c.StackName = Kept.DisplayName();
        c.Field = u"Stack"_s;
        c.Mine = KeptByMine ? u"geändert"_s : u"gelöscht"_s;
        c.Theirs = KeptByMine ? u"gelöscht"_s : u"geändert"_s;
        FConflicts << c;
        const bool keep = (FPrefer == TMergeChoice::Theirs) != KeptByMine;
        if (keep && !KeptByMine)
            FNotes << u"Stack %1 vom anderen Programm wiederhergestellt."_s.arg(Quoted(Kept.DisplayName()));
        return keep;
    }

    void MergeStacks(const TSite &Base, const TSite &Mine, const TSite &Theirs, TSite &Out)
    {
        for (const auto &m : Mine.Stacks) {
            const TSiteStack *b = Base.StackById(m->Id);
            const TSiteStack *t = Theirs.StackById(m->Id);
            if (t) {
                Out.Stacks.push_back(std::make_unique<TSiteStack>(MergeStack(b, *m, *t)));
            } else if (!b) {
                Out.Stacks.push_back(std::make_unique<TSiteStack>(*m)); // added here
            } else if (KeepAgainstDeletion(*b, *m, true)) {
                Out.Stacks.push_back(std::make_unique<TSiteStack>(*m));
            }
        }
        for (const auto &t : Theirs.Stacks) {
            if (Mine.StackById(t->Id))
                continue;
            const TSiteStack *b = Base.StackById(t->Id);
            if (!b) {
                Out.Stacks.push_back(std::make_unique<TSiteStack>(*t));
                FNotes << u"Stack %1 neu übernommen."_s.arg(Quoted(t->DisplayName()));
            } else if (KeepAgainstDeletion(*b, *t, false)) {
                Out.Stacks.push_back(std::make_unique<TSiteStack>(*t));
            }
        }
    }

    void GroupConflict(const TSiteGroup *M, const TSiteGroup *T)
    {
        TSiteConflict c;
        c.Kind = TConflictKind::Group;
        c.GroupId = M ? M->Id : T->Id;
        c.GroupName = M ? M->Name : T->Name;
        c.Mine = GroupText(M);
        c.Theirs = GroupText(T);
        FConflicts << c;
    }

    void MergeGroups(const TSite &Base, const TSite &Mine, const TSite &Theirs, TSite &Out)
    {
        QList<const TSiteGroup *> kept;
        const auto take = [&](const TSiteGroup *B, const TSiteGroup *M, const TSiteGroup *T) {
            const auto equal = [](const TSiteGroup *x, const TSiteGroup *y) {
                return x == y || (x && y && *x == *y);
            };
            const TSiteGroup *r = nullptr;
            if (equal(M, T) || equal(T, B)) {
                r = M;
            } else if (equal(M, B)) {
                r = T;
                if (T)
                    FNotes << (B ? u"Gruppe %1: Änderung übernommen."_s : u"Gruppe %1 neu übernommen."_s)
                                  .arg(Quoted(T->Name));
                else
                    FNotes << u"Gruppe %1: vom anderen Programm gelöscht."_s.arg(Quoted(B->Name));
            } else {
                GroupConflict(M, T);
                r = FPrefer == TMergeChoice::Theirs ? T : M;
            }
            if (r)
                kept << r;
        };
        for (const auto &m : Mine.Groups)
            take(Base.GroupById(m->Id), m.get(), Theirs.GroupById(m->Id));
        for (const auto &t : Theirs.Groups)
            if (!Mine.GroupById(t->Id))
                take(Base.GroupById(t->Id), nullptr, t.get());

        // Members of stacks that are gone go; a port both sides put into different groups
        // stays in the first, as the site file's reader would decide.
        QSet<std::pair<QString, TPortKey>> grouped;
        for (const TSiteGroup *g : kept) {
            auto copy = std::make_unique<TSiteGroup>(*g);
            copy->Members.clear();
            for (const TGroupMember &member : g->Members) {
                if (!Out.StackById(member.StackId))
                    continue;
                if (grouped.contains({member.StackId, member.Port})) {
                    FNotes << u"Gruppe %1: Port %2 ist schon in einer anderen Gruppe und bleibt dort."_s.arg(
                        Quoted(g->Name), PortToStr(member.Port));
                    continue;
                }
                grouped.insert({member.StackId, member.Port});
                copy->Members << member;
            }
            Out.Groups.push_back(std::move(copy));
        }
    }
};

// Reads the whole file; false when it does not exist.
bool ReadSiteFile(const QString &FileName, QByteArray &Data)
{
    QFile file(FileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    if (file.size() > SiteFileLimitBytes())
        throw ESiteError(u"Die Standort-Datei \"%1\" ist zu groß."_s.arg(QDir::toNativeSeparators(FileName)));
    Data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    return true;
}

} // namespace

QString TSiteConflict::Place() const
{
    switch (Kind) {
    case TConflictKind::Port:
        return u"Stack %1, Port %2"_s.arg(Quoted(StackName), PortToStr(Port));
    case TConflictKind::Vlan:
        return u"Stack %1, VLAN %2"_s.arg(Quoted(StackName)).arg(Vid);
    case TConflictKind::Group:
        return u"Gruppe %1"_s.arg(Quoted(GroupName));
    case TConflictKind::Stack:
        return u"Stack %1, %2"_s.arg(Quoted(StackName), Field);
    case TConflictKind::Site:
        return u"Standort, %1"_s.arg(Field);
    }
    return QString();
}

QString TSiteConflict::Text() const
{
    return u"%1: meine Fassung %2, deren Fassung %3"_s.arg(Place(), Quoted(Mine), Quoted(Theirs));
}

QString TSiteSaveOutcome::OtherText() const
{
    if (OtherMachine.isEmpty() && OtherUser.isEmpty())
        return u"einem anderen Programm"_s;
    return OtherMachine + u'/' + OtherUser;
}

std::unique_ptr<TSite> MergeSites(const TSite &Base, const TSite &Mine, const TSite &Theirs, TMergeChoice Prefer,
                                  QList<TSiteConflict> &Conflicts, QStringList &Notes)
{
    Conflicts.clear();
    Notes.clear();
    return TMerger(Prefer, Conflicts, Notes).Run(Base, Mine, Theirs);
}

bool SiteFileChanged(const TSite &Site)
{
    const TSiteRevision &known = Site.Revision();
    if (!known.Valid() || Site.FileName.isEmpty())
        return false;
    const TSiteRevision now = SiteFileStamp(Site.FileName);
    if (now.Size < 0)
        return true;
    if (now.Size == known.Size && now.ModifiedMs == known.ModifiedMs)
        return false;
    QByteArray data;
    try {
        if (!ReadSiteFile(Site.FileName, data))
            return true;
    } catch (const EKelmarError &) {
        return true;
    }
    return data != Site.BaseData(); // the bytes themselves: no hash to compute
}

TSiteSaveOutcome SaveSiteChecked(TSite &Site, const TConflictDecider &Decide)
{
    const QString fileName = Site.FileName;
    if (fileName.trimmed().isEmpty())
        throw ESiteError(u"Der Standort hat keinen Dateinamen und kann nicht gespeichert werden."_s);
    const QString folder = QFileInfo(fileName).absolutePath();
    QDir().mkpath(folder);

    TSiteSaveOutcome outcome;
    std::optional<TMergeChoice> answer;
    for (;;) {
        if (IsSymbolicLink(fileName + u".lock"_s)) // the shared folder is outside input
            throw ESiteError(SymbolicLinkRefusal(fileName + u".lock"_s));
        // A folder in the lock's place would hold every save off for the whole wait, each time.
        if (QFileInfo(fileName + u".lock"_s).isDir())
            throw ESiteError(u"Die Standort-Datei \"%1\" wird nicht gespeichert: an der Stelle ihrer Sperrdatei "
                             u"\"%2\" steht ein Ordner. Bitte den Ordner entfernen."_s.arg(
                                 QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(fileName + u".lock"_s)));
        QLockFile lock(fileName + u".lock"_s);
        lock.setStaleLockTime(StaleLockMs);
        if (!lock.tryLock(LockWaitMs))
            throw ESiteError(lock.error() == QLockFile::LockFailedError
                                 ? u"Die Standort-Datei \"%1\" wird gerade von einem anderen Programm gespeichert; "
                                   u"bitte später erneut speichern."_s.arg(QDir::toNativeSeparators(fileName))
                                 : u"Die Sperrdatei der Standort-Datei \"%1\" kann nicht angelegt werden%2."_s.arg(
                                       QDir::toNativeSeparators(fileName),
                                       QFileInfo(folder).isWritable() ? QString()
                                                                      : u" (der Standort-Ordner ist schreibgeschützt)"_s));

        QByteArray disk;
        const bool exists = ReadSiteFile(fileName, disk);
        // Merged is only what grew from the same file: a site saved under a new name (its file
        // just reserved) or never loaded is written as it is.
        const bool sameFile = Site.Revision().File == QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
        // The file is compared with the bytes it held for Site byte by byte: exact, and cheaper
        // than hashing it.
        if (!exists || Site.BaseData().isEmpty() || !sameFile || disk == Site.BaseData()) {
            Site.SaveToFile(fileName);
            outcome.Saved = true;
            return outcome;
        }

        const auto theirs = SiteFromJson(disk, fileName, &Site); // the backups both have are not unpacked again
        // The base as a site, kept since the load or save: neither read nor hashed again.
        std::unique_ptr<TSite> parsedBase;
        const TSite *base = Site.Base();
        if (!base) {
            parsedBase = SiteFromJson(Site.BaseData(), fileName);
            base = parsedBase.get();
        }
        outcome.Merged = true;
        outcome.OtherUser = theirs->SavedUser;
        outcome.OtherMachine = theirs->SavedMachine;
        outcome.OtherSaved = theirs->SavedTime;
        QList<TSiteConflict> conflicts;
        QStringList notes;
        auto merged = MergeSites(*base, Site, *theirs, TMergeChoice::Mine, conflicts, notes);
        if (!conflicts.isEmpty()) {
            if (!answer || conflicts != outcome.Conflicts) {
                // The user is asked without holding the lock, so that colleagues can save meanwhile;
                // the merge is then made again with what the file holds by then.
                lock.unlock();
                outcome.Conflicts = conflicts;
                answer = Decide ? Decide(conflicts) : TMergeChoice::Cancel;
                outcome.Choice = *answer;
                if (*answer == TMergeChoice::Cancel)
                    return outcome;
                continue;
            }
            if (*answer == TMergeChoice::Theirs)
                merged = MergeSites(*base, Site, *theirs, TMergeChoice::Theirs, conflicts, notes);
        } else {
            outcome.Conflicts.clear();
        }
        outcome.Notes = notes;
        ReachSaveStep(TSaveStep::Merged, fileName);
        merged->FileName = fileName;
        merged->SharePackedTexts(Site);
        merged->SaveToFile(fileName);
        Site.TakeContentOf(std::move(*merged));
        outcome.Saved = true;
        return outcome;
    }
}

} // namespace Kelmar
