// Writes a file in one step through a temporary file beside it.
#include "settings/atomicfile.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
[[noreturn]] void Fail(const QString &FileName, const QString &Reason)
{
    throw EFileError(u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(QDir::toNativeSeparators(FileName), Reason));
}
} // namespace

#ifdef Q_OS_WIN

bool WriteFileAtomically(const QString &FileName, const QByteArray &Data, TAtomicWrite Options)
{
    // The file's protection comes from the user's profile folder on Windows.
    if (Options.CreateOnly && QFileInfo::exists(FileName))
        return false;
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Data) != Data.size() || !file.commit())
        Fail(FileName, file.errorString());
    return true;
}

#else

namespace {
QString ErrnoText(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

bool WriteAll(int Fd, const QByteArray &Data)
{
    const char *p = Data.constData();
    qsizetype left = Data.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Makes the new name itself durable, not only the file's content.
void SyncFolder(const QByteArray &Folder)
{
    const int fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

bool WriteFileAtomically(const QString &FileName, const QByteArray &Data, TAtomicWrite Options)
{
    const QByteArray target = QFile::encodeName(FileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(FileName).absolutePath());

    // O_EXCL with a random name: the temporary file is always our own new file. Its mode is
    // set at creation, so a private file is never readable by others, not even for a moment.
    const mode_t mode = Options.OwnerOnly ? 0600 : 0666;
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = target + ".tmp" + QByteArray::number(QRandomGenerator::system()->generate(), 16);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            Fail(FileName, ErrnoText(errno));
    }
    if (fd < 0)
        Fail(FileName, ErrnoText(EEXIST));

    struct stat existing {};
    if (!Options.OwnerOnly && ::stat(target.constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777); // a replaced file keeps its permissions

    if (!WriteAll(fd, Data) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        Fail(FileName, ErrnoText(error));
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        Fail(FileName, ErrnoText(error));
    }

    if (Options.CreateOnly) {
        // link() fails when the target exists, so a file made meanwhile by someone else survives.
        const int rc = ::link(temp.constData(), target.constData());
        const int error = errno;
        ::unlink(temp.constData());
        if (rc != 0) {
            if (error == EEXIST)
                return false;
            Fail(FileName, ErrnoText(error));
        }
    } else if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        Fail(FileName, ErrnoText(error));
    }
    SyncFolder(folder);
    return true;
}

#endif

} // namespace Kelmar
