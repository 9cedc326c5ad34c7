// The simulated stack as a child process.
#include "ssh/simstack.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString ErrorFileName = u"sim-stderr.txt"_s;

// Writes a file only this user can read (the folder is this user's alone as well).
bool WritePrivate(const QString &FileName, const QByteArray &Data)
{
    QFile file(FileName);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && file.write(Data) == Data.size() && file.flush();
}

} // namespace

TSimStack::TSimStack(TSimOptions Options)
    : FOptions(std::move(Options)), FTemp(QDir::tempPath() + u"/talmero-sim-XXXXXX"_s)
{
}

TSimStack::~TSimStack() { Stop(); }

QString TSimStack::PythonPath() { return u"/usr/bin/python3"_s; }

QStringList TSimStack::Arguments(const QString &PasswordFile) const
{
    // -B: no compiled modules written beside the script.
    QStringList args{u"-B"_s, FOptions.ScriptPath, u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s};
    const auto addValue = [&args](const QString &option, const QString &value) {
        if (!value.isEmpty())
            args << option << value;
    };
    const auto addNumber = [&args](const QString &option, int value) {
        if (value > 0)
            args << option << QString::number(value);
    };
    const auto addFlag = [&args](const QString &option, bool on) {
        if (on)
            args << option;
    };
    addValue(u"--config"_s, FOptions.ConfigFile);
    addValue(u"--status"_s, FOptions.StatusFile);
    addValue(u"--mac"_s, FOptions.MacFile);
    addValue(u"--arp"_s, FOptions.ArpFile);
    addValue(u"--lldp"_s, FOptions.LldpFile);
    addValue(u"--host-key"_s, FOptions.HostKeyFile);
    addValue(u"--user"_s, FOptions.User);
    addValue(u"--password-file"_s, PasswordFile);
    addValue(u"--enable-password"_s, FOptions.EnablePassword);
    addValue(u"--hostname"_s, FOptions.Hostname);
    addFlag(u"--start-privileged"_s, FOptions.StartPrivileged);
    addFlag(u"--inband-login"_s, FOptions.InbandLogin);
    addNumber(u"--page-lines"_s, FOptions.PageLines);
    addNumber(u"--stacks"_s, FOptions.Stacks);
    return args + FOptions.ExtraArguments;
}

bool TSimStack::Start(QString *Error, int TimeoutMs)
{
    const auto fail = [this, Error](const QString &Why) {
        Stop();
        if (Error) {
            const QString details = ErrorOutput().trimmed();
            *Error = details.isEmpty() ? Why : Why + u' ' + details;
        }
        return false;
    };
    if (IsRunning()) {
        if (Error)
            *Error = u"Der simulierte Stack läuft schon."_s;
        return false;
    }
    if (!FTemp.isValid())
        return fail(u"Kein temporärer Ordner: "_s + FTemp.errorString());
    if (FOptions.ConfigFile.isEmpty()) {
        const QString file = FTemp.filePath(u"running-config.txt"_s);
        if (!WritePrivate(file, FOptions.ConfigText.toUtf8()))
            return fail(u"Die Konfiguration für den simulierten Stack kann nicht geschrieben werden."_s);
        FOptions.ConfigFile = file;
    }
    const QString pwFile = FTemp.filePath(u"pw"_s);
    QFile::remove(pwFile);
    if (!WritePrivate(pwFile, FOptions.Password.toUtf8()))
        return fail(u"Das Passwort für den simulierten Stack kann nicht übergeben werden."_s);
    const struct TRemove {
        QString File;
        ~TRemove() { QFile::remove(File); }
    } removePassword{pwFile}; // read by the simulator before it listens

    // Standard error goes to a file: nothing reads it while the caller blocks, and a full
    // pipe would freeze the simulator.
    FProcess.setStandardErrorFile(FTemp.filePath(ErrorFileName));
    FProcess.setProgram(PythonPath());
    FProcess.setArguments(Arguments(pwFile));
    FPendingOut.clear();
    FProcess.start();
    if (!FProcess.waitForStarted(TimeoutMs))
        return fail(PythonPath() + u": "_s + FProcess.errorString());

    const QDeadlineTimer deadline(TimeoutMs);
    while (!FPendingOut.contains('\n')) {
        if (FProcess.state() != QProcess::Running || deadline.hasExpired()) {
            FPendingOut += FProcess.readAllStandardOutput();
            if (FPendingOut.contains('\n'))
                break;
            return fail(u"Der simulierte Stack meldet sich nicht."_s);
        }
        FProcess.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        FPendingOut += FProcess.readAllStandardOutput();
    }
    const qsizetype lf = FPendingOut.indexOf('\n');
    const QString ready = QString::fromUtf8(FPendingOut.left(lf)).trimmed();
    FPendingOut.remove(0, lf + 1);
    // LISTENING <port> <keytype> <bits> SHA256:... [PORTS <port of stack 1> <port of stack 2> ...]
    const QStringList parts = ready.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 5 || parts[0] != u"LISTENING"_s || !parts[4].startsWith(u"SHA256:"_s))
        return fail(u"Unerwartete Meldung des simulierten Stacks: "_s + ready);
    FPort = parts[1].toInt();
    FPorts = {FPort};
    if (parts.size() > 6 && parts[5] == u"PORTS"_s) {
        FPorts.clear();
        for (qsizetype i = 6; i < parts.size(); ++i)
            FPorts << parts[i].toInt();
    }
    FKeyType = parts[2];
    FKeyBits = parts[3].toInt();
    FFingerprint = parts[4];
    // Faults from the start: every stack gets them, as from its command line.
    for (const auto &[name, value] : FOptions.Faults) {
        for (int stack = 1; stack <= qMax(1, FOptions.Stacks); ++stack) {
            QString why;
            bool ok = false;
            Command(u"stack %1 set %2 %3"_s.arg(stack).arg(name, value), &ok, &why);
            if (!ok)
                return fail(u"Der simulierte Stack lehnt \"%1 %2\" ab: %3"_s.arg(name, value, why));
        }
    }
    return true;
}

bool TSimStack::IsRunning() const { return FProcess.state() != QProcess::NotRunning; }

void TSimStack::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.write("quit\n");
    FProcess.closeWriteChannel(); // the end of its input ends the simulator too
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TSimStack::ErrorOutput() const
{
    QFile file(FTemp.filePath(ErrorFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList TSimStack::Command(const QString &Line, bool *Ok, QString *Error, int TimeoutMs)
{
    const auto result = [&](bool ok, const QString &error, QStringList lines) {
        if (Ok)
            *Ok = ok;
        if (Error)
            *Error = error;
        return lines;
    };
    if (!IsRunning())
        return result(false, u"sim not running"_s, {});
    FProcess.write(Line.toUtf8() + '\n');
    FProcess.waitForBytesWritten(TimeoutMs);
    QStringList lines;
    const QDeadlineTimer deadline(TimeoutMs);
    for (;;) {
        qsizetype lf;
        while ((lf = FPendingOut.indexOf('\n')) >= 0) {
            QString line = QString::fromUtf8(FPendingOut.left(lf));
            FPendingOut.remove(0, lf + 1);
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line == u"OK"_s)
                return result(true, {}, lines);
            if (line.startsWith(u"ERR"_s))
                return result(false, line.mid(3).trimmed(), lines);
            lines << line;
        }
        if (deadline.hasExpired() || FProcess.state() != QProcess::Running)
            return result(false, u"no reply to \"%1\""_s.arg(Line), lines);
        FProcess.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        FPendingOut += FProcess.readAllStandardOutput();
    }
}

} // namespace Kelmar
