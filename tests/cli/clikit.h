// What the command line tests share: a site folder and settings in a temporary folder, the
// program run over them as a process (to its end, or started and finished later), and the
// simulated stack's options.
#pragma once

#include "plan/stackroundtrip.h"
#include "settings/appsettings.h"
#include "sites/sitefile.h"
#include "simsite.h"
#include "simssh.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace CliKit {

inline const QString ConfigFile = QStringLiteral(TALMERO_SOURCE_DIR "/tests/e2e/data/apply-config.txt");

struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
    bool PasswordOnCommandLine = false; // seen in any process's /proc/<pid>/cmdline while it ran
    bool SawPlink = false;              // the scan saw plink run (it looked while it mattered)
    QJsonObject Json() const { return QJsonDocument::fromJson(Out.toUtf8()).object(); }
};

// Looks at every process's command line but those of Skip (the sims, started with the
// password): notes one that holds Secret, and whether plink runs.
inline void ScanCommandLines(const QByteArray &Secret, const QSet<qint64> &Skip, TRun &Run)
{
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.toLongLong() <= 0 || Skip.contains(pid.toLongLong()))
            continue;
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        Run.PasswordOnCommandLine = Run.PasswordOnCommandLine || line.contains(Secret);
        Run.SawPlink = Run.SawPlink || line.startsWith(QFile::encodeName(DefaultPlinkPath()));
    }
}

// A site folder and settings in a temporary folder, and the program run over them.
class TCliKit {
public:
    TCliKit()
    {
        Sites = Folder.FilePath(u"Standorte"_s);
        QDir().mkpath(Sites);
        Settings = std::make_unique<TSettingsFile>(Folder.FilePath(u"settings.ini"_s), DefaultPlinkPath(), Sites);
        Settings->Load(skDark, 1, 1);
        Settings->Settings().SitesDir = Sites;
        Settings->Save({});
    }

    // Saves the site into the site folder.
    void SaveSite(TSite &Site)
    {
        SiteFile = SiteFileName(Sites, Site.Name, SiteFile);
        Site.SaveToFile(SiteFile);
    }
    // Site "Labor" with the one stack "Core" on the sim, saved into the site folder; the
    // stack's id is returned.
    QString SaveLaborOn(const TSimSwitch &Sim)
    {
        TSite site;
        site.Name = u"Labor"_s;
        TSiteStack *core = site.AddStack(u"Core"_s);
        PointAt(*core, Sim);
        SaveSite(site);
        return core->Id;
    }
    std::unique_ptr<TSite> LoadSite() const { return TSite::LoadFromFile(SiteFile); }

    // Stores the stack's login password in the settings file as the window does.
    // Stores the stack's login password in the settings file as the window does: bound to
    // what the stack of the saved site file names now.
    void StorePassword(const QString &StackId, const QString &Password)
    {
        Settings->SetPassword(StackId, Password);
        const std::unique_ptr<TSite> site = LoadSite();
        TStackRoundTrip(*site, *Settings).BindEntered(StackId, nullptr);
        QVERIFY(Settings->Save({}));
    }

    TRun Run(const QStringList &Args, const QByteArray &Stdin = {}, const QByteArray &Secret = {})
    {
        const std::unique_ptr<QProcess> p = Start(Args, Stdin);
        TRun scan;
        if (p->state() == QProcess::NotRunning && p->error() == QProcess::FailedToStart)
            return scan;
        QElapsedTimer t;
        t.start();
        while (!p->waitForFinished(20) && t.elapsed() < 180000) {
            if (!Secret.isEmpty())
                ScanCommandLines(Secret, Peers, scan);
        }
        TRun r = Finish(*p, 0);
        r.PasswordOnCommandLine = scan.PasswordOnCommandLine;
        r.SawPlink = scan.SawPlink;
        return r;
    }

    // Starts the program with Args and Stdin and returns while it runs; Finish waits for it.
    std::unique_ptr<QProcess> Start(const QStringList &Args, const QByteArray &Stdin = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Environment());
        p->start(QStringLiteral(TALMERO_CLI_PROGRAM), Args);
        if (p->waitForStarted()) {
            p->write(Stdin);
            p->closeWriteChannel();
        }
        return p;
    }
    static TRun Finish(QProcess &P, int TimeoutMs = 180000)
    {
        TRun r;
        if (P.state() != QProcess::NotRunning && !P.waitForFinished(TimeoutMs)) {
            P.kill();
            P.waitForFinished();
            return r;
        }
        r.Exit = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
        r.Out = QString::fromUtf8(P.readAllStandardOutput());
        r.Err = QString::fromUtf8(P.readAllStandardError());
        return r;
    }

    // A file of the temporary folder that holds Secret (none: empty).
    QString FileHolding(const QByteArray &Secret) const
    {
        const QMap<QString, QByteArray> files = Files();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.value().contains(Secret))
                return it.key();
        return QString();
    }

    // The program's environment: settings and backups in the temporary folder.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TALMERO_CONFIG_DIR"_s, Folder.Path());
        env.insert(u"TALMERO_BACKUP_DIR"_s, Folder.FilePath(u"backups"_s));
        return env;
    }

    // Every file of the temporary folder (besides the settings file) with its bytes.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(Folder.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                files.insert(f.fileName(), f.readAll());
        }
        return files;
    }

    TTempFolder Folder;
    QSet<qint64> Peers; // the sims: their command lines hold the password by design
    QString Sites;
    QString SiteFile;
    std::unique_ptr<TSettingsFile> Settings;
};

inline TSimOptions SimOptions(const QString &Password)
{
    TSimOptions o;
    o.ConfigFile = ConfigFile;
    o.Password = Password;
    return o;
}

inline QString ReadText(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace CliKit


using namespace CliKit;
