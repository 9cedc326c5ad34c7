// The temporary files a site save writes beside the site file. Every save gets a name of
// its own, so two programs saving one shared site never write into the same temporary
// file; temporary files left behind by a save that was killed are removed by later saves.
#pragma once

#include <QString>
#include <QStringList>

namespace Kelmar {

// A fresh temporary name in the folder of FileName: "<file>.<machine>-<process>-<random>.tmp".
QString NewSiteTempName(const QString &FileName);

// The temporary files of FileName present in its folder (full paths): those of every
// program's saves, and "<file>.tmp" of older versions.
QStringList SiteTempFiles(const QString &FileName);

// Removes the temporary files of FileName that no save is still writing: those of this
// process (its saves run one after another), the old fixed name, those of processes of this
// machine that have ended, and those of other machines untouched for longer than
// StaleAfterSeconds (whether their save still runs cannot be told from here). Errors are ignored.
void RemoveLeftoverSiteTemps(const QString &FileName, int StaleAfterSeconds = 600);

// Temporary site files of other machines in Folder (a shared site folder), for the log.
struct TForeignTemps {
    QStringList Files; // full paths, sorted
    qint64 Bytes = 0;
};
TForeignTemps ForeignSiteTemps(const QString &Folder);

} // namespace Kelmar
