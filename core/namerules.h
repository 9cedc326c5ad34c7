// What a port or VLAN name may hold before it is typed at the switch's command line, and how a
// name that breaks the rule is shown. The switch's line editor acts on control characters as
// they are typed (DEL and backspace erase, Ctrl-U/W erase the line or a word, ESC starts a
// sequence, tab completes, CR and LF end the line) and "?" prints help in the middle of a line,
// so a name holding one of them becomes another command.
#pragma once

#include <QString>
#include <QStringList>

namespace Kelmar {

// "vlan N name X" takes at most 32 characters.
inline constexpr int VlanNameMaxLength = 32;
// "port-name" takes at most 255 characters on FastIron 08.0.x (Brocade/Ruckus "FastIron
// Management Configuration Guide, 08.0.60", section "Assigning port names": the name is an
// alphanumeric string of up to 255 characters that may contain blanks).
inline constexpr int PortNameMaxLength = 255;
// What the group dialog takes.
inline constexpr int GroupNameMaxLength = 80;

// True when C may stand in a name typed at the switch: a printable character other than "?".
// Refused: C0 and C1 control characters, DEL, line and paragraph separators, format
// characters (such as bidirectional overrides), unpaired surrogates, private-use and
// unassigned code points, and "?".
bool IsNameChar(char32_t C);

// Why Name cannot be typed at the switch: the first character it must not hold (named, with
// its position), as a German sentence without a subject such as "enthält das Steuerzeichen
// DEL (U+007F) an Stelle 7". Empty when every character may stand.
QString NameCharProblem(const QString &Name);

// The German reason why Name cannot be planned as the port name or VLAN name ("Portname …",
// "VLAN-Name …"): a refused character or more characters than the switch takes. Empty when it
// can. An empty name has no problem (it removes a port name).
QString PortNameProblem(const QString &Name);
QString VlanNameProblem(const QString &Name);
// The same for the name of a port group ("Der Gruppenname …"): it is not sent to a switch, but
// shows in lists, logs and messages beside the names that are, so the same characters count.
QString GroupNameProblem(const QString &Name);

// Name with every refused character replaced by a visible stand-in: the control pictures
// U+2400.. for C0 controls and DEL, "<U+XXXX>" for the others; "?" stays. For showing names read
// from a switch or a file.
QString VisibleName(const QString &Name);

// True when Line holds a character that must never reach the switch's command line.
bool CliLineUnsafe(const QString &Line);

} // namespace Kelmar
