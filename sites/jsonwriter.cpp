// Compact ASCII JSON writer used for site files.
#include "sites/jsonwriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Kelmar {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// One UTF-16 unit, escaped where JSON or the ASCII form needs it.
char *EscapeOne(char *Out, char16_t c)
{
    if (c >= 0x20 && c < 0x80) {
        if (c == u'"' || c == u'\\')
            *Out++ = '\\';
        *Out++ = char(c);
        return Out;
    }
    char short_ = 0;
    switch (c) {
    case 0x08: short_ = 'b'; break;
    case 0x09: short_ = 't'; break;
    case 0x0A: short_ = 'n'; break;
    case 0x0C: short_ = 'f'; break;
    case 0x0D: short_ = 'r'; break;
    default: break;
    }
    *Out++ = '\\';
    if (short_) {
        *Out++ = short_;
        return Out;
    }
    // Every other control character and everything above U+007F; characters beyond the
    // Basic Multilingual Plane arrive as two surrogates and are written as two escapes.
    *Out++ = 'u';
    *Out++ = HexDigits[(c >> 12) & 0xF];
    *Out++ = HexDigits[(c >> 8) & 0xF];
    *Out++ = HexDigits[(c >> 4) & 0xF];
    *Out++ = HexDigits[c & 0xF];
    return Out;
}

// The top bit of each of four UTF-16 units set where the unit is below U+0020, above U+007F,
// a quote or a backslash. Only lanes after a set one can be set wrongly (by a borrow).
quint64 SpecialUnits(quint64 X)
{
    constexpr quint64 ones = 0x0001000100010001ULL;
    constexpr quint64 highs = 0x8000800080008000ULL;
    const auto hasZero = [](quint64 V) { return (V - ones) & ~V & highs; };
    const quint64 notAscii = X & 0xFF80FF80FF80FF80ULL;
    const quint64 control = (X - ones * 0x20) & ~X & highs;
    return notAscii | control | hasZero(X ^ (ones * '"')) | hasZero(X ^ (ones * '\\'));
}

// Writes Text escaped into Out (room for six bytes per character must be there); returns the end.
char *EscapeInto(char *Out, QStringView Text)
{
    const char16_t *units = Text.utf16();
    const qsizetype size = Text.size();
    qsizetype i = 0;
    // Most of a site file is plain ASCII text: eight (or four) units at a time up to the next
    // one that needs escaping.
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i bias = _mm_set1_epi16(short(0x8000 - 0x20));
    const __m128i highest = _mm_set1_epi16(short(0x8000 + 0x5F)); // U+007F after the bias
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    while (i + 8 <= size) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // Units outside U+0020..U+007F compare above the highest after shifting the range down
        // to the bottom of the signed range.
        const __m128i outside = _mm_cmpgt_epi16(_mm_add_epi16(eight, bias), highest);
        const __m128i special = _mm_or_si128(outside, _mm_or_si128(_mm_cmpeq_epi16(eight, quote),
                                                                    _mm_cmpeq_epi16(eight, backslash)));
        const int mask = _mm_movemask_epi8(special);
        // All eight stored even when one needs escaping: the plain ones before it are right,
        // the rest is written over (there is room for six bytes per unit).
        _mm_storel_epi64(reinterpret_cast<__m128i *>(Out), _mm_packus_epi16(eight, eight));
        if (mask == 0) {
            Out += 8;
            i += 8;
            continue;
        }
        const int plain = std::countr_zero(unsigned(mask)) / 2;
        Out += plain;
        i += plain;
        Out = EscapeOne(Out, units[i++]);
    }
#endif
    while (i + 4 <= size) {
        quint64 four;
        std::memcpy(&four, units + i, sizeof four);
        const quint64 special = SpecialUnits(four);
        const int plain = special ? std::countr_zero(special) / 16 : 4;
        for (int k = 0; k < plain; ++k)
            Out[k] = char(units[i + k]);
        Out += plain;
        i += plain;
        if (plain < 4)
            Out = EscapeOne(Out, units[i++]);
    }
    for (; i < size; ++i)
        Out = EscapeOne(Out, units[i]);
    return Out;
}

} // namespace

TJsonWriter::TJsonWriter(qsizetype Reserve)
{
    if (Reserve > 0)
        FData.reserve(Reserve);
}

void TJsonWriter::BeforeValue()
{
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (!FHasElement.empty()) {
        if (FHasElement.back())
            FData.append(',');
        FHasElement.back() = true;
    }
}

void TJsonWriter::BeginObject()
{
    BeforeValue();
    FData.append('{');
    FHasElement.push_back(false);
}

void TJsonWriter::EndObject()
{
    FHasElement.pop_back();
    FData.append('}');
}

void TJsonWriter::BeginArray()
{
    BeforeValue();
    FData.append('[');
    FHasElement.push_back(false);
}

void TJsonWriter::EndArray()
{
    FHasElement.pop_back();
    FData.append(']');
}

void TJsonWriter::Key(QStringView Name)
{
    BeforeValue();
    AppendEscaped(Name);
    FData.append(':');
    FAfterKey = true;
}

void TJsonWriter::String(QStringView Text)
{
    BeforeValue();
    AppendEscaped(Text);
}

void TJsonWriter::Raw(QByteArrayView Json)
{
    BeforeValue();
    FData.append(Json);
}

void TJsonWriter::KeyAscii(QStringView Name, QByteArrayView Plain)
{
    Key(Name);
    BeforeValue();
    FData.append('"').append(Plain).append('"');
}

void TJsonWriter::Integer(qint64 Value)
{
    BeforeValue();
    FData.append(QByteArray::number(Value));
}

void TJsonWriter::Boolean(bool Value)
{
    BeforeValue();
    FData.append(Value ? "true" : "false");
}

void TJsonWriter::AppendEscaped(QStringView Text)
{
    // Room for the worst case, six bytes per UTF-16 unit, is made for one piece at a time, so
    // that a long text does not grow the buffer to six times its size.
    constexpr qsizetype Piece = 16384;
    FData.append('"');
    for (qsizetype from = 0; from < Text.size(); from += Piece) {
        const QStringView piece = Text.sliced(from, std::min(Piece, Text.size() - from));
        const qsizetype start = FData.size();
        FData.resize(start + piece.size() * 6);
        char *out = EscapeInto(FData.data() + start, piece);
        FData.resize(out - FData.constData());
    }
    FData.append('"');
}

QByteArray TJsonWriter::Quote(QStringView Text)
{
    TJsonWriter writer(Text.size() + 2);
    writer.String(Text);
    return writer.TakeData();
}

} // namespace Kelmar
