// Remembered folders of the file dialogs, one per kind of file.
#include "settings/recentfolders.h"

#include "settings/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {
const QString FoldersSection = u"folders"_s;
} // namespace

QString FileKindOfFilter(const QString &Filter)
{
    static const QRegularExpression firstPattern(u"^[^(;]*\\(\\s*\\*\\.([A-Za-z0-9_-]+)"_s);
    const QRegularExpressionMatch match = firstPattern.match(Filter);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

TRecentFolders::TRecentFolders(QString SettingsFile) : FFileName(std::move(SettingsFile)) {}

QString TRecentFolders::Folder(const QString &Kind) const
{
    if (Kind.isEmpty() || FFileName.isEmpty())
        return {};
    try {
        const QString folder = TIniFile(FFileName).ReadString(FoldersSection, Kind);
        return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
    } catch (...) {
        return {};
    }
}

void TRecentFolders::Remember(const QString &Kind, const QString &ChosenFile) noexcept
{
    if (Kind.isEmpty() || FFileName.isEmpty() || ChosenFile.isEmpty())
        return;
    // Only into a settings file that is there already: a file holding nothing but folders
    // would pass for saved settings at the next start.
    if (!QFileInfo(FFileName).isFile())
        return;
    try {
        const QString folder = QFileInfo(ChosenFile).absolutePath();
        TIniFile ini(FFileName);
        if (ini.ReadString(FoldersSection, Kind) == folder)
            return;
        ini.WriteString(FoldersSection, Kind, folder);
        ini.Save();
    } catch (...) {
    }
}

QString TRecentFolders::StartPath(const QString &Kind, const QString &Start) const
{
    if (!Start.isEmpty() && QFileInfo(Start).isAbsolute())
        return Start;
    const QString folder = Folder(Kind);
    if (folder.isEmpty())
        return Start;
    return Start.isEmpty() ? folder : QDir(folder).filePath(Start);
}

} // namespace Kelmar
