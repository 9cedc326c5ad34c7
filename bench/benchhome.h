// The surroundings of a benchmark that opens the window: offscreen, no demo stack, and every
// standard location inside a temporary folder, so a run never touches the user's home folder.
// Create it before the QApplication.
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

namespace KelmarBench {

class TBenchHome {
public:
    TBenchHome()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("TALMERO_NO_DEMO", "1");
        QStandardPaths::setTestModeEnabled(true);
        if (!FHome.isValid())
            return;
        const QDir home(FHome.path());
        qputenv("HOME", FHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    }
    bool IsValid() const { return FHome.isValid(); }

private:
    QTemporaryDir FHome;
};

} // namespace KelmarBench
