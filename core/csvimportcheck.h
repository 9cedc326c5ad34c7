// The checks of the port and VLAN list imports, before anything is planned: every problem
// of the file at once (line, column, value, reason), the VLANs a port list would create, and
// the entries to plan when there is no problem. Pure functions of the table read and the
// stack's state and VLAN plans; the window only asks and plans.
#pragma once

#include "core/csvtext.h"
#include "core/portkeys.h"
#include "core/switchstate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Kelmar {

// One problem of an import file.
struct TCsvProblem {
    int Line = 0;    // line of the file the row starts on
    QString Column;  // header cell as read (lower case)
    QString Value;   // the cell as read
    QString Reason;  // German

    bool operator==(const TCsvProblem &) const = default;
};

// "Zeile 3, Spalte „port“, Wert „1/1/99“: reason", the value shown with VisibleName and
// shortened to 40 characters.
QString CsvProblemText(const TCsvProblem &Problem);
// What refuses an import: Title (such as "CSV"), how many problems, that nothing was taken
// over, and the problems one a line (the first 20, then how many more).
QString CsvProblemsMessage(const QString &Title, const QList<TCsvProblem> &Problems);

// One port of a data row of a port list.
struct TPortCsvEntry {
    int Line = 0;
    TPortKey Port = 0;
    int Untagged = 0;       // 0: unchanged
    bool SetTagged = false; // the tagged cell holds a list or "-"
    bool AddTagged = false; // "+list": added to the planned tagged VLANs
    TVlanIds Tagged;
    QString Name;           // empty: unchanged

    bool operator==(const TPortCsvEntry &) const = default;
};

struct TPortCsvImport {
    QList<TPortCsvEntry> Entries; // in file order, one per port of each row
    QList<TCsvProblem> Problems;
    TVlanIds NewVlans;            // ascending: VLANs the file uses that are neither there nor planned
};

// The port list "port;untagged;tagged;name" (with the aliases of each column) against the
// stack: unknown ports (TPortPresence), VLAN ids outside 1-4095, VLANs marked for deletion
// (Deleted) and names that break the name rule are problems; VLANs not in Known are listed in
// NewVlans. Rows whose cells are all empty are skipped. Raises EConfigError when the file has
// no port column.
TPortCsvImport CheckPortCsv(const TCsvTable &Csv, const TSwitchState &State, const TVlanIds &Known,
                            const TVlanIds &Deleted);

// "VLAN 4000 existiert nicht – anlegen?" or "VLANs 31, 32 existieren nicht – anlegen?".
QString NewVlansQuestion(const TVlanIds &Vids);

// One data row of a VLAN list.
struct TVlanCsvEntry {
    int Line = 0;
    int Vid = 0;
    QString Name; // double quotes removed; empty: unchanged

    bool operator==(const TVlanCsvEntry &) const = default;
};

struct TVlanCsvImport {
    QList<TVlanCsvEntry> Entries;
    QList<TCsvProblem> Problems;
};

// The VLAN list "vlan;name": ids outside 1-4095 and names that break the name rule are
// problems; a name longer than 32 characters is cut to 32 (after the rule). Raises
// EConfigError when the file has no VLAN column.
TVlanCsvImport CheckVlanCsv(const TCsvTable &Csv);

} // namespace Kelmar
