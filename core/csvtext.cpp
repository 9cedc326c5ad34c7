// CSV reading and writing, the one-field form of a text and safe file names.
#include "core/csvtext.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

bool IsBlank(QChar C)
{
    return C != u'\n' && C.isSpace();
}

// ";" when the record starting at Pos has one outside quotes, else ",".
QChar DetectSeparator(const QString &Text, qsizetype Pos)
{
    bool quoted = false;
    for (; Pos < Text.size(); ++Pos) {
        const QChar c = Text.at(Pos);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\n')
            break;
        else if (!quoted && c == u';')
            return u';';
    }
    return u',';
}

// One record from Pos (at a line start) up to and including its line feed; Line counts the
// line feeds passed, also those inside quoted cells.
QStringList ParseRecord(const QString &Text, qsizetype &Pos, int &Line, QChar Sep)
{
    const qsizetype n = Text.size();
    QStringList cells;
    for (;;) {
        const qsizetype cellStart = Pos;
        while (Pos < n && IsBlank(Text.at(Pos)))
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
            while (Pos < n && IsBlank(Text.at(Pos)))
                ++Pos;
            if (Pos < n && Text.at(Pos) != Sep && Text.at(Pos) != u'\n')
                throw EConfigError(u"CSV Zeile %1: Nach dem schließenden Anführungszeichen darf nur das "
                                   u"Trennzeichen „%2“ folgen."_s.arg(Line).arg(Sep));
            cells << cell;
        } else {
            // Unquoted: up to the next separator; a quote inside stays as written.
            qsizetype end = Pos;
            while (end < n && Text.at(end) != Sep && Text.at(end) != u'\n')
                ++end;
            cells << Text.mid(cellStart, end - cellStart).trimmed();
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
    QString text = Text;
    text.remove(u'\r');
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

TCsvTable ReadCsv(const QString &FileName)
{
    return ParseCsv(ReadTextFile(FileName));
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

QString CsvQuote(const QString &Text, QChar Separator)
{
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
    const QByteArray data = CsvFileBytes(Lines);
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EFileError(u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(FileName, file.errorString()));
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
    return s;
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
