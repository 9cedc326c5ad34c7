// Packed texts of a site file and the table of the packed forms a site already has.
#include "sites/sitetextpack.h"

namespace Kelmar {

const TPackedText *TPackedTexts::Find(const TTable &Table, const QString &Text) const
{
    const auto it = Table.constFind(Text.constData());
    return it != Table.constEnd() && it->Source.size() == Text.size() ? &*it : nullptr;
}

const TPackedText &TPackedTexts::Pack(const QString &Text)
{
    FByPackedValid = false;
    if (const TPackedText *used = Find(FUsed, Text))
        return *used;
    if (const TPackedText *kept = Find(FKept, Text))
        return *FUsed.insert(Text.constData(), *kept);
    const QByteArray utf8 = Text.toUtf8();
    TPackedText packed{Text, qCompress(utf8).toBase64(), utf8.size()};
    return *FUsed.insert(Text.constData(), std::move(packed));
}

void TPackedTexts::Remember(const QString &Text, QByteArray Base64, qint64 Unpacked)
{
    FByPackedValid = false;
    if (!Text.isEmpty())
        FUsed.insert(Text.constData(), TPackedText{Text, std::move(Base64), Unpacked});
}

const TPackedText *TPackedTexts::Unpacked(const QByteArray &Base64) const
{
    if (!FByPackedValid) {
        FByPacked.clear();
        for (const TTable *table : {&FKept, &FUsed})
            for (const TPackedText &p : *table)
                FByPacked.insert(p.Base64, &p);
        FByPackedValid = true;
    }
    return FByPacked.value(Base64);
}

void TPackedTexts::DropUnused()
{
    FByPackedValid = false;
    FKept = std::move(FUsed);
    FUsed.clear();
}

qint64 PackedSize(QByteArrayView Base64, QByteArray &Packed)
{
    auto decoded = QByteArray::fromBase64Encoding(Base64.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 4)
        return -1;
    Packed = std::move(decoded.decoded);
    const auto *p = reinterpret_cast<const uchar *>(Packed.constData());
    return qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | qint64(p[3]);
}

bool UnpackText(const QByteArray &Packed, QString &Text)
{
    const QByteArray utf8 = qUncompress(Packed);
    const auto *p = reinterpret_cast<const uchar *>(Packed.constData());
    const qint64 expected = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | qint64(p[3]);
    if (utf8.size() != expected)
        return false;
    Text = QString::fromUtf8(utf8);
    return true;
}

} // namespace Kelmar
