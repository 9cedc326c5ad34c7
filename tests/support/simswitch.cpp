// The simulated stack of the tests and the temporary folder helper.
#include "simswitch.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace KelmarTest {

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

TSimSwitch::TSimSwitch(TSimOptions Options) : Kelmar::TSimStack(std::move(Options))
{
    if (FOptions.ScriptPath.isEmpty())
        FOptions.ScriptPath = ScriptPath();
}

QString TSimSwitch::ScriptPath()
{
    return QDir(QStringLiteral(TALMERO_SOURCE_DIR)).filePath(u"sim/fastiron_sim.py"_s);
}

bool TSimSwitch::Start(QString *Error, int TimeoutMs)
{
    if (!Kelmar::TSimStack::Start(Error, TimeoutMs))
        return false;
    FStartOptions = FOptions;
    FStartFingerprint = FFingerprint;
    FStartKeyType = FKeyType;
    FStartKeyBits = FKeyBits;
    return true;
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
