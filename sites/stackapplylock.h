// One apply per stack at a time, across processes, users and machines that share the site
// folder: a lock file beside the site file per stack, holding who took it, on which machine
// and since when. It is QLockFile's lock, as the save lock of the site file is (sitemerge.cpp):
// a lock whose holder on the same machine is gone is taken over at once; one of another
// machine once it has not been renewed for StackApplyLockStaleMs. The holder renews it every
// StackApplyLockRenewMs while it holds it, so a long apply is never taken over. Reading a
// stack never asks for it.
#pragma once

#include "core/errors.h"
#include "sites/datetime.h"

#include <QString>

#include <memory>

class QLockFile;

namespace Kelmar {

// A lock of another machine that has not been renewed for this long counts as left behind.
constexpr int StackApplyLockStaleMs = 5 * 60 * 1000;
// How often a holder renews its lock.
constexpr int StackApplyLockRenewMs = 30 * 1000;

// Who holds a stack's apply lock.
struct TStackLockHolder {
    QString User;
    QString Machine;
    TDateTime Since = 0;
};

// The stack is being changed by someone else: the refusal names the holder.
class EStackBusy : public EKelmarError {
public:
    EStackBusy(const QString &StackName, TStackLockHolder Holder);
    TStackLockHolder Holder;
};

// 'Stack "<name>" wird gerade von <user> auf <machine> geändert (seit <time>).'
QString StackBusyMessage(const QString &StackName, const TStackLockHolder &Holder);

// The lock file of the stack: "<site file>.<stack id>.apply.lock" (the id made a safe name).
QString StackApplyLockFileName(const QString &SiteFile, const QString &StackId);

class TStackApplyLock {
public:
    // Takes the lock of the stack at once or raises EStackBusy (EFileError when the lock file
    // cannot be made). Held, and renewed every RenewMs, until the object goes.
    static std::unique_ptr<TStackApplyLock> Take(const QString &SiteFile, const QString &StackId,
                                                 const QString &StackName, int RenewMs = StackApplyLockRenewMs);
    ~TStackApplyLock();
    TStackApplyLock(const TStackApplyLock &) = delete;
    TStackApplyLock &operator=(const TStackApplyLock &) = delete;

    // The holder of the stack's lock as its file says; empty when it is not held.
    static TStackLockHolder HolderOf(const QString &SiteFile, const QString &StackId);

private:
    struct TRenewer;
    TStackApplyLock() = default;
    std::unique_ptr<QLockFile> FLock;
    QString FHolderFile;
    std::unique_ptr<TRenewer> FRenewer;
};

} // namespace Kelmar
