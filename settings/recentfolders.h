// The folder last used for each kind of file (CSV, configuration, site file, ...), kept in
// section "folders" of the settings file, so that the next file dialog for that kind opens
// there instead of in the program's current folder.
#pragma once

#include <QString>

namespace Kelmar {

// The kind of file a dialog filter offers: the extension of its first pattern, in lower case
// ("CSV (*.csv)" -> "csv", "Konfiguration (*.cfg *.txt);;Alle Dateien (*)" -> "cfg"); empty
// when the first choice names no extension.
QString FileKindOfFilter(const QString &Filter);

class TRecentFolders {
public:
    explicit TRecentFolders(QString SettingsFile);

    // The folder remembered for the kind when it still exists, else empty.
    QString Folder(const QString &Kind) const;
    // Remembers the folder of a chosen file, in a settings file that exists. Never raises: a settings file that cannot be
    // written only means the next dialog starts elsewhere.
    void Remember(const QString &Kind, const QString &ChosenFile) noexcept;

    // Where a dialog for Kind starts: Start itself when it names a folder (absolute path);
    // otherwise the remembered folder joined with Start (a proposed file name) when there is
    // one; otherwise Start as it is.
    QString StartPath(const QString &Kind, const QString &Start) const;

private:
    QString FFileName;
};

} // namespace Kelmar
