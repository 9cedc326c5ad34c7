// Writes a file in one step through a temporary file beside it.
#include "core/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

TSaveStepHook &Hook()
{
    static TSaveStepHook hook;
    return hook;
}

void Reached(TSaveStep Step, const QString &TempFileName)
{
    if (Hook())
        Hook()(Step, TempFileName);
}

QString Shown(const QString &FileName) { return QDir::toNativeSeparators(FileName); }

[[noreturn]] void Fail(const QString &FileName, const QString &Reason)
{
    throw EFileError(u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(Shown(FileName), Reason));
}

QString RandomTempName(const QString &FileName)
{
    return FileName + u".tmp"_s + QString::number(QRandomGenerator::system()->generate(), 16);
}

#ifdef Q_OS_WIN
QString SystemMessage(int Error) { return qt_error_string(Error); }
#else
QString SystemMessage(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

bool WriteAll(int Fd, const char *Data, qsizetype Size)
{
    while (Size > 0) {
        const ssize_t n = ::write(Fd, Data, size_t(Size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += n;
        Size -= n;
    }
    return true;
}

// Makes the new name itself durable, not only the file's content; a failure loses nothing.
void SyncFolderOf(const QString &FileName)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(FileName).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// Creates the temporary file as a new file of this write's own, writes and flushes Data.
// Its mode is set at creation, so a private file is never readable by others, not even for
// a moment. Returns the temporary file's name.
QString WriteTemp(const QString &FileName, const QByteArray &Data, const TAtomicWrite &Options)
{
    const bool random = Options.TempFileName.isEmpty();
    QString temp;
#ifdef Q_OS_WIN
    // The file's protection comes from the user's profile folder on Windows.
    QFile file;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = random ? RandomTempName(FileName) : Options.TempFileName;
        file.setFileName(temp);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !random || !QFileInfo::exists(temp))
            break;
    }
    if (!file.isOpen())
        Fail(FileName, file.errorString());
    const auto failRemoving = [&](const QString &Reason) {
        file.close();
        QFile::remove(temp);
        Fail(FileName, Reason);
    };
    Reached(TSaveStep::TempOpened, temp);
    const qsizetype half = Data.size() / 2;
    if (file.write(Data.constData(), half) != half || !file.flush())
        failRemoving(file.errorString());
    Reached(TSaveStep::TempHalf, temp);
    if (file.write(Data.constData() + half, Data.size() - half) != Data.size() - half || !file.flush())
        failRemoving(file.errorString());
    Reached(TSaveStep::TempWritten, temp);
    if (!FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))))
        failRemoving(SystemMessage(int(GetLastError())));
    file.close();
    if (file.error() != QFileDevice::NoError)
        failRemoving(file.errorString());
#else
    const mode_t mode = Options.OwnerOnly ? 0600 : 0666;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = random ? RandomTempName(FileName) : Options.TempFileName;
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || !random))
            Fail(FileName, SystemMessage(errno));
    }
    if (fd < 0)
        Fail(FileName, SystemMessage(EEXIST));
    const auto failRemoving = [&](int Error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        Fail(FileName, SystemMessage(Error));
    };
    struct stat existing {};
    if (!Options.OwnerOnly && ::stat(QFile::encodeName(FileName).constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777); // a replaced file keeps its permissions
    Reached(TSaveStep::TempOpened, temp);
    const qsizetype half = Data.size() / 2;
    if (!WriteAll(fd, Data.constData(), half))
        failRemoving(errno);
    Reached(TSaveStep::TempHalf, temp);
    if (!WriteAll(fd, Data.constData() + half, Data.size() - half))
        failRemoving(errno);
    Reached(TSaveStep::TempWritten, temp);
    if (::fsync(fd) != 0)
        failRemoving(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        failRemoving(errno);
#endif
    Reached(TSaveStep::TempSynced, temp);
    return temp;
}

} // namespace

EReplaceError::EReplaceError(const QString &FileName, QString AReason, bool ATargetRefused)
    : EFileError(ATargetRefused ? u"Datei \"%1\" kann nicht ersetzt werden (geöffnet?)."_s.arg(Shown(FileName))
                                : u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(Shown(FileName), AReason)),
      Reason(std::move(AReason)), TargetRefused(ATargetRefused)
{
}

#ifndef Q_OS_WIN
bool HardLinkRefused(int Error)
{
    return Error == EPERM || Error == EOPNOTSUPP || Error == ENOTSUP || Error == ENOSYS || Error == EMLINK
        || Error == EXDEV || Error == EACCES;
}

bool PlaceNewFileWithoutLink(const QString &Temp, const QString &Target)
{
    const QByteArray temp = QFile::encodeName(Temp);
    const QByteArray target = QFile::encodeName(Target);
#ifdef RENAME_NOREPLACE
    // One step where the file system knows it.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#endif
    // Otherwise the name is reserved first (exclusive create, so an existing file is never
    // touched), then the complete file takes the place of the empty reservation.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(temp.constData(), target.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(target.constData());
    errno = error;
    return false;
}
#endif

void ReplaceFileWith(const QString &Temp, const QString &Target)
{
    const bool targetExists = QFileInfo::exists(Target);
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(Shown(Temp).utf16()),
                    reinterpret_cast<const wchar_t *>(Shown(Target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return;
    const int error = int(GetLastError());
    const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    QFile::remove(Temp);
#else
    if (::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(Target).constData()) == 0) {
        SyncFolderOf(Target);
        return;
    }
    const int error = errno;
    const bool refused = error == EISDIR || error == ENOTEMPTY || error == EEXIST || error == EBUSY
                         || error == ETXTBSY || error == EPERM || error == EACCES;
    ::unlink(QFile::encodeName(Temp).constData());
#endif
    throw EReplaceError(Target, SystemMessage(error), targetExists && refused);
}

bool WriteFileAtomically(const QString &FileName, const QByteArray &Data, TAtomicWrite Options)
{
    const QString temp = WriteTemp(FileName, Data, Options);
    if (Options.CreateOnly) {
        // Fails when the target exists, so a file made meanwhile by someone else survives.
#ifdef Q_OS_WIN
        const bool placed = MoveFileExW(reinterpret_cast<const wchar_t *>(Shown(temp).utf16()),
                                        reinterpret_cast<const wchar_t *>(Shown(FileName).utf16()),
                                        MOVEFILE_WRITE_THROUGH);
        const int error = placed ? 0 : int(GetLastError());
        const bool exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (!placed)
            QFile::remove(temp);
#else
        bool placed = ::link(QFile::encodeName(temp).constData(), QFile::encodeName(FileName).constData()) == 0;
        int error = placed ? 0 : errno;
        if (!placed && HardLinkRefused(error)) {
            // FAT, some SMB mounts: the same promise without a hard link.
            placed = PlaceNewFileWithoutLink(temp, FileName);
            error = placed ? 0 : errno;
        }
        const bool exists = error == EEXIST;
        ::unlink(QFile::encodeName(temp).constData());
        if (placed)
            SyncFolderOf(FileName);
#endif
        if (exists)
            return false;
        if (!placed)
            throw EReplaceError(FileName, SystemMessage(error), false);
    } else {
        ReplaceFileWith(temp, FileName);
    }
    Reached(TSaveStep::Replaced, temp);
    return true;
}

void SetSaveStepHook(TSaveStepHook AHook) { Hook() = std::move(AHook); }

void ReachSaveStep(TSaveStep Step, const QString &FileName) { Reached(Step, FileName); }

} // namespace Kelmar
