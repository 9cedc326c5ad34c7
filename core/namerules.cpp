// The rule for names typed at the switch's command line and the visible form of a name
// that breaks it.
#include "core/namerules.h"

#include <QChar>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Calls Visit(code point, index of its first UTF-16 unit) for every character of Text; an
// unpaired surrogate is passed as it stands.
template <typename TVisit>
void ForEachCodePoint(const QString &Text, TVisit Visit)
{
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && Text.at(i + 1).isLowSurrogate()) {
            if (!Visit(QChar::surrogateToUcs4(c, Text.at(i + 1)), i))
                return;
            ++i;
        } else if (!Visit(char32_t(c.unicode()), i)) {
            return;
        }
    }
}

QString CodeOf(char32_t C)
{
    return u"U+%1"_s.arg(uint(C), 4, 16, QChar(u'0')).toUpper();
}

// "das Steuerzeichen DEL (U+007F)", "ein „?“", "das Zeichen U+202E".
QString Describe(char32_t C)
{
    if (C == u'?')
        return u"ein „?“ (ruft am Switch die Hilfe auf)"_s;
    QString name;
    switch (C) {
    case 0x00: name = u"NUL"_s; break;
    case 0x08: name = u"Backspace"_s; break;
    case 0x09: name = u"Tabulator"_s; break;
    case 0x0A: name = u"Zeilenvorschub (LF)"_s; break;
    case 0x0D: name = u"Wagenrücklauf (CR)"_s; break;
    case 0x1B: name = u"ESC"_s; break;
    case 0x7F: name = u"DEL"_s; break;
    case 0x85: name = u"NEL"_s; break;
    case 0x2028: name = u"Zeilentrenner"_s; break;
    case 0x2029: name = u"Absatztrenner"_s; break;
    default:
        if (C >= 0x01 && C <= 0x1A)
            name = u"Strg+"_s + QChar(char16_t(u'A' + (C - 1)));
        break;
    }
    if (name.isEmpty())
        return (C < 0x20 || (C >= 0x7F && C <= 0x9F) ? u"das Steuerzeichen "_s : u"das nicht druckbare Zeichen "_s)
            + CodeOf(C);
    return u"das Steuerzeichen %1 (%2)"_s.arg(name, CodeOf(C));
}

QString NameProblem(const QString &Label, const QString &Name, int MaxLength)
{
    if (const QString problem = NameCharProblem(Name); !problem.isEmpty())
        return Label + u' ' + problem + u" – erlaubt sind nur druckbare Zeichen ohne „?“."_s;
    if (Name.size() > MaxLength)
        return u"%1 ist zu lang: %2 Zeichen, der Switch nimmt höchstens %3."_s.arg(Label).arg(Name.size()).arg(MaxLength);
    return {};
}

} // namespace

bool IsNameChar(char32_t C)
{
    if (C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == u'?')
        return false;
    switch (QChar::category(C)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

QString NameCharProblem(const QString &Name)
{
    QString problem;
    ForEachCodePoint(Name, [&problem](char32_t C, qsizetype Index) {
        if (IsNameChar(C))
            return true;
        problem = u"enthält %1 an Stelle %2"_s.arg(Describe(C)).arg(Index + 1);
        return false;
    });
    return problem;
}

QString PortNameProblem(const QString &Name)
{
    return NameProblem(u"Der Portname"_s, Name, PortNameMaxLength);
}

QString VlanNameProblem(const QString &Name)
{
    return NameProblem(u"Der VLAN-Name"_s, Name, VlanNameMaxLength);
}

QString GroupNameProblem(const QString &Name)
{
    return NameProblem(u"Der Gruppenname"_s, Name, GroupNameMaxLength);
}

QString VisibleName(const QString &Name)
{
    bool clean = true;
    ForEachCodePoint(Name, [&clean](char32_t C, qsizetype) { return clean = IsNameChar(C) || C == u'?'; });
    if (clean)
        return Name;
    QString shown;
    shown.reserve(Name.size() + 8);
    ForEachCodePoint(Name, [&shown](char32_t C, qsizetype) {
        if (IsNameChar(C) || C == u'?')
            shown += QString::fromUcs4(&C, 1);
        else if (C < 0x20)
            shown += QChar(char16_t(0x2400 + C));
        else if (C == 0x7F)
            shown += QChar(char16_t(0x2421));
        else
            shown += u'<' + CodeOf(C) + u'>';
        return true;
    });
    return shown;
}

bool CliLineUnsafe(const QString &Line)
{
    bool unsafe = false;
    ForEachCodePoint(Line, [&unsafe](char32_t C, qsizetype) { return !(unsafe = !IsNameChar(C)); });
    return unsafe;
}

} // namespace Kelmar
