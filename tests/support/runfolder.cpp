// The run folder and its guard process.
#include "runfolder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef Q_OS_WIN
#include <QTemporaryDir>
#else
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace KelmarTest {

namespace {

QString &Folder()
{
    static QString folder;
    return folder;
}

#ifndef Q_OS_WIN
int RemoveEntry(const char *Path, const struct stat *, int, struct FTW *)
{
    ::remove(Path);
    return 0;
}

// The guard: detached from the test program (its own session, parent init), so killing the
// test program's process tree does not reach it. It waits until the pipe's last writer,
// the test program, is gone, then removes the folder.
[[noreturn]] void Guard(int ReadEnd, const char *Path)
{
    ::setsid();
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    // Standard output must not stay open: CTest waits for the end of the test's output.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd)
        if (fd != ReadEnd)
            ::close(fd);
    char byte;
    for (;;) {
        const ssize_t n = ::read(ReadEnd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::nftw(Path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::_exit(0);
}
#endif

} // namespace

#ifdef Q_OS_WIN
// Windows has no fork: the folder is made and named in TMP and TEMP (where Qt and the child
// programs put their temporary files), and removed at the program's end; a crashed or killed
// run leaves it in the temporary folder.
void StartRunFolder()
{
    if (!Folder().isEmpty())
        return;
    // TALMERO_TEST_TEMP may name another base, e.g. one on the drive of the working folder.
    const QString base = qEnvironmentVariable("TALMERO_TEST_TEMP", QDir::tempPath());
    QTemporaryDir dir(base + QStringLiteral("/kelmar-run-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a run folder in %s\n", qPrintable(base));
        return;
    }
    dir.setAutoRemove(false);
    const QString path = QDir::toNativeSeparators(dir.path());
    qputenv("TMP", path.toLocal8Bit());
    qputenv("TEMP", path.toLocal8Bit());
    qputenv("TMPDIR", path.toLocal8Bit());
    Folder() = dir.path();
}
#else
void StartRunFolder()
{
    if (!Folder().isEmpty())
        return;
    const QByteArray base = QFile::encodeName(QDir::tempPath());
    QByteArray templ = base + "/kelmar-run-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::fprintf(stderr, "cannot create a run folder in %s: %s\n", base.constData(), std::strerror(errno));
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        ::rmdir(templ.constData());
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[1]);
        if (::fork() == 0)
            Guard(fds[0], templ.constData());
        ::_exit(0);
    }
    ::close(fds[0]);
    if (child < 0) {
        ::close(fds[1]);
        ::rmdir(templ.constData());
        return;
    }
    ::waitpid(child, nullptr, 0);
    // Kept open, never written, not inherited by children: its end is the guard's signal.
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    qputenv("TMPDIR", templ);
    Folder() = QFile::decodeName(templ);
}
#endif

void FinishRunFolder()
{
    if (!Folder().isEmpty())
        QDir(Folder()).removeRecursively();
}

QString RunFolder()
{
    return Folder();
}

QString ScreenshotFolder()
{
    static const QString folder = [] {
        QString dir = qEnvironmentVariable("TALMERO_SCREENSHOT_DIR");
        const bool chosen = !dir.isEmpty();
        if (!chosen)
            dir = QDir(Folder().isEmpty() ? QDir::tempPath() : Folder()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        std::printf("Screenshots: %s%s\n", qPrintable(QDir::toNativeSeparators(dir)),
                    chosen ? "" : " (removed at the end of the run; set TALMERO_SCREENSHOT_DIR to keep them)");
        std::fflush(stdout);
        return dir;
    }();
    return folder;
}

} // namespace KelmarTest
