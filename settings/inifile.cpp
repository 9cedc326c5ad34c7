// A plain INI file with atomic saving.
#include "settings/inifile.h"

#include "core/errors.h"
#include "core/textcodec.h"
#include "core/textutil.h"
#include "core/atomicfile.h"

#include <QFileInfo>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
// Finding, overwriting and deleting all compare names through here, so they agree on what is the
// same name: "Skin" and "skin" are one key.
bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

#ifdef Q_OS_WIN
constexpr QStringView LineEnd = u"\r\n";
#else
constexpr QStringView LineEnd = u"\n";
#endif
// A key that would not read back as the same key of the same section: a line break (or
// any control character) would start a new line, "=" would split it, and "[", ";" or "#"
// at its start would make it a section header or a comment.
bool IsSafeKey(const QString &Key)
{
    // Parse trims keys, so one with blanks around it would come back as a different key.
    if (Key.isEmpty() || Key != Key.trimmed() || Key.startsWith(u'[') || Key.startsWith(u';') || Key.startsWith(u'#'))
        return false;
    for (QChar c : Key)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'=')
            return false;
    return true;
}
} // namespace

TIniFile::TIniFile(QString FileName) : FFileName(std::move(FileName))
{
    // A missing file leaves FSections empty, without even the unnamed first section that Parse
    // creates; WriteString adds it when needed.
    if (QFileInfo::exists(FFileName))
        Parse(ReadTextFile(FFileName));
}

TIniFile TIniFile::FromText(const QString &Text, QString FileName)
{
    TIniFile ini;
    ini.FFileName = std::move(FileName);
    ini.Parse(Text);
    return ini;
}

void TIniFile::Parse(const QString &Text)
{
    FSections.clear();
    // The unnamed section takes the lines before the first header, so FSections.back() is valid
    // from the first line on.
    FSections.push_back({});
    QStringList lines = Text.split(u'\n');
    // "a=1\n" splits into "a=1" and an empty string. Kept, that string would become a blank line,
    // and the file would grow by one line with each load and save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // In "[ options ]" the bracket closes at index 10, so mid(1, 9) is trimmed to
            // "options". Without a "]" the line falls through and is handled like the lines below.
            if (close > 0) {
                FSections.push_back({trimmed.mid(1, close - 1).trimmed(), {}});
                continue;
            }
        }
        TLine entry;
        const qsizetype eq = trimmed.indexOf(u'=');
        // Only the first "=" splits, so a value may hold more of them: "pw_a=QUI=" gives key
        // "pw_a" and value "QUI=". A line starting with "=" has no key and is kept as Raw.
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            entry.IsEntry = true;
            entry.Key = trimmed.left(eq).trimmed();
            entry.Value = trimmed.mid(eq + 1).trimmed();
        } else {
            entry.Raw = line;
        }
        FSections.back().Lines.push_back(std::move(entry));
    }
}

const TIniFile::TSection *TIniFile::FindSection(const QString &Section) const
{
    // The first section of a name wins; entries in a later one of the same name are kept for
    // rewriting but not found. The unnamed section is skipped, so its entries cannot be looked up
    // either.
    for (const TSection &s : FSections)
        if (!s.Name.isEmpty() && SameName(s.Name, Section))
            return &s;
    return nullptr;
}

TIniFile::TSection *TIniFile::FindSection(const QString &Section)
{
    // std::as_const selects the const overload, which does the search; without it this method
    // would call itself endlessly.
    return const_cast<TSection *>(std::as_const(*this).FindSection(Section));
}

const TIniFile::TLine *TIniFile::FindEntry(const QString &Section, const QString &Key) const
{
    const TSection *section = FindSection(Section);
    if (!section)
        return nullptr;
    // The first of several equal keys counts, as with the Windows profile functions.
    for (const TLine &line : section->Lines)
        if (line.IsEntry && SameName(line.Key, Key))
            return &line;
    return nullptr;
}

bool TIniFile::SectionExists(const QString &Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const
{
    return FindEntry(Section, Key) != nullptr;
}

QStringList TIniFile::ReadSection(const QString &Section) const
{
    QStringList keys;
    if (const TSection *section = FindSection(Section))
        for (const TLine &line : section->Lines)
            if (line.IsEntry)
                keys << line.Key;
    return keys;
}

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    const TLine *entry = FindEntry(Section, Key);
    // An entry without a value ("key=") counts as present and gives an empty string, not Default.
    return entry ? entry->Value : Default;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Key, int Default) const
{
    const TLine *entry = FindEntry(Section, Key);
    if (!entry)
        return Default;
    bool ok = false;
    const int value = StrToInt(entry->Value, &ok);
    return ok ? value : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default) const
{
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    // Checked before anything changes, so a refused key leaves no empty new section behind.
    if (!IsSafeKey(Key))
        throw EConfigError(u"Der Schlüssel \"%1\" kann nicht in die Einstellungsdatei geschrieben werden "
                           u"(Steuerzeichen, \"=\" oder Abschnittszeichen)."_s.arg(Key.simplified()));
    QString value = Value;
    // "\r\n" goes first so that a Windows line break becomes one blank, not two.
    value.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');

    TSection *section = FindSection(Section);
    if (!section) {
        if (FSections.empty())
            FSections.push_back({});
        // A blank line before a new section keeps the file easy to read.
        TSection &last = FSections.back();
        const bool lastEmpty = last.Name.isEmpty() && last.Lines.empty();
        // Added after an entry, a comment or a bare header, but not when a blank line is already
        // there or nothing precedes the new section.
        if (!lastEmpty && (last.Lines.empty() || last.Lines.back().IsEntry || !last.Lines.back().Raw.trimmed().isEmpty()))
            last.Lines.push_back({});
        // push_back may move the sections in memory, so "last" must not be used after it and the
        // pointer is taken anew.
        FSections.push_back({Section, {}});
        section = &FSections.back();
    }
    for (TLine &line : section->Lines)
        if (line.IsEntry && SameName(line.Key, Key)) {
            // Only the value changes; the key keeps the file's spelling. Stopping at the first
            // match fits FindEntry, which reads that same entry.
            line.Value = value;
            return;
        }
    // New keys go after the section's last entry, before trailing blank lines or comments.
    auto at = section->Lines.end();
    // Only blank lines are stepped over; a comment stops the walk. After "a=1", "; note" and a
    // blank line, the new key lands between the note and the blank line.
    while (at != section->Lines.begin() && !std::prev(at)->IsEntry && std::prev(at)->Raw.trimmed().isEmpty())
        --at;
    section->Lines.insert(at, TLine{true, Key, value, {}});
}

void TIniFile::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TIniFile::WriteBool(const QString &Section, const QString &Key, bool Value)
{
    WriteString(Section, Key, Value ? u"1"_s : u"0"_s);
}

void TIniFile::DeleteKey(const QString &Section, const QString &Key)
{
    TSection *section = FindSection(Section);
    if (!section)
        return;
    // Removes every duplicate in the section; otherwise the next one would become the value that
    // FindEntry returns.
    std::erase_if(section->Lines, [&](const TLine &line) { return line.IsEntry && SameName(line.Key, Key); });
}

QString TIniFile::ToText() const
{
    QString text;
    for (const TSection &section : FSections) {
        if (!section.Name.isEmpty())
            text += u'[' + section.Name + u']' + LineEnd.toString();
        // Entries are rebuilt, so "a = 1" is written as "a=1"; Raw lines go out with their own
        // spacing.
        for (const TLine &line : section.Lines)
            text += (line.IsEntry ? line.Key + u'=' + line.Value : line.Raw) + LineEnd.toString();
    }
    return text;
}

void TIniFile::Save() const
{
    // With the default options an existing file is replaced and, outside Windows, keeps its
    // permissions.
    WriteFileAtomically(FFileName, ToText().toUtf8());
}

} // namespace Kelmar
