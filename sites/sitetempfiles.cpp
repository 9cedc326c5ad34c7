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

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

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

// Captures the machine and the process of a save's own name; neither for the old fixed name.
QRegularExpression TempPattern(const QString &BaseName)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(BaseName)
                              + uR"(\.(?:([0-9a-f]{8})-(\d+)-[0-9a-f]{16}\.)?tmp$)"_s);
}

// Whether a process with this id runs on this machine.
bool ProcessRuns(qint64 Pid)
{
    if (Pid <= 0)
        return false;
#ifdef Q_OS_WIN
    if (Pid > 0xFFFFFFFFLL)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(Pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    if (Pid > qint64(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
#endif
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
    const QString machine = MachineTag();
    const qint64 ownPid = QCoreApplication::applicationPid();
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-StaleAfterSeconds);
    for (const QString &path : SiteTempFiles(FileName)) {
        const QFileInfo info(path);
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        // The old fixed name belongs to no running save of this version; this process's
        // saves run one after another.
        bool leftover = m.captured(1).isEmpty() || info.lastModified().toUTC() < staleBefore;
        if (!leftover && m.captured(1) == machine)
            leftover = m.captured(2).toLongLong() == ownPid || !ProcessRuns(m.captured(2).toLongLong());
        if (leftover)
            QFile::remove(path);
    }
}

TForeignTemps ForeignSiteTemps(const QString &Folder)
{
    static const QRegularExpression pattern(uR"(^.+\.([0-9a-f]{8})-\d+-[0-9a-f]{16}\.tmp$)"_s);
    TForeignTemps result;
    const QDir dir(Folder);
    if (Folder.isEmpty())
        return result;
    const QString machine = MachineTag();
    const QFileInfoList files = dir.entryInfoList({u"*.tmp"_s}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        if (!m.hasMatch() || m.captured(1) == machine)
            continue;
        result.Files << info.absoluteFilePath();
        result.Bytes += info.size();
    }
    return result;
}

} // namespace Kelmar
