// SSH key pairs for tests, made by the real tools: ssh-keygen (openssh-client) writes an
// OpenSSH key, puttygen (putty-tools) turns it into a PuTTY key. Passphrases are handed to
// puttygen in files, never on a command line.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace KelmarTest {

inline QString SshKeygenPath() { return QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")); }
inline QString TestPuttygenPath() { return QStandardPaths::findExecutable(QStringLiteral("puttygen")); }

// Runs a tool to its end; false (with its output in *Output) when it fails.
inline bool RunTool(const QString &Program, const QStringList &Arguments, QString *Output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Program, Arguments);
    const bool finished = process.waitForFinished(60000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (Output)
        *Output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An ed25519 key in OpenSSH form at Path (Path + ".pub" beside it); empty passphrase = none.
inline bool MakeOpenSshKey(const QString &Path, const QString &Passphrase = {})
{
    QFile::remove(Path);
    QFile::remove(Path + QStringLiteral(".pub"));
    return RunTool(SshKeygenPath(), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                     QStringLiteral("-N"), Passphrase, QStringLiteral("-C"),
                                     QStringLiteral("talmero-test"), QStringLiteral("-f"), Path});
}

// The OpenSSH key at Source saved as a PuTTY key at Target, protected when Passphrase is not empty.
inline bool MakePuttyKey(const QString &Source, const QString &Target, const QString &Passphrase = {})
{
    QStringList args{Source, QStringLiteral("-O"), QStringLiteral("private"), QStringLiteral("-o"), Target};
    const QString passFile = Target + QStringLiteral(".pass");
    if (!Passphrase.isEmpty()) {
        QFile f(passFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(Passphrase.toUtf8()) < 0)
            return false;
        f.close();
        args << QStringLiteral("--new-passphrase") << passFile;
    }
    const bool ok = RunTool(TestPuttygenPath(), args);
    QFile::remove(passFile);
    return ok;
}

} // namespace KelmarTest
