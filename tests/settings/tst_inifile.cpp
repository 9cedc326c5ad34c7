// The plain INI file: reading, verbatim writing, preserving other lines, atomic saving.
#include "core/errors.h"
#include "platformlines.h"
#include "settings/inifile.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Kelmar;
using namespace Qt::StringLiterals;
using KelmarTest::PlatformLines;

namespace {
// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison in the calling test.
QByteArray ReadBytes(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is opened without QIODevice::Text, so line ends arrive exactly as stored and a
    // comparison covers the real bytes on disk.
    return file.readAll();
}

// The Qt Test macros return from the function they stand in, so this helper has to be void, and by
// default a failure here leaves only the helper while the calling test runs on.
void WriteBytes(const QString &FileName, const QByteArray &Data)
{
    QFile file(FileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile destructor flushes and closes the file on return, so a TIniFile opened afterwards
    // sees the complete content.
    QCOMPARE(file.write(Data), Data.size());
}

// Everything in the folder except the given names: left-over temporary files.
QStringList StrayFiles(const QString &Folder, const QStringList &Expected)
{
    // QDir::Hidden matters because a temporary file may have a name starting with a dot. Folders
    // are not listed, so a folder standing in the way of a save does not count as stray.
    QStringList stray = QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Removing a name that is not in the list does nothing, so this helper does not prove that the
    // expected files exist.
    for (const QString &name : Expected)
        stray.removeAll(name);
    return stray;
}
} // namespace

// Qt Test runs each slot as a test, and a slot with a matching _data slot once per row. The tests
// share no state: each builds its object from text or works in a temporary folder of its own, so
// their order does not matter.
class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // One text serves all rows but the last. The adjacent literals are joined before the _s
        // suffix applies, and each doubled backslash in the source is a single one in the text.
        const QString ini = u"top=before any section\n"
                            u"[ssh]\n"
                            u"plink=C:\\Program Files\\PuTTY\\plink.exe\n"
                            u"  user  =  admin  \n"
                            u"; port=1\n"
                            u"# hostkey=x\n"
                            u"port=22\n"
                            u"port=23\n"
                            u"[ Sites ]\n"
                            u"dir=\\\\server\\share\\Standorte\n"
                            u"last=\n"
                            u"formula=a=b=c\n"
                            u"quoted=\"x\"\n"_s;
        QTest::newRow("backslashes kept") << ini << u"ssh"_s << u"plink"_s << u"C:\\Program Files\\PuTTY\\plink.exe"_s;
        QTest::newRow("UNC path kept") << ini << u"sites"_s << u"dir"_s << u"\\\\server\\share\\Standorte"_s;
        QTest::newRow("blanks around key and value") << ini << u"ssh"_s << u"user"_s << u"admin"_s;
        QTest::newRow("section and key ignore case") << ini << u"SSH"_s << u"PLINK"_s << u"C:\\Program Files\\PuTTY\\plink.exe"_s;
        // The text holds port=22 and then port=23; the earlier line wins, so the answer is 22.
        QTest::newRow("first of equal keys") << ini << u"ssh"_s << u"port"_s << u"22"_s;
        // The key asked for is what stands before the equals sign on the commented line, so this
        // row would fail if comment lines were split like ordinary ones.
        QTest::newRow("semicolon comment") << ini << u"ssh"_s << u"; port"_s << u"<none>"_s;
        // Here the key is asked for without its mark, so the row would fail if the parser dropped
        // the # and kept the rest.
        QTest::newRow("hash comment") << ini << u"ssh"_s << u"hostkey"_s << u"<none>"_s;
        QTest::newRow("empty value is a value") << ini << u"sites"_s << u"last"_s << u""_s;
        QTest::newRow("only the first = splits") << ini << u"sites"_s << u"formula"_s << u"a=b=c"_s;
        QTest::newRow("quotes are part of the value") << ini << u"sites"_s << u"quoted"_s << u"\"x\""_s;
        QTest::newRow("key of another section") << ini << u"sites"_s << u"plink"_s << u"<none>"_s;
        // The line must stay out of reach even when the section name asked for is empty.
        QTest::newRow("line before any section") << ini << u""_s << u"top"_s << u"<none>"_s;
        QTest::newRow("missing section") << ini << u"secrets"_s << u"pw_1"_s << u"<none>"_s;
        // The carriage return must go with the line end; otherwise the value would read as the
        // path plus a trailing CR and the comparison would fail.
        QTest::newRow("CR LF line ends") << u"[ssh]\r\nplink=C:\\p.exe\r\nuser=x\r\n"_s << u"ssh"_s << u"plink"_s
                                         << u"C:\\p.exe"_s;
    }
    void readString()
    {
        QFETCH(QString, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const TIniFile ini = TIniFile::FromText(text);
        QCOMPARE(ini.ReadString(section, key, u"<none>"_s), expected);
        QCOMPARE(ini.ValueExists(section, key), expected != u"<none>"_s);
    }

    void readIntegerAndBool_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("integer"); // with default 42
        QTest::addColumn<bool>("boolTrueDefault");
        // The two bool columns differ only where the text is no valid integer, because only then
        // does the default decide. For a valid integer, zero is false and the other values are
        // true, -1 included.
        QTest::addColumn<bool>("boolFalseDefault");
        QTest::newRow("one") << u"1"_s << 1 << true << true;
        QTest::newRow("zero") << u"0"_s << 0 << false << false;
        QTest::newRow("other integer") << u"7"_s << 7 << true << true;
        QTest::newRow("negative") << u"-1"_s << -1 << true << true;
        QTest::newRow("blanks trimmed") << u"  12  "_s << 12 << true << true;
        QTest::newRow("word") << u"ja"_s << 42 << true << false;
        QTest::newRow("empty") << u""_s << 42 << true << false;
        QTest::newRow("hex") << u"0x10"_s << 42 << true << false;
        // 99999999999 is above the 32-bit limit of 2147483647; the result is the default 42, not a
        // clamped or wrapped number.
        QTest::newRow("too large") << u"99999999999"_s << 42 << true << false;
        QTest::newRow("decimal point") << u"1.5"_s << 42 << true << false;
    }
    void readIntegerAndBool()
    {
        QFETCH(QString, value);
        QFETCH(int, integer);
        QFETCH(bool, boolTrueDefault);
        QFETCH(bool, boolFalseDefault);
        // The "empty" row produces the line v= with nothing after it, so the key exists and still
        // yields the defaults, just as the absent key at the end of this test does.
        const TIniFile ini = TIniFile::FromText(u"[options]\nv="_s + value + u"\n"_s);
        QCOMPARE(ini.ReadInteger(u"options"_s, u"v"_s, 42), integer);
        QCOMPARE(ini.ReadBool(u"options"_s, u"v"_s, true), boolTrueDefault);
        QCOMPARE(ini.ReadBool(u"options"_s, u"v"_s, false), boolFalseDefault);
        QCOMPARE(ini.ReadInteger(u"options"_s, u"missing"_s, 42), 42);
    }

    // Values go to the file exactly as given: no quotes, no doubled backslashes.
    void writeIsVerbatim()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(u"settings.ini"_s);
        TIniFile ini(name);
        ini.WriteString(u"ssh"_s, u"plink"_s, u"C:\\Program Files\\PuTTY\\plink.exe"_s);
        ini.WriteBool(u"ssh"_s, u"savepasswords"_s, true);
        ini.WriteString(u"sites"_s, u"dir"_s, u"\\\\srv\\Netz Laufwerk\\Ruckus-Standorte Ä"_s);
        ini.WriteInteger(u"columns"_s, u"ports2_sort"_s, -1);
        ini.WriteBool(u"columns"_s, u"ports2_sortdesc"_s, false);
        ini.Save();
        // Sections appear in the order of their first write, with a blank line between them, and
        // bools are stored as 1 and 0. The bytes C3 84 are the UTF-8 form of Ä, which pins the
        // encoding of the saved file.
        QCOMPARE(ReadBytes(name), PlatformLines(QByteArray("[ssh]\n"
                                                           "plink=C:\\Program Files\\PuTTY\\plink.exe\n"
                                                           "savepasswords=1\n"
                                                           "\n"
                                                           "[sites]\n"
                                                           "dir=\\\\srv\\Netz Laufwerk\\Ruckus-Standorte \xC3\x84\n"
                                                           "\n"
                                                           "[columns]\n"
                                                           "ports2_sort=-1\n"
                                                           "ports2_sortdesc=0\n")));
        // Reading through a second object proves that the value survives the trip through the
        // disk, not just in the memory of the first.
        const TIniFile again(name);
        QCOMPARE(again.ReadString(u"sites"_s, u"dir"_s), u"\\\\srv\\Netz Laufwerk\\Ruckus-Standorte Ä"_s);
    }

    // A rewrite changes the written keys only; comments, unknown sections and order survive.
    void rewriteKeepsOtherLines()
    {
        TIniFile ini = TIniFile::FromText(u"; written by hand\n"
                                          u"[ssh]\n"
                                          u"plink=old.exe\n"
                                          u"; note about the port\n"
                                          u"Port=22\n"
                                          u"\n"
                                          u"[custom]\n"
                                          u"keep=me\n"_s);
        // Names match without regard to case, and the spelling already in the file stays: the
        // result still says [ssh] and plink.
        ini.WriteString(u"SSH"_s, u"PLINK"_s, u"new.exe"_s);
        // A new key goes below the last entry of its section but above the blank line that
        // separates it from [custom].
        ini.WriteString(u"ssh"_s, u"savepasswords"_s, u"0"_s);
        ini.WriteString(u"secrets"_s, u"pw_1"_s, u"dpapi:AAAA"_s);
        QCOMPARE(ini.ToText(), PlatformLines(u"; written by hand\n"
                                             u"[ssh]\n"
                                             u"plink=new.exe\n"
                                             u"; note about the port\n"
                                             u"Port=22\n"
                                             u"savepasswords=0\n"
                                             u"\n"
                                             u"[custom]\n"
                                             u"keep=me\n"
                                             u"\n"
                                             u"[secrets]\n"
                                             u"pw_1=dpapi:AAAA\n"_s));
    }

    void deleteKey()
    {
        TIniFile ini = TIniFile::FromText(u"[ssh]\nhost=a\nuser=b\nHOST=c\n[other]\nhost=d\n"_s);
        // Both host=a and HOST=c must go. Since reading takes the first of equal keys, removing
        // just one would bring the other value to light.
        ini.DeleteKey(u"ssh"_s, u"host"_s);
        // Deleting from a section that does not exist neither raises nor adds that section.
        ini.DeleteKey(u"missing"_s, u"host"_s);
        QCOMPARE(ini.ToText(), PlatformLines(u"[ssh]\nuser=b\n[other]\nhost=d\n"_s));
        QCOMPARE(ini.ReadSection(u"ssh"_s), QStringList{u"user"_s});
    }

    // A line break in a value would start new lines (even a new section): it becomes a blank.
    void lineBreakInValue()
    {
        TIniFile ini;
        // CR LF counts as one break and gives one blank, as do the lone LF and the lone CR, so
        // three breaks become three blanks.
        ini.WriteString(u"sites"_s, u"dir"_s, u"D:\\x\r\n[secrets]\npw_1=dpapi:AAAA\rend"_s);
        // The text is parsed again because only a fresh parse shows whether the value would split
        // into further lines.
        const TIniFile again = TIniFile::FromText(ini.ToText());
        QCOMPARE(again.ReadString(u"sites"_s, u"dir"_s), u"D:\\x [secrets] pw_1=dpapi:AAAA end"_s);
        QVERIFY(!again.SectionExists(u"secrets"_s));
    }

    // A key that would break the file's structure is refused; the file stays as it was.
    void unsafeKeyRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("line break and section") << u"pw_x\n[options]\nwritemem=0\nx"_s;
        QTest::newRow("carriage return") << u"pw_x\r"_s;
        QTest::newRow("tab") << u"pw_\tx"_s;
        // Reading splits at the first equals sign, so this key would come back as stack_a with a
        // value starting with b=.
        QTest::newRow("equals sign") << u"stack_a=b"_s;
        QTest::newRow("section start") << u"[options]"_s;
        // A line starting like this is read as a comment, so the stored value could never be found
        // again.
        QTest::newRow("comment start") << u";pw_x"_s;
        QTest::newRow("hash start") << u"#pw_x"_s;
        // Reading trims blanks around keys, so this one would come back as pw_x, a different key.
        QTest::newRow("blank around") << u" pw_x"_s;
        QTest::newRow("empty") << QString();
    }
    void unsafeKeyRefused()
    {
        QFETCH(QString, key);
        TIniFile ini = TIniFile::FromText(u"[options]\nwritemem=1\n[secrets]\npw_a=dpapi:AAAA\n"_s);
        // Taken before the refused write, so the comparison after it also catches a change made
        // before the exception was raised.
        const QString before = ini.ToText();
        QVERIFY_THROWS_EXCEPTION(EConfigError, ini.WriteString(u"secrets"_s, key, u"dpapi:BBBB"_s));
        QCOMPARE(ini.ToText(), before);
        // A key of the program's own form is written and read back.
        ini.WriteString(u"secrets"_s, u"pw_aaaaaaaa-0000-4000-8000-000000000001"_s, u"dpapi:CCCC"_s);
        const TIniFile again = TIniFile::FromText(ini.ToText());
        QCOMPARE(again.ReadString(u"secrets"_s, u"pw_aaaaaaaa-0000-4000-8000-000000000001"_s), u"dpapi:CCCC"_s);
        // The two keys are pw_a from the start text and the one just written; a remnant of the
        // refused key would raise the count.
        QCOMPARE(again.ReadSection(u"secrets"_s).size(), 2);
        QCOMPARE(again.ReadBool(u"options"_s, u"writemem"_s, false), true);
    }

    void readEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << QByteArray("[sites]\ndir=C:\\M\xC3\xBCller\n") << u"C:\\Müller"_s;
        // The byte order mark sits directly before the first bracket; if it were kept, the line
        // would not start with [ and the section would be missed.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[sites]\ndir=C:\\M\xC3\xBCller\n") << u"C:\\Müller"_s;
        // FC followed by a plain letter is not valid UTF-8, which forces the other decoding. Byte
        // 80 is the euro sign in Windows-1252 but a control character in Latin-1, so the row tells
        // those two apart.
        QTest::newRow("Windows-1252") << QByteArray("[sites]\r\ndir=C:\\M\xFCller \x80\r\n") << u"C:\\Müller €"_s;
    }
    void readEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString name = dir.filePath(u"settings.ini"_s);
        WriteBytes(name, bytes);
        QCOMPARE(TIniFile(name).ReadString(u"sites"_s, u"dir"_s), expected);
    }

    void missingFileIsEmpty()
    {
        QTemporaryDir dir;
        const TIniFile ini(dir.filePath(u"none.ini"_s));
        QVERIFY(ini.ReadSection(u"ssh"_s).isEmpty());
        // A null and an empty QString compare equal, so this checks for no text, not for nullness.
        QCOMPARE(ini.ToText(), QString());
    }

    // The new content arrives under a new inode by rename; the old file's mode is kept and
    // no temporary file is left behind.
    void saveReplacesAtomically()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(u"settings.ini"_s);
        WriteBytes(name, "[ssh]\nplink=old\n");
#ifndef Q_OS_WIN // inodes and mode bits are POSIX's
        // 0640 is set explicitly because it differs from the 0600 of a typical temporary file and
        // the 0644 of a usual new file, so a mode that was not carried over is noticed.
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0640), 0);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &before), 0);
#endif

        TIniFile ini(name);
        ini.WriteString(u"ssh"_s, u"plink"_s, u"new"_s);
        ini.Save();

#ifndef Q_OS_WIN
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &after), 0);
        // Writing in place would keep the inode. With a rename, old and new file exist side by
        // side for a moment, so their numbers must differ.
        QVERIFY(before.st_ino != after.st_ino);
        // The mask drops the file type bits that st_mode also carries and leaves the permission
        // bits to compare.
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
#endif
        QCOMPARE(ReadBytes(name), PlatformLines(QByteArray("[ssh]\nplink=new\n")));
        QCOMPARE(StrayFiles(dir.path(), {u"settings.ini"_s}), QStringList());
    }

    // A save that cannot finish raises, leaves the old file as it was and no temporary file.
    void saveFailureKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(u"blocked.ini"_s);
        QVERIFY(QDir().mkpath(blocked + u"/inside"_s)); // a non-empty folder cannot be renamed over
        // The second argument names the target of Save; the content comes from the text alone.
        TIniFile ini = TIniFile::FromText(u"[ssh]\nplink=x\n"_s, blocked);
        QVERIFY_THROWS_EXCEPTION(EFileError, ini.Save());
        QCOMPARE(StrayFiles(dir.path(), {}), QStringList());

        // Here the parent folder does not exist, so the save fails for another reason than the
        // blocked target above.
        TIniFile nowhere = TIniFile::FromText(u"[ssh]\nplink=x\n"_s, dir.filePath(u"missing/settings.ini"_s));
        QVERIFY_THROWS_EXCEPTION(EFileError, nowhere.Save());
        // Save must not create the missing folder on its way to failing.
        QVERIFY(!QFileInfo::exists(dir.filePath(u"missing"_s)));
    }
};

TALMERO_TEST(TestIniFile)
#include "tst_inifile.moc"
