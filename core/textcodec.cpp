// Bytes from plink or from files become text: UTF-8 when valid, otherwise Windows-1252.
#include "core/textcodec.h"

#include "core/errors.h"

#include <QFile>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Code page 1252 for 0x80..0x9F; the five unassigned bytes map to the same code point,
// as Windows itself converts them. Every other byte is its own Latin-1 code point.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

bool IsValidUtf8(const char *Data, qsizetype Len)
{
    // Strict: no overlong forms, no encoded surrogates, nothing above U+10FFFF. The allowed
    // range of the second byte depends on the lead byte; further bytes are 80..BF.
    const auto *d = reinterpret_cast<const unsigned char *>(Data);
    qsizetype i = 0;
    while (i < Len) {
        const unsigned char b = d[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            if (b == 0xE0)
                low = 0xA0; // below: overlong
            else if (b == 0xED)
                high = 0x9F; // above: surrogates D800..DFFF
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            if (b == 0xF0)
                low = 0x90; // below: overlong
            else if (b == 0xF4)
                high = 0x8F; // above: beyond U+10FFFF
        } else {
            return false; // continuation byte, C0/C1 (overlong) or F5..FF
        }
        if (Len - i <= follow)
            return false;
        if (d[i + 1] < low || d[i + 1] > high)
            return false;
        for (int k = 2; k <= follow; ++k)
            if (!IsContinuation(d[i + k]))
                return false;
        i += follow + 1;
    }
    return true;
}

qsizetype CompleteUtf8Length(const char *Data, qsizetype Len)
{
    const auto *d = reinterpret_cast<const unsigned char *>(Data);
    for (qsizetype i = Len - 1, looked = 0; i >= 0 && looked < 4; --i, ++looked) {
        const unsigned char b = d[i];
        if (IsContinuation(b))
            continue;
        if ((b & 0xC0) == 0xC0) {
            const qsizetype needed = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            if (needed > Len - i)
                return i;
        }
        return Len;
    }
    return Len;
}

QString DecodeWindows1252(const char *Data, qsizetype Count)
{
    QString text(Count, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < Count; ++i) {
        const auto b = static_cast<unsigned char>(Data[i]);
        out[i] = QChar(b >= 0x80 && b <= 0x9F ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString BytesToText(const char *Data, qsizetype Count)
{
    if (Count <= 0)
        return {};
    qsizetype skip = 0;
    if (Count > 2 && static_cast<unsigned char>(Data[0]) == 0xEF
        && static_cast<unsigned char>(Data[1]) == 0xBB && static_cast<unsigned char>(Data[2]) == 0xBF)
        skip = 3;
    if (IsValidUtf8(Data + skip, Count - skip))
        return QString::fromUtf8(Data + skip, Count - skip);
    return DecodeWindows1252(Data, Count);
}

QString ReadTextFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    return BytesToText(data);
}

} // namespace Kelmar
