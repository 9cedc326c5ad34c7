// Site files (*.kmsite): the compact ASCII JSON form, saving with an atomic replace,
// loading with its reading rules, the folder listing, file names and the program's text order.
#pragma once

#include "core/atomicfile.h" // the save steps tests break a save at
#include "sites/sitemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace Kelmar {

inline constexpr QLatin1StringView SiteFileExtension{".kmsite"};
inline constexpr QLatin1StringView SiteFormatTag{"kelmar-site"};
// How much of each file the folder listing reads.
inline constexpr qsizetype SiteListHeadBytes = 16384;

// One site file found in the site folder.
struct TSiteEntry {
    QString Id;
    QString Name;
    QString FileName; // full path

    bool operator==(const TSiteEntry &) const = default;
};

// 1, or 2 when the site has a group or a pending port that changes only the name.
int SiteFormatVersion(const TSite &Site);

// The file content of Site with Saved as the "saved" time.
QByteArray SiteToJson(const TSite &Site, TDateTime Saved);

// Fills a new site from the text of a site file; FileName is used in messages and stored.
std::unique_ptr<TSite> SiteFromJson(const QByteArray &Data, const QString &FileName);

// The sites of a folder (only its own *.kmsite files), sorted by name with NaturalCompare.
// A site held by two files is listed once, with the file saved last.
QList<TSiteEntry> ListSites(const QString &Folder);

// A path in Folder for a site named SiteName that collides with no other file;
// PresentFileName (the site's own file, may be empty) does not count as a collision.
QString SiteFileName(const QString &Folder, const QString &SiteName, const QString &PresentFileName);

// Names in lists: digit runs compare by value, a-z like A-Z.
int NaturalCompare(const QString &A, const QString &B);

// The revision of the bytes Data of the file FileName (its modification time read from disk).
TSiteRevision SiteRevisionOf(const QByteArray &Data, const QString &FileName);
// Size and modification time of the file as it is now on disk, without reading it (no hash;
// size -1 when the file is missing). Cheap enough for a file watcher's every signal.
TSiteRevision SiteFileStamp(const QString &FileName);

} // namespace Kelmar
