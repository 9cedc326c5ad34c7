// Small helpers the window's concern files share: a flag set for one scope, the
// platform's comparison of file names, and the text of any caught exception.
#pragma once

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <exception>

namespace Kelmar {

// Sets a flag for the life of the object and restores its old value afterwards.
class TFlagGuard {
public:
    explicit TFlagGuard(bool &Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = FOld; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &FFlag;
    bool FOld;
};

// Absolute, with "." and ".." resolved and no trailing delimiter.
inline QString CleanPath(const QString &Path)
{
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

// Whether two paths name the same file or folder: on Windows without regard to case.
inline bool SameFile(const QString &A, const QString &B)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
#ifdef Q_OS_WIN
    return CleanPath(A).compare(CleanPath(B), Qt::CaseInsensitive) == 0;
#else
    return CleanPath(A) == CleanPath(B);
#endif
}

inline QString ErrorText(const std::exception &e)
{
    if (const auto *k = dynamic_cast<const EKelmarError *>(&e))
        return k->Message();
    return QString::fromUtf8(e.what());
}

} // namespace Kelmar
