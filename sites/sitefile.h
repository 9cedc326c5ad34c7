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

// 3 when the site's file holds texts in the compact form (every backup, and the readings of a
// big site; see sitefile.cpp), else 2 when the site has a group or a pending port that changes
// only the name, else 1. Files of a version above SiteFormatNewest are refused as written by a
// newer release; every older version stays readable.
int SiteFormatVersion(const TSite &Site);
inline constexpr int SiteFormatNewest = 3;

// The one bound of site files, kept alike by the loader and by the writer (a save that would
// pass it is refused before anything is written): the bytes of the file, and the bytes its
// packed texts unpack to (four times as many).
qint64 SiteFileLimitBytes();
qint64 SiteUnpackedLimitBytes();

// Tests only: a smaller file limit while it lives, so that a site past the limit needs no
// hundreds of megabytes.
class TSiteFileLimitForTests {
public:
    explicit TSiteFileLimitForTests(qint64 Bytes);
    ~TSiteFileLimitForTests();
    TSiteFileLimitForTests(const TSiteFileLimitForTests &) = delete;
    TSiteFileLimitForTests &operator=(const TSiteFileLimitForTests &) = delete;

private:
    qint64 FPrevious;
};

// The file content of Site with Saved as the "saved" time.
QByteArray SiteToJson(const TSite &Site, TDateTime Saved);

// Fills a new site from the text of a site file; FileName is used in messages and stored.
// Packed texts that Known (another version of the site) has are taken from it, not unpacked.
std::unique_ptr<TSite> SiteFromJson(const QByteArray &Data, const QString &FileName, const TSite *Known = nullptr);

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
