// CSV reading and writing, the one-field form of a text and safe file names.
#include "core/csvtext.h"

#include "core/atomicfile.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// A blank around a cell; the separator never is, even a tab.
bool IsBlank(QChar C, QChar Sep)
{
    return C != u'\n' && C != Sep && C.isSpace();
}

// UTF-16 without a byte-order mark: ASCII text has a zero byte in every other place.
// 0: not UTF-16; 1: little-endian; 2: big-endian.
int Utf16Guess(const QByteArray &Data)
{
    const qsizetype n = std::min<qsizetype>(Data.size() & ~qsizetype(1), 4096);
    if (n < 4)
        return 0;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        zeroEven += Data[i] == 0;
        zeroOdd += Data[i + 1] == 0;
    }
    const qsizetype pairs = n / 2;
    if (zeroOdd * 10 >= pairs * 7 && zeroEven * 10 <= pairs)
        return 1;
    if (zeroEven * 10 >= pairs * 7 && zeroOdd * 10 <= pairs)
        return 2;
    return 0;
}

QString FromUtf16(QByteArrayView Data, bool BigEndian)
{
    QString text(Data.size() / 2, Qt::Uninitialized);
    QChar *out = text.data();
    const auto *d = reinterpret_cast<const unsigned char *>(Data.data());
    for (qsizetype i = 0; i + 1 < Data.size(); i += 2)
        *out++ = QChar(char16_t(BigEndian ? (d[i] << 8) | d[i + 1] : (d[i + 1] << 8) | d[i]));
    return text;
}

// A cell a spreadsheet would take for a formula once Apostrophes leading apostrophes are gone.
bool FormulaAfterApostrophes(const QString &Text, qsizetype &Apostrophes)
{
    Apostrophes = 0;
    while (Apostrophes < Text.size() && Text.at(Apostrophes) == u'\'')
        ++Apostrophes;
    if (Apostrophes >= Text.size() || (Apostrophes == 0 && Text == u"-"_s))
        return false;
    const QChar c = Text.at(Apostrophes);
    // A leading tab or carriage return is dropped by some spreadsheets before they look for
    // a formula sign.
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// ";" when the record starting at Pos has one outside quotes, else a tab when it has one,
// else ",".
QChar DetectSeparator(const QString &Text, qsizetype Pos)
{
    bool quoted = false;
    bool tab = false;
    for (; Pos < Text.size(); ++Pos) {
        const QChar c = Text.at(Pos);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\n')
            break;
        else if (!quoted && c == u';')
            return u';';
        else if (!quoted && c == u'\t')
            tab = true;
    }
    return tab ? u'\t' : u',';
}

// One record from Pos (at a line start) up to and including its line feed; Line counts the
// line feeds passed, also those inside quoted cells.
QStringList ParseRecord(const QString &Text, qsizetype &Pos, int &Line, QChar Sep)
{
    const qsizetype n = Text.size();
    QStringList cells;
    for (;;) {
        const qsizetype cellStart = Pos;
        while (Pos < n && IsBlank(Text.at(Pos), Sep))
            ++Pos;
        if (Pos < n && Text.at(Pos) == u'"') {
            const int quoteLine = Line;
            QString cell;
            ++Pos;
            for (;;) {
                if (Pos >= n)
                    throw EConfigError(u"CSV Zeile %1: Das Anführungszeichen am Anfang einer Zelle wird nicht "
                                       u"geschlossen."_s.arg(quoteLine));
                const QChar c = Text.at(Pos);
                if (c == u'"') {
                    if (Pos + 1 < n && Text.at(Pos + 1) == u'"') {
                        cell += u'"';
                        Pos += 2;
                        continue;
                    }
                    ++Pos;
                    break;
                }
                if (c == u'\n')
                    ++Line;
                cell += c;
                ++Pos;
            }
            while (Pos < n && IsBlank(Text.at(Pos), Sep))
                ++Pos;
            if (Pos + 1 < n && Text.at(Pos) == u'\r' && Text.at(Pos + 1) == u'\n')
                ++Pos; // CR LF after the cell ends the line
            if (Pos < n && Text.at(Pos) != Sep && Text.at(Pos) != u'\n')
                throw EConfigError(u"CSV Zeile %1: Nach dem schließenden Anführungszeichen darf nur das "
                                   u"Trennzeichen „%2“ folgen."_s.arg(Line).arg(Sep));
            cells << CsvUnneutral(cell);
        } else {
            // Unquoted: up to the next separator; a quote inside stays as written.
            qsizetype end = Pos;
            while (end < n && Text.at(end) != Sep && Text.at(end) != u'\n')
                ++end;
            cells << CsvUnneutral(Text.mid(cellStart, end - cellStart).trimmed());
            Pos = end;
        }
        if (Pos >= n)
            return cells;
        if (Text.at(Pos) == u'\n') {
            ++Pos;
            ++Line;
            return cells;
        }
        ++Pos; // the separator
    }
}

} // namespace

TCsvTable ParseCsv(const QString &Text)
{
    // CR LF or LF ends a line outside quotes; inside quotes every character is the cell's own,
    // so a cell reads back exactly as it was written (CR CR LF included).
    const QString &text = Text;
    TCsvTable table;
    bool haveHeader = false;
    qsizetype pos = 0;
    int line = 1;
    while (pos < text.size()) {
        qsizetype eol = text.indexOf(u'\n', pos);
        if (eol < 0)
            eol = text.size();
        const QString trimmed = QStringView(text).mid(pos, eol - pos).trimmed().toString();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            pos = eol + 1;
            ++line;
            continue;
        }
        if (!haveHeader)
            table.Separator = DetectSeparator(text, pos);
        const int startLine = line;
        QStringList cells = ParseRecord(text, pos, line, table.Separator);
        if (!haveHeader) {
            for (QString &cell : cells)
                cell = cell.toLower();
            table.Header = cells;
            haveHeader = true;
        } else {
            table.Rows << cells;
            table.RowLines << startLine;
        }
    }
    if (!haveHeader)
        throw EConfigError(u"CSV ist leer."_s);
    return table;
}

QString CsvTextOf(const QByteArray &Data)
{
    const QByteArrayView bytes(Data);
    if (bytes.startsWith("\xFF\xFE"))
        return FromUtf16(bytes.sliced(2), false);
    if (bytes.startsWith("\xFE\xFF"))
        return FromUtf16(bytes.sliced(2), true);
    if (const int guess = Utf16Guess(Data); guess != 0)
        return FromUtf16(bytes, guess == 2);
    if (bytes.contains('\0'))
        throw EConfigError(u"CSV: Die Datei enthält Binärdaten (Nullbytes) und ist keine CSV-Textdatei."_s);
    // A byte-order mark before bytes that are not all UTF-8 is not read as text: the rest is
    // Windows-1252, as every text of the program that is not UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return BytesToText(bytes.data() + 3, bytes.size() - 3);
    return BytesToText(Data);
}

TCsvTable ReadCsv(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(FileName, file.errorString()));
    QString text = CsvTextOf(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseCsv(text);
}

int CsvColumn(const QStringList &Header, const QStringList &Names)
{
    for (int i = 0; i < Header.size(); ++i) {
        for (const QString &name : Names) {
            if (Header.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return -1;
}

QString CsvCell(const QStringList &Row, int Column)
{
    return Column >= 0 && Column < Row.size() ? Row.at(Column) : QString();
}

QString CsvNeutral(const QString &Text)
{
    qsizetype apostrophes = 0;
    return FormulaAfterApostrophes(Text, apostrophes) ? u'\'' + Text : Text;
}

QString CsvUnneutral(const QString &Text)
{
    qsizetype apostrophes = 0;
    return FormulaAfterApostrophes(Text, apostrophes) && apostrophes > 0 ? Text.mid(1) : Text;
}

QString CsvQuote(const QString &Plain, QChar Separator)
{
    const QString Text = CsvNeutral(Plain);
    const bool needsQuotes = Text.contains(Separator) || Text.contains(u'"') || Text.contains(u'\n')
                             || Text.contains(u'\r') || Text.startsWith(u'#')
                             || (!Text.isEmpty() && (Text.front().isSpace() || Text.back().isSpace()));
    if (!needsQuotes)
        return Text;
    QString quoted = Text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QByteArray CsvFileBytes(const QStringList &Lines)
{
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &line : Lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    return data;
}

void WriteCsvFile(const QString &FileName, const QStringList &Lines)
{
    WriteFileAtomically(FileName, CsvFileBytes(Lines));
}

QString CsvField(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s) {
        if (c == u';')
            c = u',';
        else if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return CsvNeutral(s);
}

QString SafeFileName(const QString &Text)
{
    QString s = Text.trimmed();
    for (QChar &c : s) {
        if (c.unicode() < 32 || u"\"*/:<>?\\|"_s.contains(c))
            c = u'_';
    }
    return s.isEmpty() ? u"Stack"_s : s;
}

} // namespace Kelmar
