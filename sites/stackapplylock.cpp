// The per-stack apply lock beside the site file.
#include "sites/stackapplylock.h"

#include "core/atomicfile.h"
#include "core/csvtext.h"
#include "sites/workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QString HolderFileOf(const QString &LockFile)
{
    return LockFile + u".holder"_s;
}

// The holder file: user, machine and the time taken, one a line. Outside input: a line is
// kept short and without control characters.
TStackLockHolder ReadHolderFile(const QString &FileName)
{
    TStackLockHolder h;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QStringList lines = QString::fromUtf8(f.read(1024)).split(u'\n');
    const auto clean = [](QString Text) {
        for (QChar &c : Text)
            if (c.unicode() < 32)
                c = u' ';
        return Text.trimmed().left(64);
    };
    h.User = clean(lines.value(0));
    h.Machine = clean(lines.value(1));
    bool ok = false;
    const double since = lines.value(2).trimmed().toDouble(&ok);
    h.Since = ok ? since : 0;
    return h;
}

} // namespace

struct TStackApplyLock::TRenewer {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stop = false;
    std::thread Thread;

    TRenewer(const QString &FileName, int RenewMs)
    {
        Thread = std::thread([this, FileName, RenewMs] {
            std::unique_lock<std::mutex> l(Lock);
            while (!Wake.wait_for(l, std::chrono::milliseconds(RenewMs), [this] { return Stop; })) {
                // A newer modification time is the holder's sign of life for other machines.
                QFile f(FileName);
                if (f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                    f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
            }
        });
    }
    ~TRenewer()
    {
        {
            std::lock_guard<std::mutex> l(Lock);
            Stop = true;
        }
        Wake.notify_all();
        Thread.join();
    }
};

EStackBusy::EStackBusy(const QString &StackName, TStackLockHolder AHolder)
    : EKelmarError(StackBusyMessage(StackName, AHolder)), Holder(std::move(AHolder))
{
}

QString StackBusyMessage(const QString &StackName, const TStackLockHolder &Holder)
{
    return u"Stack \"%1\" wird gerade von %2 auf %3 geändert (seit %4)."_s.arg(
        StackName, Holder.User.isEmpty() ? u"?"_s : Holder.User, Holder.Machine.isEmpty() ? u"?"_s : Holder.Machine,
        Holder.Since == 0 ? u"?"_s : DateTimeToQDateTime(Holder.Since).toString(u"dd.MM.yyyy hh:mm:ss"_s));
}

QString StackApplyLockFileName(const QString &SiteFile, const QString &StackId)
{
    return SiteFile + u'.' + SafeFileName(StackId).replace(u'/', u'_').replace(u'.', u'_') + u".apply.lock"_s;
}

std::unique_ptr<TStackApplyLock> TStackApplyLock::Take(const QString &SiteFile, const QString &StackId,
                                                       const QString &StackName, int RenewMs)
{
    const QString fileName = StackApplyLockFileName(SiteFile, StackId);
    std::unique_ptr<TStackApplyLock> held(new TStackApplyLock);
    held->FLock = std::make_unique<QLockFile>(fileName);
    held->FLock->setStaleLockTime(StackApplyLockStaleMs);
    if (!held->FLock->tryLock(0)) {
        if (held->FLock->error() == QLockFile::LockFailedError)
            throw EStackBusy(StackName, HolderOf(SiteFile, StackId));
        throw EFileError(u"Die Sperrdatei \"%1\" für das Anwenden kann nicht angelegt werden."_s.arg(
            QDir::toNativeSeparators(fileName)));
    }
    held->FHolderFile = HolderFileOf(fileName);
    const QByteArray holder =
        (CurrentUserName() + u'\n' + CurrentMachineName() + u'\n' + QString::number(NowDateTime(), 'f', 8) + u'\n')
            .toUtf8();
    try {
        WriteFileAtomically(held->FHolderFile, holder);
    } catch (const EKelmarError &) {
        // The lock holds without its note; a refused colleague sees the machine of the lock.
    }
    held->FRenewer = std::make_unique<TRenewer>(fileName, RenewMs);
    return held;
}

TStackApplyLock::~TStackApplyLock()
{
    FRenewer.reset();
    if (!FHolderFile.isEmpty())
        QFile::remove(FHolderFile);
    if (FLock)
        FLock->unlock();
}

TStackLockHolder TStackApplyLock::HolderOf(const QString &SiteFile, const QString &StackId)
{
    const QString fileName = StackApplyLockFileName(SiteFile, StackId);
    const QFileInfo lockInfo(fileName);
    if (!lockInfo.exists())
        return {};
    TStackLockHolder h = ReadHolderFile(HolderFileOf(fileName));
    if (h.Machine.isEmpty() || h.Since == 0) {
        // Taken a moment ago, its note not yet written: what the lock itself says.
        QLockFile probe(fileName);
        qint64 pid = 0;
        QString host, app;
        if (probe.getLockInfo(&pid, &host, &app) && h.Machine.isEmpty())
            h.Machine = host;
        if (h.Since == 0)
            h.Since = QDateTimeToDateTime(lockInfo.lastModified());
    }
    return h;
}

} // namespace Kelmar
