// The INI's line ends as this platform writes them: CR LF on Windows, LF elsewhere. The tests
// write their expected texts with LF and pass them through PlatformLines.
#pragma once

#include <QByteArray>
#include <QString>

namespace KelmarTest {

inline QString PlatformLines(QString Text)
{
#ifdef Q_OS_WIN
    Text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
    return Text;
}

inline QByteArray PlatformLines(QByteArray Bytes)
{
#ifdef Q_OS_WIN
    Bytes.replace("\n", "\r\n");
#endif
    return Bytes;
}

} // namespace KelmarTest
