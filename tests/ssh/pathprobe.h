// Runs the path probe (pathprobe/pathprobe.cpp) from a temporary folder: what the program
// would take for its plink and its backup folder if it stood there.
#pragma once

#include "simswitch.h"

#include <QFile>
#include <QMap>
#include <QProcess>

namespace KelmarTest {

// Copies the probe into Folder, runs it with Env and returns its "name=value" lines;
// *Error filled and an empty map when it cannot run.
inline QMap<QString, QString> RunPathProbe(const TTempFolder &Folder, const QProcessEnvironment &Env, QString *Error)
{
    using namespace Qt::StringLiterals;
#ifdef Q_OS_WIN
    const QString program = Folder.FilePath(u"pathprobe.exe"_s);
#else
    const QString program = Folder.FilePath(u"pathprobe"_s);
#endif
    if (!QFile::exists(program)
        && (!QFile::copy(QStringLiteral(TALMERO_PATH_PROBE), program)
            || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        *Error = u"cannot copy the probe to "_s + program;
        return {};
    }
    QProcess probe;
    probe.setProcessEnvironment(Env);
    probe.start(program, {});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        *Error = u"the probe failed: "_s + probe.errorString() + QString::fromLocal8Bit(probe.readAllStandardError());
        return {};
    }
    QMap<QString, QString> values;
    // The probe's output is text: CR LF line ends on Windows.
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput()).remove(u'\r');
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

} // namespace KelmarTest
