// Long JSON string values cut out before QJsonDocument parses the rest.
#include "sites/jsonlongstrings.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Raw string values at least this long are cut out; shorter ones are not worth a marker.
constexpr qsizetype LongValue = 256;
// A marker is this character and the number of the cut-out value. A value of the text that
// begins with it is always cut out, so that every such value of the rest is a marker.
constexpr char16_t MarkerChar = 0x0001;

constexpr quint64 Bytes(unsigned char C) { return 0x0101010101010101ULL * C; }

// Whether one of the eight bytes is a quote, a backslash, a control character or not ASCII.
bool HasSpecialByte(quint64 X)
{
    const auto hasZero = [](quint64 V) { return (V - Bytes(0x01)) & ~V & Bytes(0x80); };
    const quint64 control = (X - Bytes(0x20)) & ~X & Bytes(0x80);
    return (control | hasZero(X ^ Bytes('"')) | hasZero(X ^ Bytes('\\')) | (X & Bytes(0x80))) != 0;
}

int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Decodes the raw text between the quotes of a string value as a JSON parser does. False for
// anything out of the ordinary (control characters, unknown escapes, bad UTF-8): such a value
// is left to the parser.
bool DecodeString(const char *Raw, qsizetype Len, QString &Out)
{
    Out.resize(Len); // UTF-16 never needs more units than the raw text has bytes
    char16_t *out = reinterpret_cast<char16_t *>(Out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(Raw);
    const unsigned char *end = p + Len;
    while (p < end) {
#if defined(__SSE2__) || defined(_M_X64)
        // Sixteen plain bytes at a time, widened to UTF-16 in two stores.
        if (end - p >= 16) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // Signed compare: bytes from 0x80 count as negative, so below 0x20 as well.
            const __m128i control = _mm_cmplt_epi8(sixteen, _mm_set1_epi8(0x20));
            const __m128i special = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('"')),
                                                                         _mm_cmpeq_epi8(sixteen, _mm_set1_epi8('\\'))));
            // All sixteen stored even when one is special: the plain ones before it are right and
            // the rest is written over (the output never needs more units than bytes remain).
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(sixteen, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(sixteen, zero));
            const int mask = _mm_movemask_epi8(special);
            if (mask == 0) {
                out += 16;
                p += 16;
                continue;
            }
            const int plain = std::countr_zero(unsigned(mask));
            out += plain;
            p += plain; // the special byte is decoded below
        }
#endif
        if (end - p >= 8) {
            quint64 eight;
            std::memcpy(&eight, p, 8);
            if (!HasSpecialByte(eight)) {
                for (int i = 0; i < 8; ++i)
                    out[i] = p[i];
                out += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *out++ = c;
            ++p;
        } else if (c == '\\') {
            if (end - p < 2)
                return false;
            switch (p[1]) {
            case '"': *out++ = u'"'; break;
            case '\\': *out++ = u'\\'; break;
            case '/': *out++ = u'/'; break;
            case 'b': *out++ = u'\b'; break;
            case 'f': *out++ = u'\f'; break;
            case 'n': *out++ = u'\n'; break;
            case 'r': *out++ = u'\r'; break;
            case 't': *out++ = u'\t'; break;
            case 'u': {
                if (end - p < 6)
                    return false;
                int value = 0;
                for (int i = 2; i < 6; ++i) {
                    const int digit = HexValue(char(p[i]));
                    if (digit < 0)
                        return false;
                    value = value * 16 + digit;
                }
                // Surrogates stay as they are written, paired or not, as the parser keeps them.
                *out++ = char16_t(value);
                p += 4;
                break;
            }
            default:
                return false;
            }
            p += 2;
        } else if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *out++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char16_t u = char16_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return false;
            *out++ = u;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80
                   && (p[3] & 0xC0) == 0x80) {
            const char32_t u = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | char32_t(p[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF)
                return false;
            *out++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            p += 4;
        } else {
            return false;
        }
    }
    Out.truncate(out - reinterpret_cast<const char16_t *>(Out.constData()));
    return true;
}

// The position of the quote that ends the string whose text starts at From; -1 when none does.
qsizetype StringEnd(QByteArrayView Json, qsizetype From)
{
    const char *data = Json.data();
    for (qsizetype at = From; at < Json.size();) {
        const void *quote = std::memchr(data + at, '"', std::size_t(Json.size() - at));
        if (!quote)
            return -1;
        const qsizetype q = static_cast<const char *>(quote) - data;
        qsizetype backslashes = 0;
        while (q - backslashes > From && data[q - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return q;
        at = q + 1;
    }
    return -1;
}

bool StartsWithMarker(QByteArrayView Raw)
{
    return Raw.startsWith("\\u0001") || Raw.startsWith("\x01");
}

} // namespace

QJsonDocument TJsonLongStrings::Parse(QByteArrayView Json, QJsonParseError *Error)
{
    FStrings.clear();
    QByteArray rest;
    qsizetype copied = 0;
    const char *data = Json.data();
    for (qsizetype at = 0; at < Json.size();) {
        const void *quote = std::memchr(data + at, '"', std::size_t(Json.size() - at));
        if (!quote)
            break;
        const qsizetype open = static_cast<const char *>(quote) - data;
        const qsizetype close = StringEnd(Json, open + 1);
        if (close < 0)
            break; // the parser reports the open string
        at = close + 1;
        const QByteArrayView raw = Json.sliced(open + 1, close - open - 1);
        const bool marker = StartsWithMarker(raw);
        if (raw.size() < LongValue && !marker)
            continue;
        // A name of an object member stays: the parser must see it.
        qsizetype next = close + 1;
        while (next < Json.size() && (data[next] == ' ' || data[next] == '\t' || data[next] == '\n' || data[next] == '\r'))
            ++next;
        if (next < Json.size() && data[next] == ':')
            continue;
        QString text;
        if (!DecodeString(raw.data(), raw.size(), text)) {
            if (!marker)
                continue;
            // A value that would look like a marker and is not read here: no cutting at all.
            FStrings.clear();
            return QJsonDocument::fromJson(QByteArray::fromRawData(Json.data(), Json.size()), Error);
        }
        if (rest.isEmpty())
            rest.reserve(qMin<qsizetype>(Json.size(), 65536));
        rest.append(data + copied, open - copied);
        rest.append("\"\\u0001").append(QByteArray::number(FStrings.size())).append('"');
        copied = close + 1;
        FStrings.append(std::move(text));
    }
    if (FStrings.isEmpty())
        return QJsonDocument::fromJson(QByteArray::fromRawData(Json.data(), Json.size()), Error);
    rest.append(data + copied, Json.size() - copied);
    return QJsonDocument::fromJson(rest, Error);
}

QString TJsonLongStrings::Resolve(const QString &Value) const
{
    if (FStrings.isEmpty() || !Value.startsWith(QChar(MarkerChar)))
        return Value;
    bool ok = false;
    const qsizetype index = QStringView(Value).sliced(1).toLongLong(&ok);
    return ok && index >= 0 && index < FStrings.size() ? FStrings[index] : Value;
}

} // namespace Kelmar
