// Port and VLAN CSV over a stack's plan: the import as a whole (a faulty row changes nothing)
// and the port export's lines. Reading and writing the files is the caller's part.
#include "plan/stackplan.h"

#include "core/errors.h"
#include "core/textutil.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QStringList PortColumnNames{u"port"_s, u"ports"_s, u"interface"_s, u"schnittstelle"_s};
const QStringList UntaggedColumnNames{u"untagged"_s, u"native"_s, u"access"_s, u"pvid"_s};
const QStringList TaggedColumnNames{u"tagged"_s, u"trunk"_s};
const QStringList NameColumnNames{u"name"_s, u"port-name"_s, u"portname"_s, u"beschreibung"_s, u"description"_s};

constexpr int VlanNameLength = 32;

} // namespace

TPortCsvResult TStackPlan::ImportPortCsv(const TCsvTable &Csv)
{
    RequireState();
    const int colPort = CsvColumn(Csv.Header, PortColumnNames);
    if (colPort < 0)
        throw EConfigError(u"CSV: Spalte \"port\" fehlt. Erwartete Kopfzeile: port;untagged;tagged;name"_s);
    const int colUntagged = CsvColumn(Csv.Header, UntaggedColumnNames);
    const int colTagged = CsvColumn(Csv.Header, TaggedColumnNames);
    const int colName = CsvColumn(Csv.Header, NameColumnNames);

    // A faulty row leaves the plans exactly as they were before the import, not half-imported.
    const QList<TPortRow> savedRows = FRows;
    const QHash<TPortKey, int> savedIndex = FRowIndex;
    const QMap<int, TVlanPlan> savedVlans = FVlans;
    const QStringList savedCommands = FCommands;
    const auto restore = [&] {
        FRows = savedRows;
        FRowIndex = savedIndex;
        FVlans = savedVlans;
        FCommands = savedCommands;
    };
    const QSet<qint64> units = StackUnits();
    TPortCsvResult result;
    FCommands.clear();
    for (int r = 0; r < Csv.Rows.size(); ++r) {
        const QStringList &cells = Csv.Rows[r];
        try {
            const TPortKeys ports = ParsePortList(CsvCell(cells, colPort));
            RequireKnownUnits(ports, units);
            const QString untaggedCell = CsvCell(cells, colUntagged);
            const QString taggedCell = CsvCell(cells, colTagged);
            const QString nameCell = CsvCell(cells, colName);
            for (TPortKey port : ports) {
                if (ConfiguredGroupOf(port) && (!untaggedCell.isEmpty() || !taggedCell.isEmpty()))
                    ++result.GroupHits;
                const int index = FindOrAddRow(port);
                if (!untaggedCell.isEmpty()) {
                    bool ok = false;
                    int vid = StrToInt(untaggedCell, &ok);
                    if (!ok)
                        vid = 0;
                    if (vid < 1 || vid > 4095)
                        throw EConfigError(u"ungültiges Untagged-VLAN \"%1\""_s.arg(untaggedCell));
                    EnsureVlanPlanned(vid, u"CSV"_s, result.Notes);
                    FRows[index].SollU = vid;
                }
                if (taggedCell == u"-"_s) {
                    FRows[index].SollT.clear();
                } else if (!taggedCell.isEmpty()) {
                    QString list = taggedCell;
                    const bool adds = list.startsWith(u'+');
                    while (list.startsWith(u'+'))
                        list.remove(0, 1);
                    const TVlanIds vids = ParseVlanList(list);
                    for (int vid : vids)
                        EnsureVlanPlanned(vid, u"CSV"_s, result.Notes);
                    FRows[index].SollT = adds ? MergeVlans(FRows[index].SollT, vids) : vids;
                }
                FRows[index].DropUntaggedFromTagged();
                if (!nameCell.isEmpty())
                    FRows[index].SollName = nameCell;
                ++result.Entries;
            }
        } catch (const EKelmarError &e) {
            restore();
            throw EConfigError(u"CSV Datenzeile %1: %2"_s.arg(r + 1).arg(e.Message()));
        } catch (...) {
            restore();
            throw;
        }
    }
    return result;
}

QStringList TStackPlan::PortCsvLines() const
{
    QStringList lines{u"port;untagged;tagged;name"_s};
    for (const TPortRow &row : FRows) {
        // A name holding ";" or a quote is quoted, so that the import reads it back unchanged.
        lines.append(u"%1;%2;%3;%4"_s.arg(PortToStr(row.Port))
                         .arg(row.SollU)
                         .arg(row.SollT.isEmpty() ? u"-"_s : VlanListToStr(row.SollT), CsvQuote(row.SollName)));
    }
    return lines;
}

TVlanCsvResult TStackPlan::ImportVlanCsv(const TCsvTable &Csv)
{
    RequireState();
    const int idColumn = CsvColumn(Csv.Header, {u"vlan"_s, u"id"_s, u"vlan-id"_s, u"vid"_s});
    if (idColumn < 0)
        throw EConfigError(u"VLAN-CSV: Spalte \"vlan\" fehlt. Erwartete Kopfzeile: vlan;name"_s);
    const int nameColumn = CsvColumn(Csv.Header, {u"name"_s, u"vlan-name"_s, u"bezeichnung"_s});

    // Every row is checked before any plan changes, so a faulty file changes nothing.
    struct TEntry {
        int Vid;
        QString Name;
    };
    QList<TEntry> entries;
    for (int r = 0; r < Csv.Rows.size(); ++r) {
        const QString cell = CsvCell(Csv.Rows[r], idColumn);
        bool ok = false;
        const int vid = cell.trimmed().toInt(&ok);
        if (!ok || vid < 1 || vid > 4095)
            throw EConfigError(u"VLAN-CSV Datenzeile %1: ungültige VLAN-ID \"%2\""_s.arg(r + 1).arg(cell));
        QString name = CsvCell(Csv.Rows[r], nameColumn);
        name.remove(u'"');
        entries.append({vid, name.left(VlanNameLength)});
    }

    FCommands.clear();
    TVlanCsvResult result;
    for (const TEntry &entry : std::as_const(entries)) {
        const auto it = FVlans.find(entry.Vid);
        if (it != FVlans.end()) {
            it->Delete = false;
            it->ForGroup = false;
            if (!entry.Name.isEmpty() && entry.Name != it->Name) {
                it->Name = entry.Name;
                ++result.Renamed;
            }
        } else {
            TVlanPlan plan;
            plan.Vid = entry.Vid;
            plan.Name = entry.Name;
            FVlans.insert(entry.Vid, plan);
            ++result.Added;
        }
    }
    return result;
}

} // namespace Kelmar
