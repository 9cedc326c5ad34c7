// The installation check: one read of the demo stack through the window, result on stdout.
#include "ui/start/selftest.h"
#include "core/textutil.h"

#include "ui/main/formmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Tests whether a display can be reached, whether the installed parts are in place and whether one
// complete read works, reporting in plain lines on the standard streams. TSelfTest::Start queues
// Begin, which launches the read; Check then polls the window until it is idle, and Finish prints
// the verdict, sets the exit code and closes the window. TUnattendedUser declines questions at
// once, so that no box waits for an answer. Print uses the locale's encoding and flushes after
// each line, which keeps the two streams in step when they share a terminal.
void Print(FILE *Stream, const QString &Text)
{
    std::fputs(Text.toLocal8Bit().constData(), Stream);
    std::fputc('\n', Stream);
    std::fflush(Stream);
}

// The nearest existing folder on the way to Dir takes a new file (removed at once): the
// program can create and write the site folder. Why says what failed.
bool FolderWritable(const QString &Dir, QString &Why)
{
    // Walks up from the wanted folder to the first path that exists: for /home/u/a/b with only
    // /home/u present, the probe ends at /home/u.
    QString probe = QDir::cleanPath(QDir(Dir).absolutePath());
    while (!QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).absolutePath();
        // The root is its own parent; without this stop the loop could run forever.
        if (parent == probe)
            break;
        probe = parent;
    }
    // A plain file may stand where a folder is needed, and then nothing can be created below it.
    if (!QFileInfo(probe).isDir()) {
        Why = u"\"%1\" ist kein Ordner"_s.arg(QDir::toNativeSeparators(probe));
        return false;
    }
    // Really creating a file also catches a read-only mount, which permission bits alone would not
    // show. The object deletes the file when it leaves scope.
    QTemporaryFile file(QDir(probe).filePath(u".talmero-selbsttest-XXXXXX"_s));
    if (!file.open()) {
        Why = u"in \"%1\" kann keine Datei angelegt werden: %2"_s.arg(QDir::toNativeSeparators(probe), file.errorString());
        return false;
    }
    return true;
}

} // namespace

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Whether a stream socket at Path (a leading '@': in the abstract namespace) takes a connection.
bool SocketAnswers(const QByteArray &Path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the array is refused too, so a zero byte from the cleared structure still
    // follows the longest accepted one.
    if (Path.isEmpty() || size_t(Path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, Path.constData(), size_t(Path.size()));
    // On Linux a leading zero byte marks an abstract name; '@' is only its readable spelling.
    if (Path.startsWith('@'))
        address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Counts just the bytes of the path. In the abstract namespace trailing zeros belong to the
    // name, so passing the whole structure's size would look for a different socket.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(Path.size()));
    // A socket file left behind by an ended server still exists but refuses the connection, so
    // this tells more than a test for the file.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    ::close(fd);
    return connected;
}

// Whether the X11 display named like ":0", "unix:1.0" or "host:10.0" can be reached; only
// local displays are probed.
bool X11DisplayAnswers(const QString &Display)
{
    // The last colon separates host and display: "unix:1.0" gives the host "unix" and, with the
    // screen after the dot cut off, the number "1".
    const qsizetype colon = Display.lastIndexOf(u':');
    if (colon < 0)
        return false;
    const QString host = Display.left(colon);
    if (!host.isEmpty() && host != u"unix"_s)
        return true;
    const QString number = Display.mid(colon + 1).section(u'.', 0, 0);
    bool ok = false;
    number.toUInt(&ok);
    if (!ok)
        return false;
    const QByteArray socket = "/tmp/.X11-unix/X" + number.toLatin1();
    // Display ":0" leads to /tmp/.X11-unix/X0, tried first as an abstract name and then as a file,
    // since a server may listen on either.
    return SocketAnswers('@' + socket) || SocketAnswers(socket);
}

bool WaylandAnswers(const QString &Display)
{
    // A relative name such as "wayland-0" lies in the runtime folder; an absolute path is taken as
    // it is.
    const QString path = Display.startsWith(u'/') ? Display
                                                  : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + Display;
    return SocketAnswers(QFile::encodeName(path));
}
#endif

} // namespace

// Works from environment and arguments alone, so it can run before an application object exists.
// An empty result means that nothing speaks against starting.
QString DisplayProblem(int Argc, char **Argv, const QString &Who)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A platform chosen by hand, such as offscreen, may need no display at all, so the sockets are
    // not probed.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    // Starts at 1 to skip the program's name and accepts "-platform x" as well as "-platform=x";
    // 10 is the length of "-platform=".
    for (int i = 1; i < Argc; ++i)
        if (std::strcmp(Argv[i], "-platform") == 0 || std::strncmp(Argv[i], "-platform=", 10) == 0)
            return QString();
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    if (wayland.isEmpty() && x11.isEmpty())
        return u"%1 braucht eine grafische Anzeige: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt. Bitte in der "
               u"Desktop-Sitzung starten (ohne Anzeige: QT_QPA_PLATFORM=offscreen)."_s
            .arg(Who);
    // One answering display is enough: a dead Wayland socket does no harm while X11 answers.
    if ((!wayland.isEmpty() && WaylandAnswers(wayland)) || (!x11.isEmpty() && X11DisplayAnswers(x11)))
        return QString();
    const QString named = !x11.isEmpty() ? u"DISPLAY=%1"_s.arg(x11) : u"WAYLAND_DISPLAY=%1"_s.arg(wayland);
    return u"%1 erreicht die grafische Anzeige nicht (%2): sie läuft nicht oder ist nicht zugänglich. Bitte in der "
           u"Desktop-Sitzung starten (ohne Anzeige: QT_QPA_PLATFORM=offscreen)."_s
        .arg(Who, named);
#else
    Q_UNUSED(Argc);
    Q_UNUSED(Argv);
    Q_UNUSED(Who);
    return QString();
#endif
}

bool CheckInstallation(const TInstallation &I)
{
    bool passed = true;
    // Notes a failure without stopping, so one run lists everything that is wrong; once false,
    // passed stays false.
    const auto line = [&passed](bool Ok, const QString &Text) {
        Print(stdout, (Ok ? u"OK: "_s : u"FEHLER: "_s) + Text);
        passed = passed && Ok;
    };
    line(QFileInfo(I.Program).isExecutable(), u"Programm %1, Version %2"_s.arg(QDir::toNativeSeparators(I.Program), I.Version));
    line(!I.SimDir.isEmpty(), I.SimDir.isEmpty()
                                  ? u"Demo-Stack nicht gestartet: "_s
                                        + (I.DemoError.isEmpty() ? u"Simulator oder Python nicht gefunden"_s : I.DemoError)
                                  : u"Simulator "_s + QDir::toNativeSeparators(I.SimDir));
    // A bare command name is looked up in PATH and comes back empty when it is not found; an
    // absolute path is checked as given.
    const QString plink = QFileInfo(I.PlinkPath).isAbsolute() ? I.PlinkPath : QStandardPaths::findExecutable(I.PlinkPath);
    // isExecutable is also true for a folder that may be entered, hence the added isFile.
    line(!plink.isEmpty() && QFileInfo(plink).isExecutable() && QFileInfo(plink).isFile(),
         u"SSH-Programm (plink) %1"_s.arg(plink.isEmpty() ? I.PlinkPath + u" nicht gefunden"_s
                                                           : QDir::toNativeSeparators(plink)));
    line(I.Translations, I.Translations ? u"Deutsche Qt-Texte geladen"_s
                                        : u"Deutsche Qt-Texte fehlen (Paket qt6-translations-l10n)"_s);
    QString why;
    const bool writable = FolderWritable(I.DataDir, why);
    line(writable, u"Standort-Ordner %1 %2"_s.arg(QDir::toNativeSeparators(I.DataDir),
                                                  writable ? u"beschreibbar"_s : u"nicht beschreibbar: "_s + why));
    return passed;
}

void TUnattendedUser::ShowMessage(const QString &Text) { Print(stderr, u"Meldung: "_s + Text); }
void TUnattendedUser::ShowError(const QString &Text) { Print(stderr, u"Fehler: "_s + Text); }

bool TUnattendedUser::Confirm(const QString &Text, bool)
{
    Print(stderr, u"Frage (Nein): "_s + Text);
    return false;
}

TAnswer TUnattendedUser::AskYesNoCancel(const QString &Text)
{
    Print(stderr, u"Frage (Abbrechen): "_s + Text);
    return TAnswer::Cancel;
}

// Takes the last button as the declining one: three buttons give 2, an empty list gives -1.
int TUnattendedUser::AskChoice(const QString &Text, const QStringList &Buttons)
{
    Print(stderr, u"Frage (%1): "_s.arg(Buttons.isEmpty() ? QString() : Buttons.last()) + Text);
    return int(Buttons.size()) - 1;
}

QString TUnattendedUser::OpenFile(const QString &, const QString &, const QString &) { return {}; }
QString TUnattendedUser::SaveFile(const QString &, const QString &, const QString &) { return {}; }
QString TUnattendedUser::ChooseFolder(const QString &, const QString &) { return {}; }
// The dialog is never opened; the caller sees the same result as after a cancel.
bool TUnattendedUser::ExecDialog(QDialog &) { return false; }

TSelfTest::TSelfTest(TFormMain &Window, QString SimDir, bool InstallationOk)
    : FWindow(Window), FSimDir(std::move(SimDir)), FInstallationOk(InstallationOk)
{
    FPoll.setInterval(50);
    connect(&FPoll, &QTimer::timeout, this, &TSelfTest::Check);
}

void TSelfTest::Start()
{
    // A zero timer fires only once the event loop runs, so Begin never works on a window without
    // one.
    QTimer::singleShot(0, this, &TSelfTest::Begin);
}

void TSelfTest::Begin()
{
    FWindow.RunCommand([this] { FWindow.DoReadSwitch(); });
    // The window must be busy right after the command. If it is not, the read was never launched,
    // and this gets a message of its own.
    if (!FWindow.Busy()) {
        Finish(false, u"Selbsttest fehlgeschlagen: das Lesen ist nicht angelaufen."_s);
        return;
    }
    FPoll.start();
}

void TSelfTest::Check()
{
    // Polling from a timer leaves the event loop free between the ticks, so the read can go on.
    if (FWindow.Busy())
        return;
    FPoll.stop();
    const TSwitchState *state = FWindow.State();
    // A state alone does not count as a read; the stack must also hold a configuration text.
    const bool stored = FWindow.Stack() && !FWindow.Stack()->ConfigText.isEmpty();
    // Comes before the passing branch, so a good read cannot hide a failed installation check.
    if (state && stored && !FInstallationOk)
        Finish(false, u"Selbsttest fehlgeschlagen: der Demo-Stack wurde gelesen, aber die Installation ist "
                      u"unvollständig (siehe die FEHLER-Zeilen oben)."_s);
    else if (state && stored)
        Finish(true, u"Selbsttest bestanden: %1, %2 vom Demo-Stack gelesen (Simulator: %3)."_s
                         .arg(CountText(FWindow.Plan().Rows().size(), u"Port"_s, u"Ports"_s),
                              CountText(FWindow.Plan().Vlans().size(), u"VLAN"_s, u"VLANs"_s), FSimDir));
    else
        Finish(false, u"Selbsttest fehlgeschlagen: der Demo-Stack wurde nicht gelesen."_s);
}

void TSelfTest::Finish(bool Passed, const QString &Text)
{
    // On failure the window's log goes out first, as it vanishes with the window and may hold the
    // cause.
    if (!Passed)
        Print(stderr, FWindow.LogView->toPlainText());
    Print(Passed ? stdout : stderr, Text);
    // Set before close(), because closing the last window normally ends the event loop, after
    // which the code is read.
    FExitCode = Passed ? 0 : 1;
    FWindow.close();
}

} // namespace Kelmar
