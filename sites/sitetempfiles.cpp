// Unique temporary names for site saves and the removal of those left behind.
#include "sites/sitetempfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Tells this machine's temporary files from those of colleagues saving to the same share.
QString MachineTag()
{
    static const QString tag = u"%1"_s.arg(qHash(QSysInfo::machineHostName()) & 0xFFFFFFFFu, 8, 16, QChar(u'0'));
    return tag;
}

QString ProcessTag() { return MachineTag() + u'-' + QString::number(QCoreApplication::applicationPid()); }

QRegularExpression TempPattern(const QString &BaseName)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(BaseName)
                              + uR"(\.(?:([0-9a-f]{8}-\d+)-[0-9a-f]{16}\.)?tmp$)"_s);
}

} // namespace

QString NewSiteTempName(const QString &FileName)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return FileName + u'.' + ProcessTag() + u'-' + u"%1"_s.arg(random, 16, 16, QChar(u'0')) + u".tmp"_s;
}

QStringList SiteTempFiles(const QString &FileName)
{
    const QFileInfo target(FileName);
    const QRegularExpression pattern = TempPattern(target.fileName());
    QStringList result;
    const QDir dir = target.absoluteDir();
    const QStringList names = dir.entryList({target.fileName() + u".*tmp"_s}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (pattern.match(name).hasMatch())
            result << dir.filePath(name);
    return result;
}

void RemoveLeftoverSiteTemps(const QString &FileName, int StaleAfterSeconds)
{
    const QFileInfo target(FileName);
    const QRegularExpression pattern = TempPattern(target.fileName());
    const QString own = ProcessTag();
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-StaleAfterSeconds);
    for (const QString &path : SiteTempFiles(FileName)) {
        const QFileInfo info(path);
        const QString writer = pattern.match(info.fileName()).captured(1);
        // The old fixed name belongs to no running save of this version.
        const bool leftover = writer.isEmpty() || writer == own || info.lastModified().toUTC() < staleBefore;
        if (leftover)
            QFile::remove(path);
    }
}

} // namespace Kelmar
