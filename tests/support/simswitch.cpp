// The simulated stack launcher and the temporary folder helper.
#include "simswitch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace KelmarTest {

namespace {
const QString PythonPath = u"/usr/bin/python3"_s;
} // namespace

TTempFolder::TTempFolder() : FDir(QDir::tempPath() + u"/kelmar-test-XXXXXX"_s) {}

QString TTempFolder::WriteFile(const QString &Name, const QString &Text) const
{
    const QString path = FilePath(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(Text.toUtf8());
    return file.error() == QFileDevice::NoError ? path : QString();
}

TSimSwitch::TSimSwitch(TSimOptions Options) : FOptions(std::move(Options)) {}

TSimSwitch::~TSimSwitch() { Stop(); }

QString TSimSwitch::ScriptPath()
{
    return QDir(QStringLiteral(TALMERO_SOURCE_DIR)).filePath(u"sim/fastiron_sim.py"_s);
}

QStringList TSimSwitch::BuildArguments() const
{
    QStringList args{ScriptPath(), u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s};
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
    addValue(u"--password"_s, FOptions.Password);
    addValue(u"--enable-password"_s, FOptions.EnablePassword);
    addValue(u"--hostname"_s, FOptions.Hostname);
    addFlag(u"--start-privileged"_s, FOptions.StartPrivileged);
    addFlag(u"--inband-login"_s, FOptions.InbandLogin);
    addFlag(u"--fail-password"_s, FOptions.FailPassword);
    addNumber(u"--page-lines"_s, FOptions.PageLines);
    addNumber(u"--error-on-line"_s, FOptions.ErrorOnLine);
    addNumber(u"--drop-after-lines"_s, FOptions.DropAfterLines);
    addNumber(u"--slow-ms"_s, FOptions.SlowMs);
    addNumber(u"--ignore-line"_s, FOptions.IgnoreLine);
    addNumber(u"--stacks"_s, FOptions.Stacks);
    args << FOptions.ExtraArguments;
    return args;
}

bool TSimSwitch::Start(QString *Error, int TimeoutMs)
{
    const auto fail = [Error](const QString &why) {
        if (Error)
            *Error = why;
        return false;
    };
    if (IsRunning())
        return fail(u"already running"_s);
    if (!FTemp.IsValid())
        return fail(u"no temporary folder"_s);
    if (FOptions.ConfigFile.isEmpty()) {
        FOptions.ConfigFile = FTemp.WriteFile(u"running-config.txt"_s, FOptions.ConfigText);
        if (FOptions.ConfigFile.isEmpty())
            return fail(u"cannot write the configuration file"_s);
    }
    // Standard error goes to a file: nothing reads it while a test blocks, and a full
    // pipe would freeze the sim.
    FProcess.setStandardErrorFile(FTemp.FilePath(u"sim-stderr.txt"_s));
    FProcess.setProgram(PythonPath);
    // -B: no compiled modules written into the source tree.
    FProcess.setArguments(QStringList{u"-B"_s} + BuildArguments());
    FPendingOut.clear();
    FProcess.start();
    if (!FProcess.waitForStarted(TimeoutMs))
        return fail(u"cannot start %1: %2"_s.arg(PythonPath, FProcess.errorString()));

    const QDeadlineTimer deadline(TimeoutMs);
    while (!FPendingOut.contains('\n')) {
        if (FProcess.state() != QProcess::Running || deadline.hasExpired()) {
            FPendingOut += FProcess.readAllStandardOutput();
            if (FPendingOut.contains('\n'))
                break;
            Stop();
            return fail(u"no ready line; stderr: %1"_s.arg(ErrorOutput()));
        }
        FProcess.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
        FPendingOut += FProcess.readAllStandardOutput();
    }
    const qsizetype lf = FPendingOut.indexOf('\n');
    const QString ready = QString::fromUtf8(FPendingOut.left(lf)).trimmed();
    FPendingOut.remove(0, lf + 1);
    // LISTENING <port> <keytype> <bits> SHA256:...
    const QStringList parts = ready.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 5 || parts[0] != u"LISTENING"_s || !parts[4].startsWith(u"SHA256:"_s)) {
        Stop();
        return fail(u"unexpected ready line: %1"_s.arg(ready));
    }
    FPort = parts[1].toInt();
    FPorts = {FPort};
    // Several stacks: "... PORTS <port of stack 1> <port of stack 2> ..."
    if (parts.size() > 6 && parts[5] == u"PORTS"_s) {
        FPorts.clear();
        for (qsizetype i = 6; i < parts.size(); ++i)
            FPorts << parts[i].toInt();
    }
    FKeyType = parts[2];
    FKeyBits = parts[3].toInt();
    FFingerprint = parts[4];
    FStartOptions = FOptions;
    FStartFingerprint = FFingerprint;
    FStartKeyType = FKeyType;
    FStartKeyBits = FKeyBits;
    return true;
}

bool TSimSwitch::IsRunning() const { return FProcess.state() != QProcess::NotRunning; }

void TSimSwitch::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.write("quit\n");
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TSimSwitch::ErrorOutput() const
{
    QFile file(FTemp.FilePath(u"sim-stderr.txt"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList TSimSwitch::Command(const QString &Line, bool *Ok, QString *Error, int TimeoutMs)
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

namespace {
// A control line for one stack of several ("stack N ..."), or for the first.
QString ForStack(int Stack, const QString &Line)
{
    return Stack > 0 ? u"stack %1 %2"_s.arg(Stack).arg(Line) : Line;
}
} // namespace

QString TSimSwitch::DumpConfig(int Stack)
{
    const QStringList lines = Command(ForStack(Stack, u"dump-config"_s));
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

QStringList TSimSwitch::DumpLog(int Stack)
{
    QStringList lines = Command(ForStack(Stack, u"dump-log"_s));
    for (QString &l : lines)
        if (l.startsWith(u"> "_s))
            l.remove(0, 2);
    return lines;
}

bool TSimSwitch::ClearLog()
{
    bool ok = false;
    Command(u"clear-log"_s, &ok);
    return ok;
}

bool TSimSwitch::ConfigLine(const QString &Line)
{
    bool ok = false;
    Command(u"config-line "_s + Line, &ok);
    return ok;
}

bool TSimSwitch::SetFault(const QString &Fault, const QString &Value, int Stack)
{
    bool ok = false;
    Command(ForStack(Stack, u"set %1 %2"_s.arg(Fault, Value)), &ok);
    return ok;
}

bool TSimSwitch::SetOption(const QString &Name, const QString &Value)
{
    bool ok = false;
    Command(u"set %1 %2"_s.arg(Name, Value), &ok);
    if (!ok)
        return false;
    if (Name == u"start-privileged"_s)
        FOptions.StartPrivileged = Value.toInt() != 0;
    else if (Name == u"inband-login"_s)
        FOptions.InbandLogin = Value.toInt() != 0;
    else if (Name == u"enable-password"_s)
        FOptions.EnablePassword = Value;
    return true;
}

bool TSimSwitch::Reset()
{
    bool ok = false;
    Command(u"reset"_s, &ok);
    if (ok) {
        FOptions = FStartOptions;
        FFingerprint = FStartFingerprint;
        FKeyType = FStartKeyType;
        FKeyBits = FStartKeyBits;
    }
    return ok;
}

QString TSimSwitch::RotateHostKey()
{
    bool ok = false;
    const QStringList lines = Command(u"rotate-host-key"_s, &ok);
    for (const QString &l : lines) {
        if (!l.startsWith(u"KEY "_s))
            continue;
        const QStringList parts = l.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 4 && parts[3].startsWith(u"SHA256:"_s)) {
            FKeyType = parts[1];
            FKeyBits = parts[2].toInt();
            FFingerprint = parts[3];
            return FFingerprint;
        }
    }
    return {};
}

int TSimSwitch::Writes()
{
    return Writes(0);
}

int TSimSwitch::Writes(int Stack)
{
    bool ok = false;
    const QStringList lines = Command(ForStack(Stack, u"writes"_s), &ok);
    return ok && !lines.isEmpty() ? lines.last().trimmed().toInt() : -1;
}

} // namespace KelmarTest
