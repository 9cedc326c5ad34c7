// A plain INI file: "[section]" lines and "key=value" lines, values kept verbatim
// (no quoting, no escapes, so Windows paths stay as typed). Sections and keys are
// found without regard to case; comments and unknown lines survive a rewrite.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace Kelmar {

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file when it exists (a missing file gives an empty one); EFileError when unreadable.
    explicit TIniFile(QString FileName);

    static TIniFile FromText(const QString &Text, QString FileName = {});

    const QString &FileName() const { return FFileName; }

    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Key) const;
    QStringList ReadSection(const QString &Section) const; // the keys in file order

    QString ReadString(const QString &Section, const QString &Key, const QString &Default = {}) const;
    // A decimal integer; a missing entry or one that is not an integer gives the default.
    int ReadInteger(const QString &Section, const QString &Key, int Default) const;
    // Any integer other than 0 is true; a missing entry or one that is not an integer gives the default.
    bool ReadBool(const QString &Section, const QString &Key, bool Default) const;

    // The value is written as it is; line breaks, which a line-based file cannot hold, become blanks.
    // A key that could not be read back as itself (control characters, "=", a leading "[", ";"
    // or "#", blanks around it) raises EConfigError; the file is left unchanged.
    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Key, int Value);
    void WriteBool(const QString &Section, const QString &Key, bool Value); // 1 or 0
    void DeleteKey(const QString &Section, const QString &Key);

    QString ToText() const;
    // Writes the file in one step (temporary file, flush, rename); EFileError on failure.
    void Save() const;

private:
    struct TLine {
        bool IsEntry = false;
        QString Key;   // entries
        QString Value; // entries
        QString Raw;   // comments, blank and unknown lines
    };
    struct TSection {
        QString Name; // empty for the lines before the first section header
        std::vector<TLine> Lines;
    };

    void Parse(const QString &Text);
    const TSection *FindSection(const QString &Section) const;
    TSection *FindSection(const QString &Section);
    const TLine *FindEntry(const QString &Section, const QString &Key) const;

    QString FFileName;
    std::vector<TSection> FSections;
};

} // namespace Kelmar
