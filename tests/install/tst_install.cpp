// The program as a user installs it: "cmake --install" into a temporary prefix, the installed
// program's self-test started offscreen (with and without sites of the user's own, which it
// leaves untouched) checking its parts and reading its demo stack (found in the installed
// data folder) once and ending cleanly, a German message without a display, the desktop entry
// and AppStream file validated, and the Debian package's control data and file list checked.
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "sites/sitemodel.h"
#include "simswitch.h"
#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString BuildDir = QStringLiteral(TALMERO_BUILD_DIR);
const QString AppId = u"de.kelmar.Talmero"_s;

// Output and exit of a finished child; a child still running after the limit is killed.
struct TRun {
    bool Finished = false;
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRun Run(const QString &Program, const QStringList &Args, const QProcessEnvironment &Env = QProcessEnvironment::systemEnvironment(),
         int LimitMs = 300000)
{
    QProcess p;
    p.setProcessEnvironment(Env);
    // The child dies with the test, so a killed test leaves no program behind (its simulator
    // ends with the end of its standard input).
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(Program, Args);
    TRun r;
    if (!p.waitForStarted(30000)) {
        r.Err = p.errorString();
        return r;
    }
    p.closeWriteChannel();
    r.Finished = p.waitForFinished(LimitMs);
    if (!r.Finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Describe(const TRun &R)
{
    return u"exit %1, finished %2\nstdout:\n%3\nstderr:\n%4"_s.arg(R.ExitCode).arg(R.Finished).arg(R.Out, R.Err);
}

// Processes whose command line names Path (the program and simulator from a prefix).
QStringList ProcessesUsing(const QString &Path)
{
    QStringList found;
    const QByteArray needle = Path.toLocal8Bit();
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray cmd = f.readAll();
        if (cmd.contains(needle))
            found << pid + u": "_s + QString::fromLocal8Bit(cmd.replace('\0', ' '));
    }
    return found;
}

// The files an installation holds, relative to the prefix.
const QStringList InstalledFiles = {
    u"bin/talmero"_s,
    u"bin/talmero-cli"_s,
    u"share/talmero/sim/fastiron_sim.py"_s,
    u"share/talmero/sim/model.py"_s,
    u"share/talmero/sim/outputs.py"_s,
    u"share/talmero/sim/cli.py"_s,
    u"share/talmero/sim/hostile.py"_s,
    u"share/talmero/sim/memberlags.py"_s,
    u"share/talmero/sim/stacks/demo/running-config.txt"_s,
    u"share/talmero/sim/stacks/demo/status.txt"_s,
    u"share/talmero/sim/stacks/demo/mac.txt"_s,
    u"share/talmero/sim/stacks/demo/arp.txt"_s,
    u"share/talmero/sim/stacks/demo/lldp.txt"_s,
    u"share/applications/de.kelmar.Talmero.desktop"_s,
    u"share/doc/talmero/copyright"_s,
    u"share/metainfo/de.kelmar.Talmero.metainfo.xml"_s,
    u"share/icons/hicolor/scalable/apps/de.kelmar.Talmero.svg"_s,
    u"share/icons/hicolor/16x16/apps/de.kelmar.Talmero.png"_s,
    u"share/icons/hicolor/32x32/apps/de.kelmar.Talmero.png"_s,
    u"share/icons/hicolor/48x48/apps/de.kelmar.Talmero.png"_s,
    u"share/icons/hicolor/256x256/apps/de.kelmar.Talmero.png"_s,
};

// The files of a home folder (relative path -> content), without caches other programs keep there.
QMap<QString, QByteArray> UserFiles(const QString &Home)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(Home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(Home).relativeFilePath(path);
        if (relative.startsWith(u".cache/"_s))
            continue;
        QFile f(path);
        files.insert(relative, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Files of the source tree that an installation must not carry.
const QStringList ForeignNames = {u"test_sim.py"_s, u"__pycache__"_s, u"tst_"_s, u"README.md"_s, u"INTERFACE.md"_s};

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    TTempFolder FTemp;
    QString FPrefix;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.IsValid());
        FPrefix = FTemp.FilePath(u"usr"_s);
        const TRun r = Run(QStringLiteral(TALMERO_CMAKE), {u"--install"_s, BuildDir, u"--prefix"_s, FPrefix});
        QVERIFY2(r.Finished && r.ExitCode == 0, qPrintable(Describe(r)));
    }

    void installsProgramDataAndDesktopFiles()
    {
        for (const QString &file : InstalledFiles)
            QVERIFY2(QFileInfo(FPrefix + u'/' + file).isFile(), qPrintable(file));
        QVERIFY(QFileInfo(FPrefix + u"/bin/talmero"_s).isExecutable());
        QDirIterator it(FPrefix, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            for (const QString &foreign : ForeignNames)
                QVERIFY2(!QFileInfo(name).fileName().startsWith(foreign), qPrintable(name));
        }
        // The PNGs are real pictures of their size.
        for (int size : {16, 48, 256}) {
            const QImage icon(FPrefix + u"/share/icons/hicolor/%1x%1/apps/de.kelmar.Talmero.png"_s.arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }

    void versionOption()
    {
        const TRun r = Run(FPrefix + u"/bin/talmero"_s, {u"--version"_s});
        QVERIFY2(r.Finished && r.ExitCode == 0, qPrintable(Describe(r)));
        QCOMPARE(r.Out.trimmed(), u"TALMERO "_s + QStringLiteral(TALMERO_VERSION));
    }

    // The installed program checks itself whatever the user has: in an empty home and in one
    // with a site of the user's own it checks its parts, finds its demo stack in the installed
    // data folder, reads it through the window on a site folder of its own and ends with 0.
    // The user's files are left exactly as they were, and nothing of it keeps running.
    void installedProgramReadsDemoStack_data()
    {
        QTest::addColumn<bool>("ownSite");
        QTest::newRow("empty home") << false;
        QTest::newRow("a site of the user's own") << true;
    }
    void installedProgramReadsDemoStack()
    {
        QFETCH(bool, ownSite);
        const QString home = FTemp.FilePath(ownSite ? u"home-own"_s : u"home"_s);
        QVERIFY(QDir().mkpath(home));
        if (ownSite) {
            const QString config = home + u"/.config/KelmarConfig"_s;
            QVERIFY(QDir().mkpath(config));
            QFile settings(config + u"/settings.ini"_s);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[sites]\ndir=" + home.toUtf8() + "/Standorte\n");
            settings.close();
            Kelmar::TSite site;
            site.Name = u"Mein Standort"_s;
            site.AddStack(u"Kern"_s)->Host = u"10.1.1.1"_s;
            QVERIFY(QDir().mkpath(home + u"/Standorte"_s));
            site.SaveToFile(home + u"/Standorte/Mein Standort.kmsite"_s);
        }
        const QMap<QString, QByteArray> before = UserFiles(home);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"TALMERO_SIM_DIR"_s, u"TALMERO_NO_DEMO"_s, u"XDG_CONFIG_HOME"_s,
                                    u"XDG_DATA_HOME"_s, u"TALMERO_CONFIG_DIR"_s, u"APPDATA"_s})
            env.remove(name);
        env.insert(u"HOME"_s, home);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        const TRun r = Run(FPrefix + u"/bin/talmero"_s, {u"--self-test"_s}, env, 180000);
        QVERIFY2(r.Finished && r.ExitCode == 0, qPrintable(Describe(r)));

        static const QRegularExpression line(
            u"^Selbsttest bestanden: (\\d+) Ports, (\\d+) VLANs vom Demo-Stack gelesen \\(Simulator: (.*)\\)\\.$"_s,
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(r.Out);
        QVERIFY2(m.hasMatch(), qPrintable(Describe(r)));
        QCOMPARE(m.captured(3), QDir::cleanPath(FPrefix + u"/share/talmero/sim"_s));
        for (const QString &check : {u"OK: Programm "_s, u"OK: Simulator "_s, u"OK: SSH-Programm (plink) "_s,
                                     u"OK: Deutsche Qt-Texte geladen"_s, u"OK: Standort-Ordner "_s})
            QVERIFY2(r.Out.contains(u'\n' + check) || r.Out.startsWith(check), qPrintable(check + u'\n' + Describe(r)));
        QVERIFY2(!r.Out.contains(u"FEHLER"_s), qPrintable(Describe(r)));

        // What the window read is the demo stack's configuration.
        const auto expected = Kelmar::ParseRunningConfig(
            Kelmar::ReadTextFile(FPrefix + u"/share/talmero/sim/stacks/demo/running-config.txt"_s));
        QCOMPARE(m.captured(2).toInt(), int(expected->Vlans.size()));
        QVERIFY(m.captured(1).toInt() >= int(expected->KnownPorts.Count()));

        // The user's settings and sites are as they were: no demo site, no demo password.
        QCOMPARE(UserFiles(home), before);
        QCOMPARE(ProcessesUsing(FPrefix), QStringList());
    }

    // Without a display, or with one that does not answer, the program says so in German and
    // ends with 2, instead of the toolkit's English message and an abort. Help needs none.
    void withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("self-test") << QStringList{u"--self-test"_s} << QString() << 2
                                   << u"Der Selbsttest braucht eine grafische Anzeige"_s;
        QTest::newRow("program") << QStringList() << QString() << 2 << u"TALMERO braucht eine grafische Anzeige"_s;
        QTest::newRow("display that does not answer")
            << QStringList() << u":947"_s << 2 << u"TALMERO erreicht die grafische Anzeige nicht (DISPLAY=:947)"_s;
        QTest::newRow("help") << QStringList{u"--help"_s} << QString() << 0 << QString();
        QTest::newRow("help, display that does not answer") << QStringList{u"-h"_s} << u":947"_s << 0 << QString();
    }
    void withoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            env.remove(name);
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_s, display);
        env.insert(u"HOME"_s, FTemp.FilePath(u"home-nodisplay"_s));
        const TRun r = Run(FPrefix + u"/bin/talmero"_s, args, env, 60000);
        QVERIFY2(r.Finished && r.ExitCode == exitCode, qPrintable(Describe(r)));
        if (exitCode != 0) {
            QVERIFY2(r.Err.startsWith(message), qPrintable(Describe(r)));
            QVERIFY2(r.Err.contains(u"DISPLAY"_s), qPrintable(Describe(r)));
        } else {
            QVERIFY2(r.Out.contains(u"--self-test"_s) && r.Out.contains(u"Startet den Demo-Stack"_s),
                     qPrintable(Describe(r)));
        }
    }

    void desktopFilesValidate_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry") << u"desktop-file-validate"_s
                                       << QStringList{u"share/applications/de.kelmar.Talmero.desktop"_s};
        QTest::newRow("AppStream") << u"appstreamcli"_s
                                   << QStringList{u"validate"_s, u"--no-net"_s,
                                                  u"share/metainfo/de.kelmar.Talmero.metainfo.xml"_s};
    }

    void desktopFilesValidate()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        const QString program = QStandardPaths::findExecutable(tool);
        QVERIFY2(!program.isEmpty(), qPrintable(tool + u" fehlt (scripts/setup installiert es)"_s));
        for (QString &a : args) {
            if (a.startsWith(u"share/"_s))
                a = FPrefix + u'/' + a;
        }
        const TRun r = Run(program, args);
        QVERIFY2(r.Finished && r.ExitCode == 0, qPrintable(Describe(r)));
        QVERIFY2(!r.Out.contains(u"error"_s, Qt::CaseInsensitive), qPrintable(r.Out));
    }

    void debianPackage()
    {
        const QString out = FTemp.FilePath(u"package"_s);
        const TRun made = Run(QStringLiteral(TALMERO_CPACK),
                              {u"-G"_s, u"DEB"_s, u"--config"_s, BuildDir + u"/CPackConfig.cmake"_s, u"-B"_s, out});
        QVERIFY2(made.Finished && made.ExitCode == 0, qPrintable(Describe(made)));
        const QStringList debs = QDir(out).entryList({u"talmero_*.deb"_s}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out + u'/' + debs.first();

        const TRun info = Run(u"dpkg-deb"_s, {u"--info"_s, deb});
        QVERIFY2(info.Finished && info.ExitCode == 0, qPrintable(Describe(info)));
        const auto field = [&info](const QString &Name) {
            const QRegularExpression re(u"^ "_s + Name + u": (.*)$"_s, QRegularExpression::MultilineOption);
            return re.match(info.Out).captured(1).trimmed();
        };
        QCOMPARE(field(u"Package"_s), u"talmero"_s);
        QCOMPARE(field(u"Version"_s), QStringLiteral(TALMERO_VERSION));
        QCOMPARE(field(u"Section"_s), u"net"_s);
        const auto names = [](const QString &List) {
            QStringList result;
            for (const QString &part : List.split(u',', Qt::SkipEmptyParts))
                result << part.trimmed().section(u' ', 0, 0);
            return result;
        };
        const QStringList depends = names(field(u"Depends"_s));
        // Qt's German texts are a dependency: without them standard buttons are English.
        for (const QString &p : {u"libqt6widgets6"_s, u"libqt6gui6"_s, u"libqt6core6"_s, u"libsodium23"_s,
                                 u"putty-tools"_s, u"qt6-qpa-plugins"_s, u"qt6-translations-l10n"_s})
            QVERIFY2(depends.contains(p), qPrintable(p + u" fehlt in Depends: "_s + depends.join(u", "_s)));
        QVERIFY2(!depends.contains(u"python3-asyncssh"_s), qPrintable(depends.join(u", "_s)));
        const QStringList recommends = names(field(u"Recommends"_s));
        for (const QString &p : {u"python3-asyncssh"_s})
            QVERIFY2(recommends.contains(p), qPrintable(p + u" fehlt in Recommends: "_s + recommends.join(u", "_s)));

        const TRun contents = Run(u"dpkg-deb"_s, {u"--contents"_s, deb});
        QVERIFY2(contents.Finished && contents.ExitCode == 0, qPrintable(Describe(contents)));
        QStringList paths;
        for (const QString &row : contents.Out.split(u'\n', Qt::SkipEmptyParts))
            paths << row.section(u' ', -1); // the path is the last field of each row
        for (const QString &file : InstalledFiles)
            QVERIFY2(paths.contains(u"./usr/"_s + file), qPrintable(file));
        for (const QString &path : paths) {
            for (const QString &foreign : ForeignNames)
                QVERIFY2(!QFileInfo(path).fileName().startsWith(foreign), qPrintable(path));
        }
    }
};

TALMERO_TEST(TestInstall)
#include "tst_install.moc"
