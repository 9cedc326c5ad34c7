// Files opened without following symbolic links.
#include "core/nofollowfile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

bool IsSymbolicLink(const QString &Path)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(Path).utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
#endif
}

QString SymbolicLinkRefusal(const QString &Path)
{
    return u"„%1“ ist eine symbolische Verknüpfung. Dateien im Standort-Ordner werden nicht über Verknüpfungen "
           u"gelesen oder geschrieben; bitte die Verknüpfung entfernen."_s.arg(QDir::toNativeSeparators(Path));
}

bool OpenNoFollow(QFile &File, QIODevice::OpenMode Mode, QString *Error)
{
    const QString path = File.fileName();
    const auto fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    if (IsSymbolicLink(path))
        return fail(SymbolicLinkRefusal(path));
#ifdef Q_OS_WIN
    if (!File.open(Mode))
        return fail(File.errorString());
    return true;
#else
    // Non-blocking only for the open itself: a named pipe put there must not hold it.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if ((Mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (Mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) // ELOOP: a link put there since the look above
        return fail(errno == ELOOP ? SymbolicLinkRefusal(path) : QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(u"„%1“ ist keine gewöhnliche Datei."_s.arg(QDir::toNativeSeparators(path)));
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !File.open(fd, Mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(File.errorString());
    }
    return true;
#endif
}

} // namespace Kelmar
