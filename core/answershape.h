// Whether an answer of the switch has the shape of what was asked for. A command the switch
// refuses ("Invalid input -> …"), an empty answer or one cut short is no configuration and no
// table: storing it as one would make a later plan remove every VLAN the switch really has.
#pragma once

#include <QString>

namespace Kelmar {

// True when Line (blanks around it aside) is one of the switch's command-line error lines:
// "Invalid input -> …", "Ambiguous input -> …", "Incomplete command.", "Unrecognized
// command", "Type ? for a list", "Error - …" or a "%"-form such as "% Invalid input".
bool IsCliErrorLine(const QString &Line);

// The first non-empty line of Text, trimmed, shown with ScreenField and cut to a readable
// length; "(keine Ausgabe)" when Text holds none.
QString FirstAnswerLine(const QString &Text);

// Why Text is not a configuration as "show running-config" prints it; empty when it is. The
// configuration opens with "Current configuration:" and closes with "end" (blank lines
// around them aside) and holds no error line outside a banner's text. The reason is
// "Der Switch hat keine Konfiguration geliefert: " and the first line of Text.
QString RunningConfigProblem(const QString &Text);

// Why Text is not the table "show interfaces brief" prints; empty when it is. The table has
// the header line "Port  Link  State …" and no error line. The reason is "Der Switch hat keine
// Port-Status-Tabelle geliefert: " and the first line of Text.
QString InterfacesBriefProblem(const QString &Text);

// Why Text is no answer of a device table ("show mac-address", "show arp", "show lldp
// neighbors detail"); empty when it may be one. These tables have no header every firmware
// prints (an empty table may print nothing at all), so only an error line as the first line
// counts. The reason names Command and the first line of Text.
QString DeviceTableProblem(const QString &Command, const QString &Text);

} // namespace Kelmar
