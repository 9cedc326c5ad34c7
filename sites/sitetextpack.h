// The compact form of long texts in a site file: UTF-8, packed with zlib (qCompress), as
// Base64. The packed form of each text is kept with the site, so that a save packs only the
// texts that are new since the last load or save.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace Kelmar {

struct TPackedText {
    QString Source;    // the text, shared (keeps its buffer alive, so the key below stays its own)
    QByteArray Base64; // qCompress of its UTF-8, Base64
    qint64 Unpacked = 0; // bytes of UTF-8 it unpacks to
};

class TPackedTexts {
public:
    // The packed form of Text: packed once per text buffer, then found by the buffer's address.
    const TPackedText &Pack(const QString &Text);
    // What a file held: Base64 is the packed form of Text, which unpacks to Unpacked bytes.
    void Remember(const QString &Text, QByteArray Base64, qint64 Unpacked);
    // Keeps only the texts packed or remembered since the last call (the end of a save).
    void DropUnused();
    // The text whose packed form is Base64, when it is one of these: a colleague's version
    // of a site reads the backups both have without unpacking them.
    const TPackedText *Unpacked(const QByteArray &Base64) const;

private:
    using TTable = QHash<const void *, TPackedText>;
    const TPackedText *Find(const TTable &Table, const QString &Text) const;
    TTable FKept;
    TTable FUsed;
    mutable QHash<QByteArray, const TPackedText *> FByPacked; // built on first use after a change
    mutable bool FByPackedValid = false;
};

// The number of UTF-8 bytes a packed text unpacks to, as its first four bytes say; -1 when
// Packed is not Base64 of qCompress data.
qint64 PackedSize(QByteArrayView Base64, QByteArray &Packed);
// Unpacks what PackedSize accepted; false when the data is damaged.
bool UnpackText(const QByteArray &Packed, QString &Text);

} // namespace Kelmar
