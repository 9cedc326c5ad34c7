// Bytes from plink or from files become text: UTF-8 when valid, otherwise Windows-1252.
#pragma once

#include <QByteArray>
#include <QString>

namespace Kelmar {

bool IsValidUtf8(const char *Data, qsizetype Len);
// Length of the prefix that ends on a complete UTF-8 sequence.
qsizetype CompleteUtf8Length(const char *Data, qsizetype Len);
QString BytesToText(const char *Data, qsizetype Count);
inline QString BytesToText(const QByteArray &Data) { return BytesToText(Data.constData(), Data.size()); }
QString DecodeWindows1252(const char *Data, qsizetype Count);
// The whole file through BytesToText; raises EFileError when it cannot be read.
QString ReadTextFile(const QString &FileName);

} // namespace Kelmar
