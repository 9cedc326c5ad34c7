// CSV text: reading files (separators, quotes, embedded separators and line breaks, comments,
// byte-order mark, empty lines, ragged rows, malformed files), finding columns, quoting fields
// for writing, the bytes of a written file, one-field text and safe file names.
#include "core/csvtext.h"
#include "core/errors.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

using TRows = QList<QStringList>;

namespace {

// Gives an empty path when the file can't be opened or takes fewer bytes than given. The file
// object closes on return, so the content is written out before the caller reads the path. The
// name is fixed: a second call with the same directory replaces the first file.
QString WriteTemp(const QTemporaryDir &Dir, const QByteArray &Bytes)
{
    const QString file = Dir.filePath(u"test.csv"_s);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size())
        return {};
    return file;
}

QByteArray Utf16Bytes(const QString &Text, bool BigEndian, bool Bom)
{
    QByteArray bytes;
    if (Bom)
        bytes += BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : Text) {
        // Splits a UTF-16 code unit into its two bytes. The euro sign, U+20AC, gives 20 and AC,
        // appended in this order for big-endian and as AC 20 for little-endian.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(BigEndian ? hi : lo).append(BigEndian ? lo : hi);
    }
    return bytes;
}

} // namespace

// Reading goes through real files where the bytes matter and through ParseCsv where the text is
// enough. The tests quote and writeFile read their own output back, so a changed rule on the
// writing side has to be matched by the reader.
class TestCsvText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readCsv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<TRows>("rows");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QString>("separator");

        const QStringList portHeader{u"port"_s, u"untagged"_s, u"tagged"_s, u"name"_s};
        const TRows printer{{u"1/1/5"_s, u"10"_s, u"-"_s, u"Drucker"_s}};
        QTest::newRow("semicolons") << QByteArray("port;untagged;tagged;name\n1/1/5;10;-;Drucker\n")
                                    << portHeader << printer << QList<int>{2} << u";"_s;
        // The last line has no line end and must still give a row.
        QTest::newRow("commas and quoted cells read like the semicolon form")
            << QByteArray("\"port\",\"untagged\",\"tagged\",\"name\"\n\"1/1/5\",\"10\",\"-\",\"Drucker\"")
            << portHeader << printer << QList<int>{2} << u","_s;
        // Blanks and tabs around a cell go, but those between the quotes belong to the value, so
        // Raum 1 keeps a blank on both sides.
        QTest::newRow("header lower-cased, cells trimmed, quoted content kept as written")
            << QByteArray(" Port ; NAME \n 1/1/5 ;\t\" Raum 1 \" \n")
            << QStringList{u"port"_s, u"name"_s} << TRows{{u"1/1/5"_s, u" Raum 1 "_s}} << QList<int>{2} << u";"_s;
        // Inside quotes a pair of quote characters stands for one: the four in the second data row
        // are an opening one, a pair and a closing one. The two in the next row are an empty cell,
        // and that line still counts as a row, unlike an empty line. With no separator in the
        // header, a comma is reported.
        QTest::newRow("doubled quotes inside a quoted cell")
            << QByteArray("name\n\"Raum \"\"A\"\"\"\n\"\"\"\"\n\"\"\n")
            << QStringList{u"name"_s} << TRows{{u"Raum \"A\""_s}, {u"\""_s}, {u""_s}} << QList<int>{2, 3, 4}
            << u","_s;
        QTest::newRow("separator inside quotes stays in the cell")
            << QByteArray("port;name\n1/1/5;\"a;b\";x\n") << QStringList{u"port"_s, u"name"_s}
            << TRows{{u"1/1/5"_s, u"a;b"_s, u"x"_s}} << QList<int>{2} << u";"_s;
        QTest::newRow("semicolon inside quotes of a comma file")
            << QByteArray("port,name\n1/1/5,\"a;b,c\"\n") << QStringList{u"port"_s, u"name"_s}
            << TRows{{u"1/1/5"_s, u"a;b,c"_s}} << QList<int>{2} << u","_s;
        // The semicolon in the header lies inside a cell and must not decide the separator.
        // Otherwise the data row 1,2 would be read as one cell.
        QTest::newRow("semicolon only inside quotes of the header")
            << QByteArray("\"a;b\",c\n1,2\n") << QStringList{u"a;b"_s, u"c"_s}
            << TRows{{u"1"_s, u"2"_s}} << QList<int>{2} << u","_s;
        // Inside quotes every character is the cell's, CR LF too: a cell reads back as written.
        QTest::newRow("line breaks inside quotes, CR LF, BOM")
            << QByteArray("\xEF\xBB\xBFport;name\r\n1/1/5;\"Zeile 1\r\n# keine Bemerkung\r\n\r\nZeile 4\"\r\n1/1/6;B\xC3\xBCro\r\n")
            << QStringList{u"port"_s, u"name"_s}
            << TRows{{u"1/1/5"_s, u"Zeile 1\r\n# keine Bemerkung\r\n\r\nZeile 4"_s}, {u"1/1/6"_s, u"Büro"_s}}
            << QList<int>{2, 6} << u";"_s;
        QTest::newRow("comments and empty lines before, between and after")
            << QByteArray("\n# Ports des Labors\n   \n  #port;x\nport;name\n\n1/1/1;a\n  # Ende Block 1\n\t\n1/1/2;b\n#\n")
            << QStringList{u"port"_s, u"name"_s} << TRows{{u"1/1/1"_s, u"a"_s}, {u"1/1/2"_s, u"b"_s}}
            << QList<int>{7, 10} << u";"_s;
        // Rows are neither filled up nor cut to the three cells of the header. The separator at
        // the end of the last row yields an empty second cell, while the first row has just one.
        QTest::newRow("ragged rows and an empty last cell")
            << QByteArray("a;b;c\n1\n1;2;3;4\n1;\n") << QStringList{u"a"_s, u"b"_s, u"c"_s}
            << TRows{{u"1"_s}, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}, {u"1"_s, u""_s}} << QList<int>{2, 3, 4} << u";"_s;
        // A quote opens a quoted cell only when it is the first character of the cell.
        QTest::newRow("quote inside an unquoted cell stays")
            << QByteArray("a;b\n5\";x\"y\n") << QStringList{u"a"_s, u"b"_s}
            << TRows{{u"5\""_s, u"x\"y"_s}} << QList<int>{2} << u";"_s;
        QTest::newRow("header only") << QByteArray("port;untagged;tagged;name\r\n# nichts\r\n") << portHeader
                                     << TRows{} << QList<int>{} << u";"_s;
        // The bytes FC and 80 aren't valid UTF-8 here, so the file is read as Windows-1252, in
        // which they are ü and €.
        QTest::newRow("Windows-1252 file") << QByteArray("port;name\n1/1/1;B\xFCro \x80\n")
                                           << QStringList{u"port"_s, u"name"_s}
                                           << TRows{{u"1/1/1"_s, u"Büro €"_s}} << QList<int>{2} << u";"_s;
        // The byte-order mark does not become part of the first header cell.
        QTest::newRow("byte-order mark and one Windows-1252 byte")
            << QByteArray("\xEF\xBB\xBFport;name\r\n1/1/1;B\xFCro\r\n") << QStringList{u"port"_s, u"name"_s}
            << TRows{{u"1/1/1"_s, u"Büro"_s}} << QList<int>{2} << u";"_s;
        // The tab is white space as well as separator. Trimming it like a blank would move Raum 2
        // out of the fourth column.
        QTest::newRow("tab-separated, empty cells kept")
            << QByteArray("port\tuntagged\ttagged\tname\n1/1/5\t10\t-\tDrucker\n1/1/6\t\t\tRaum 2\n") << portHeader
            << TRows{{u"1/1/5"_s, u"10"_s, u"-"_s, u"Drucker"_s}, {u"1/1/6"_s, u""_s, u""_s, u"Raum 2"_s}}
            << QList<int>{2, 3} << u"\t"_s;
        const QString text = u"port;name\r\n1/1/1;Büro €\r\n"_s;
        const TRows office{{u"1/1/1"_s, u"Büro €"_s}};
        QTest::newRow("UTF-16 little-endian with byte-order mark") << Utf16Bytes(text, false, true)
            << QStringList{u"port"_s, u"name"_s} << office << QList<int>{2} << u";"_s;
        QTest::newRow("UTF-16 big-endian with byte-order mark") << Utf16Bytes(text, true, true)
            << QStringList{u"port"_s, u"name"_s} << office << QList<int>{2} << u";"_s;
        // Without a mark the encoding has to be told from the bytes. ASCII characters in UTF-16
        // each bring a zero byte, so the check that refuses the picture in unreadableFile must not
        // catch this file.
        QTest::newRow("UTF-16 little-endian without byte-order mark") << Utf16Bytes(text, false, false)
            << QStringList{u"port"_s, u"name"_s} << office << QList<int>{2} << u";"_s;
        QTest::newRow("carriage return alone stays in its cell")
            << QByteArray("port;name\r\n1/1/1;\"a\rb\"\r\n") << QStringList{u"port"_s, u"name"_s}
            << TRows{{u"1/1/1"_s, u"a\rb"_s}} << QList<int>{2} << u";"_s;
    }
    void readCsv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, header);
        QFETCH(TRows, rows);
        QFETCH(QList<int>, lines);
        QFETCH(QString, separator);
        QTemporaryDir dir;
        const QString file = WriteTemp(dir, bytes);
        QVERIFY(!file.isEmpty());
        const TCsvTable table = ReadCsv(file);
        QCOMPARE(table.Header, header);
        QCOMPARE(table.Rows, rows);
        QCOMPARE(table.RowLines, lines);
        QCOMPARE(QString(table.Separator), separator);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << u""_s << u"CSV ist leer."_s;
        QTest::newRow("only comments and blanks") << u"# a\n\n  \n # b"_s << u"CSV ist leer."_s;
        QTest::newRow("quote left open in a data row")
            << u"port;name\n1/1/1;a\n1/1/2;\"b\n1/1/3;c\n"_s
            << u"CSV Zeile 3: Das Anführungszeichen am Anfang einer Zelle wird nicht geschlossen."_s;
        QTest::newRow("quote left open in the header")
            << u"\"port;name\n1/1/1;a\n"_s
            << u"CSV Zeile 1: Das Anführungszeichen am Anfang einer Zelle wird nicht geschlossen."_s;
        QTest::newRow("text after the closing quote")
            << u"port;name\r\n\r\n1/1/1;\"a\"b;c\r\n"_s
            << u"CSV Zeile 3: Nach dem schließenden Anführungszeichen darf nur das Trennzeichen „;“ folgen."_s;
        QTest::newRow("text after a closing quote on a later line")
            << u"port,name\n1/1/1,\"a\nb\" c\n"_s
            << u"CSV Zeile 3: Nach dem schließenden Anführungszeichen darf nur das Trennzeichen „,“ folgen."_s;
    }
    void malformed()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The message is compared as well, so the exception is caught by hand;
        // QVERIFY_THROWS_EXCEPTION checks just the type. QFAIL ends the test when nothing was
        // thrown.
        try {
            ParseCsv(text);
            QFAIL("no error");
        } catch (const EConfigError &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // A file that can't be opened raises EFileError, one with unusable content EConfigError. The
    // picture's bytes are given with a length of 20, since the literal holds zero bytes and would
    // otherwise end at the first.
    void unreadableFile()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(EFileError, ReadCsv(dir.filePath(u"fehlt.csv"_s)));
        // A picture is named as what it is, not as a file without a port column.
        const QString picture = WriteTemp(dir, QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x01\x00", 20));
        try {
            ReadCsv(picture);
            QFAIL("no error");
        } catch (const EConfigError &e) {
            QCOMPARE(e.Message(), u"CSV: Die Datei enthält Binärdaten (Nullbytes) und ist keine CSV-Textdatei."_s);
        }
    }

    void columnsAndCells()
    {
        const TCsvTable table = ParseCsv(u"Interface;Name;native;Name;pvid\n1/1/1;a;10\n"_s);
        const QStringList portNames{u"port"_s, u"ports"_s, u"interface"_s, u"schnittstelle"_s};
        // ParseCsv has lower-cased the header, so Interface matches the third name of the list.
        QCOMPARE(CsvColumn(table.Header, portNames), 0);
        QCOMPARE(CsvColumn(table.Header, {u"NAME"_s}), 1);                   // the first from the left
        // Finds native in column 2 although pvid, in column 4, comes first in the list of names.
        QCOMPARE(CsvColumn(table.Header, {u"pvid"_s, u"native"_s}), 2);      // header order wins
        QCOMPARE(CsvColumn(table.Header, {u"tagged"_s, u"trunk"_s}), -1);
        const QStringList &row = table.Rows.at(0);
        QCOMPARE(CsvCell(row, 2), u"10"_s);
        QCOMPARE(CsvCell(row, 4), QString());                                // short row
        // Lets a caller pass on the -1 of CsvColumn without checking it first.
        QCOMPARE(CsvCell(row, -1), QString());                               // missing column
    }

    void quote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << u"Drucker 1/1/5"_s << u"Drucker 1/1/5"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("separator") << u"a;b"_s << u"\"a;b\""_s;
        QTest::newRow("comma is no separator here") << u"a,b"_s << u"a,b"_s;
        QTest::newRow("quotes doubled") << u"Raum \"A\""_s << u"\"Raum \"\"A\"\"\""_s;
        QTest::newRow("line break") << u"a\nb"_s << u"\"a\nb\""_s;
        // The reader trims cells without quotes, so a blank or tab at the edge needs them to
        // survive.
        QTest::newRow("leading blank") << u" a"_s << u"\" a\""_s;
        QTest::newRow("trailing tab") << u"a\t"_s << u"\"a\t\""_s;
        QTest::newRow("hash would start a comment") << u"#5"_s << u"\"#5\""_s;
        QTest::newRow("umlaut") << u"Büro"_s << u"Büro"_s;
        // Cells a spreadsheet would run get an apostrophe and come back unchanged.
        QTest::newRow("formula") << u"=cmd|' /C calc'!A0"_s << u"'=cmd|' /C calc'!A0"_s;
        // The apostrophe is put in front first and the result quoted afterwards, so it lies inside
        // the outer quotes. The four quotes of the text are doubled.
        QTest::newRow("hyperlink with separator") << u"=HYPERLINK(\"http://x\";\"a\")"_s
                                                  << u"\"'=HYPERLINK(\"\"http://x\"\";\"\"a\"\")\""_s;
        QTest::newRow("plus") << u"+49 30"_s << u"'+49 30"_s;
        QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        // The reader takes one apostrophe off in front of a formula character. One that belongs to
        // the text therefore gets a second, or '=x would come back as =x.
        QTest::newRow("apostrophe before a formula") << u"'=x"_s << u"''=x"_s;
        QTest::newRow("lone minus stays") << u"-"_s << u"-"_s;
        QTest::newRow("apostrophe alone stays") << u"'x"_s << u"'x"_s;
        QTest::newRow("equals inside") << u"a=b"_s << u"a=b"_s;
        QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << u"\"a\r\r\nb\""_s;
        QTest::newRow("CR LF at the end") << u"a\r\n"_s << u"\"a\r\n\""_s;
        QTest::newRow("lone CR") << u"a\rb"_s << u"\"a\rb\""_s;
        // With the apostrophe in front the tab is no longer at the edge, so no quotes are needed.
        // The carriage return in the next row needs them even behind the apostrophe.
        QTest::newRow("leading tab") << u"\t=1+2"_s << u"'\t=1+2"_s;
        QTest::newRow("leading CR") << u"\r=1+2"_s << u"\"'\r=1+2\""_s;
    }
    void quote()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(CsvQuote(text), quoted);
        // Read back as the first cell of a data row and as a later one.
        for (const QString &end : {u"\n"_s, u"\r\n"_s}) {
            // In the first cell a hash could be taken for a comment; in the last one a carriage
            // return in the text comes close to the line end. The text must come back unchanged
            // from both places and with both line ends.
            const TCsvTable table = ParseCsv(u"a;b"_s + end + CsvQuote(text) + u";x"_s + end + u"y;"_s + CsvQuote(text) + end);
            QCOMPARE(table.Rows, (TRows{{text, u"x"_s}, {u"y"_s, text}}));
        }
    }

    void writeFile()
    {
        const QStringList lines{u"port;name"_s, u"1/1/5;"_s + CsvQuote(u"Büro; 2. OG"_s)};
        // Expected are the byte-order mark, CR LF after each line including the last, and ü as two
        // bytes of UTF-8.
        QCOMPARE(CsvFileBytes(lines), QByteArray("\xEF\xBB\xBFport;name\r\n1/1/5;\"B\xC3\xBCro; 2. OG\"\r\n"));
        QCOMPARE(CsvFileBytes({}), QByteArray("\xEF\xBB\xBF"));
        QTemporaryDir dir;
        // An existing, longer file is replaced whole.
        const QString file = WriteTemp(dir, QByteArray(200, 'x'));
        QVERIFY(!file.isEmpty());
        // The 200 bytes written before are more than the new content, so without truncation their
        // rest would follow it.
        WriteCsvFile(file, lines);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), CsvFileBytes(lines));
        const TCsvTable table = ReadCsv(file);
        QCOMPARE(table.Rows, (TRows{{u"1/1/5"_s, u"Büro; 2. OG"_s}}));
        // Missing directories are not created; the write fails instead.
        QVERIFY_THROWS_EXCEPTION(EFileError, WriteCsvFile(dir.filePath(u"kein/ordner/out.csv"_s), lines));
    }

    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << u"AP Flur"_s << u"AP Flur"_s;
        // Unlike CsvQuote this replaces characters and adds no quotes: a semicolon becomes a
        // comma, so the field can't be split there, but the text doesn't read back as it was.
        QTest::newRow("semicolons") << u"a;b;"_s << u"a,b,"_s;
        // CR and LF each become a blank, so CR LF leaves two.
        QTest::newRow("line breaks") << u"a\r\nb\nc"_s << u"a  b c"_s;
        QTest::newRow("quotes stay") << u"\"x\""_s << u"\"x\""_s;
        QTest::newRow("formula") << u"=cmd|' /C calc'!A0"_s << u"'=cmd|' /C calc'!A0"_s;
        QTest::newRow("at after line break removal") << u"@x\ny"_s << u"'@x y"_s;
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvField(text), field);
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"Hauptgebäude Keller"_s << u"Hauptgebäude Keller"_s;
        QTest::newRow("trimmed") << u"  Lab  "_s << u"Lab"_s;
        // Each refused character gives its own underscore, with no merging: nine characters, nine
        // underscores.
        QTest::newRow("every refused character") << u"a\"*/:<>?\\|b"_s << u"a_________b"_s;
        QTest::newRow("control characters") << u"a\tb\x01"_s << u"a_b_"_s;
        QTest::newRow("empty") << u""_s << u"Stack"_s;
        // The name is trimmed before it is checked for being empty; in the other order blanks
        // would give an empty name and not Stack.
        QTest::newRow("blanks only") << u"   "_s << u"Stack"_s;
        QTest::newRow("dots and dashes stay") << u"ICX-7150.2"_s << u"ICX-7150.2"_s;
    }
    void safeFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(SafeFileName(text), name);
    }
};

// The .moc include has to follow the class, because a class with Q_OBJECT that is defined in a
// .cpp file needs its generated code in the same file.
TALMERO_TEST(TestCsvText)
#include "tst_csvtext.moc"
