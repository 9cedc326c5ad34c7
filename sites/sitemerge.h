// Saving a site in a folder shared with colleagues: the file on disk is compared with what
// this program loaded or last saved; when a colleague saved meanwhile, both versions are
// merged element by element against that common base, so that neither side's work is lost.
// Only a true conflict (both changed the same port's or VLAN's plan, the same group, the same
// connection field of a stack or of the site) needs a decision of the caller.
#pragma once

#include "sites/sitemodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Kelmar {

enum class TConflictKind {
    Port,  // a stack's planned change of one port
    Vlan,  // a stack's planned creation, renaming or deletion of one VLAN
    Group, // a port group
    Stack, // a connection field of a stack, or the stack itself (changed by one, deleted by the other)
    Site,  // a field of the site itself (name, notes, login)
};

// Both sides changed the same thing differently.
struct TSiteConflict {
    TConflictKind Kind = TConflictKind::Port;
    QString StackId;
    QString StackName;
    TPortKey Port = 0;
    int Vid = 0;
    QString GroupId;
    QString GroupName;
    QString Field;  // German name of the field of a stack or site conflict
    QString Mine;   // this program's value, as shown to the user
    QString Theirs; // the colleague's value

    // Where: 'Stack "X", Port 1/1/5', 'Gruppe "Server"', 'Stack "X", Adresse', ...
    QString Place() const;
    // One line: the place, then both values.
    QString Text() const;

    bool operator==(const TSiteConflict &) const = default;
};

enum class TMergeChoice { Mine, Theirs, Cancel };

// Merges Mine and Theirs, both descended from Base. Elements changed by one side take that
// side's value; read results (configuration, status, device tables) take, per stack and
// kind, the side that read since Base when only one did (whatever the two machines' clocks
// say), else the later read time; backups are united. Conflicts are listed in Conflicts and resolved as Prefer says
// (Cancel counts as Mine). Notes receives one German line per element taken from Theirs.
// The result has Mine's id and file name; its base and revision are empty.
std::unique_ptr<TSite> MergeSites(const TSite &Base, const TSite &Mine, const TSite &Theirs, TMergeChoice Prefer,
                                  QList<TSiteConflict> &Conflicts, QStringList &Notes);

// Asked with the conflicts of a merge; may be called more than once when a colleague saves
// again while it is asked.
using TConflictDecider = std::function<TMergeChoice(const QList<TSiteConflict> &Conflicts)>;

struct TSiteSaveOutcome {
    bool Saved = false;     // the file now holds the site (false only after a cancel)
    bool Merged = false;    // a colleague's version was merged in
    TMergeChoice Choice = TMergeChoice::Mine; // the answer given for Conflicts
    QList<TSiteConflict> Conflicts; // those the answer was given for
    QStringList Notes;      // what was taken from the colleague's version
    QString OtherUser;      // who saved the version merged in (empty: not recorded)
    QString OtherMachine;
    TDateTime OtherSaved = 0;

    // "Rechner/Benutzer" of the colleague, or "einem anderen Programm" when not recorded.
    QString OtherText() const;
};

// Saves Site to its FileName through the shared-folder rule: under a lock beside the file
// (FileName + ".lock"), the file is read and compared with Site's revision; when it changed,
// it is merged with Site (Decide answers conflicts; without it a conflict cancels), the
// merged site is written atomically and Site takes its content (stack and group objects
// with the same ids stay). A site never loaded or saved is written as it is. A cancel
// writes nothing and leaves Site as it was. Raises ESiteError/EFileError when the file
// cannot be read, merged or written; Site is unchanged then.
TSiteSaveOutcome SaveSiteChecked(TSite &Site, const TConflictDecider &Decide);

// Whether the file on disk differs from what Site was loaded from or last saved as (a missing
// file counts as changed when Site had one). Reads the file only when its size or time differ
// from the revision, so that a touched but equal file does not count.
bool SiteFileChanged(const TSite &Site);

} // namespace Kelmar
