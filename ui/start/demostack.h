// The embedded demo: when no switch is configured yet, the program starts the simulated
// FastIron stack (sim/, stack sim/stacks/demo) on 127.0.0.1 and keeps a demo site in the site
// folder whose stack points at it, host key confirmed, so that "Vom Switch lesen" works at once.
// The login password is random for each run; it reaches the simulator through a private file
// that is removed as soon as the simulator is listening, and the window only in memory.
#pragma once

#include "ssh/simstack.h"

#include <QString>
#include <memory>

namespace Kelmar {

class TFormMain;
class TSite;

class TDemoStack {
public:
    TDemoStack() = default;
    ~TDemoStack();
    TDemoStack(const TDemoStack &) = delete;
    TDemoStack &operator=(const TDemoStack &) = delete;

    // Text in the demo site's notes; the demo site is recognised by it.
    static const QString SiteMarker;

    // The folder holding fastiron_sim.py: $TALMERO_SIM_DIR, else "sim" beside the program, in
    // the installed data folder, or two or one levels above it (the build folders of the source
    // tree); empty when none.
    static QString FindSimDir(const QString &AppDir);
    static bool IsDemoSite(const TSite &Site);
    // True when the site folder holds no site but demo sites and the settings name no old
    // single switch: nothing of the user's own is configured.
    static bool Wanted(const QString &SettingsFile, const QString &SitesDir);

    // Starts the simulator with the demo stack and waits for its ready line.
    bool Start(const QString &SimDir, QString *Error);
    // Writes the demo site (or updates the one found) so that its stack points at the
    // running simulator. Returns false with *Error filled when the file cannot be written.
    bool PrepareSite(const QString &SitesDir, QString *Error);
    // Hands the password to the window and logs where the demo stack runs.
    void HandOver(TFormMain &Window) const;

    // Everything in one go, as the program uses it; logs nothing when the demo is not wanted.
    // Returns true when the demo runs.
    bool StartIfWanted(const QString &AppDir, const QString &SettingsFile, const QString &SitesDir,
                       QString *Error);
    // The same whatever the site folder holds (the installation check, on a folder of its
    // own); *Error says why not when it returns false.
    bool StartAlways(const QString &AppDir, const QString &SitesDir, QString *Error);

    bool IsRunning() const { return FSim && FSim->IsRunning(); }
    int Port() const { return FPort; }
    QString Fingerprint() const { return FFingerprint; }
    QString StackId() const { return FStackId; }
    QString SiteFile() const { return FSiteFile; }
    QString Password() const { return FPassword; }
    // The simulator's folder, once started by StartIfWanted.
    QString SimDir() const { return FSimDir; }

private:
    bool StartIn(const QString &SitesDir, const QString &SimDir, QString *Error);

    std::unique_ptr<TSimStack> FSim;
    int FPort = 0;
    QString FFingerprint;
    QString FPassword;
    QString FStackId;
    QString FSiteFile;
    QString FSimDir;
};

} // namespace Kelmar
