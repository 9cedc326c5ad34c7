// CSV text for the port, VLAN and device lists: reading a file into header and rows,
// quoting a field for writing, the bytes of a file written for the user (UTF-8 with
// byte-order mark, CR LF), one field of a ";"-separated line without quoting, and a name
// that is valid as a file name on every platform.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Kelmar {

// A CSV file as read: the header cells (trimmed, unquoted, lower-cased) and the data rows
// (cells trimmed and unquoted). RowLines holds the file line on which each data row starts.
struct TCsvTable {
    QStringList Header;
    QList<QStringList> Rows;
    QList<int> RowLines;
    QChar Separator;
};

// Reads CSV text. Lines that are empty or begin with "#" (both after trimming) are skipped
// outside quoted cells. The first remaining line is the header; the separator is ";" when
// the header has one outside quotes, else a tab when it has one, else ",". A cell may be
// quoted: inside the quotes separators and line breaks are part of the cell and a doubled
// quote stands for one; the content of a quoted cell is kept as written. Every cell passes
// CsvUnneutral. Rows may be shorter or longer than the header.
// Raises EConfigError: "CSV ist leer." without a header; a quote left open or text after a
// closing quote names the line.
TCsvTable ParseCsv(const QString &Text);

// The text of a CSV file's bytes: UTF-16 with a byte-order mark, or without one when every
// other byte is zero; else UTF-8 with or without byte-order mark, else Windows-1252 (after a
// UTF-8 byte-order mark, the bytes after it). Raises EConfigError naming the binary data
// when other zero bytes are found.
QString CsvTextOf(const QByteArray &Data);

// The file through CsvTextOf and ParseCsv. Raises EFileError when it cannot be read.
TCsvTable ReadCsv(const QString &FileName);

// Index of the first header cell, from the left, equal to one of Names (case ignored); -1
// when there is none.
int CsvColumn(const QStringList &Header, const QStringList &Names);

// The row's cell in that column; empty for a missing column (-1) or a short row.
QString CsvCell(const QStringList &Row, int Column);

// Text as one field for writing: neutralised (CsvNeutral), then quoted (quotes doubled) when
// it holds the separator, a quote, a line break, leading or trailing blanks, or begins with
// "#", so ParseCsv reads it back unchanged; otherwise as it is.
QString CsvQuote(const QString &Text, QChar Separator = u';');

// A spreadsheet runs a cell that begins with "=", "+", "-" or "@" as a formula (also after a
// leading tab or carriage return, which some drop first); a cell beginning with any of them or
// with a tab or carriage return is neutralised. Such a cell
// (also one that begins with apostrophes followed by one of them) gets one apostrophe in
// front, which a spreadsheet shows as text; a lone "-" (the lists' "no VLANs") stays.
QString CsvNeutral(const QString &Text);
// The reverse, applied by ParseCsv to every cell: one leading apostrophe taken from a cell of
// that form.
QString CsvUnneutral(const QString &Text);

// Lines as the bytes of a file written for the user: UTF-8 with byte-order mark, each line
// ended by CR LF.
QByteArray CsvFileBytes(const QStringList &Lines);

// Writes CsvFileBytes(Lines) to the file, replacing it in one step. Raises EFileError.
void WriteCsvFile(const QString &FileName, const QStringList &Lines);

// Text with every ";" replaced by "," and every CR and LF by a blank, so it stays one field,
// then neutralised (CsvNeutral).
QString CsvField(const QString &Text);

// Text trimmed, each character that Windows refuses in file names ("*/:<>?\| and every
// character below code 32) replaced by "_"; "Stack" when nothing is left.
QString SafeFileName(const QString &Text);

} // namespace Kelmar
