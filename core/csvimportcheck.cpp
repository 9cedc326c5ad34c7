// The checks of the port and VLAN list imports.
#include "core/csvimportcheck.h"

#include "core/errors.h"
#include "core/namerules.h"
#include "core/portpresence.h"
#include "core/textutil.h"

#include <QSet>

#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

const QStringList PortColumnNames{u"port"_s, u"ports"_s, u"interface"_s, u"schnittstelle"_s};
const QStringList UntaggedColumnNames{u"untagged"_s, u"native"_s, u"access"_s, u"pvid"_s};
const QStringList TaggedColumnNames{u"tagged"_s, u"trunk"_s};
const QStringList PortNameColumnNames{u"name"_s, u"port-name"_s, u"portname"_s, u"beschreibung"_s, u"description"_s};
const QStringList VlanColumnNames{u"vlan"_s, u"id"_s, u"vlan-id"_s, u"vid"_s};
const QStringList VlanNameColumnNames{u"name"_s, u"vlan-name"_s, u"bezeichnung"_s};

constexpr int ShownValueLength = 40;
constexpr int ShownProblems = 20;

bool AllEmpty(const QStringList &Cells)
{
    return std::all_of(Cells.cbegin(), Cells.cend(), [](const QString &c) { return c.trimmed().isEmpty(); });
}

// Collects the problems of one file.
class TProblems {
public:
    TProblems(const TCsvTable &Csv, QList<TCsvProblem> &Into) : FCsv(Csv), FInto(Into) {}
    void Add(int Row, int Column, const QString &Value, const QString &Reason)
    {
        FInto.append(TCsvProblem{FCsv.RowLines.value(Row), FCsv.Header.value(Column), Value, Reason});
    }

private:
    const TCsvTable &FCsv;
    QList<TCsvProblem> &FInto;
};

} // namespace

QString CsvProblemText(const TCsvProblem &Problem)
{
    QString value = VisibleName(Problem.Value.left(ShownValueLength));
    if (Problem.Value.size() > ShownValueLength)
        value += u'…';
    return u"Zeile %1, Spalte „%2“, Wert „%3“: %4"_s.arg(Problem.Line).arg(Problem.Column, value, Problem.Reason);
}

QString CsvProblemsMessage(const QString &Title, const QList<TCsvProblem> &Problems)
{
    QString text = u"%1: %2 Problem(e) in der Datei – nichts übernommen."_s.arg(Title).arg(Problems.size());
    for (qsizetype i = 0; i < Problems.size() && i < ShownProblems; ++i)
        text += u"\r\n"_s + CsvProblemText(Problems[i]);
    if (Problems.size() > ShownProblems)
        text += u"\r\n… und %1 weitere."_s.arg(Problems.size() - ShownProblems);
    return text;
}

TPortCsvImport CheckPortCsv(const TCsvTable &Csv, const TSwitchState &State, const TVlanIds &Known,
                            const TVlanIds &Deleted)
{
    const int colPort = CsvColumn(Csv.Header, PortColumnNames);
    if (colPort < 0)
        throw EConfigError(u"CSV: Spalte \"port\" fehlt. Erwartete Kopfzeile: port;untagged;tagged;name"_s);
    const int colUntagged = CsvColumn(Csv.Header, UntaggedColumnNames);
    const int colTagged = CsvColumn(Csv.Header, TaggedColumnNames);
    const int colName = CsvColumn(Csv.Header, PortNameColumnNames);

    const QSet<int> known(Known.cbegin(), Known.cend());
    const QSet<int> deleted(Deleted.cbegin(), Deleted.cend());
    const TPortPresence presence(State);
    TPortCsvImport result;
    TProblems problems(Csv, result.Problems);
    QSet<int> fresh;
    // A VLAN the row uses: false (and a problem) when it is marked for deletion.
    const auto useVlan = [&](int Row, int Column, const QString &Cell, int Vid) {
        if (deleted.contains(Vid)) {
            problems.Add(Row, Column, Cell, u"VLAN %1 ist zum Löschen vorgemerkt."_s.arg(Vid));
            return false;
        }
        if (!known.contains(Vid))
            fresh.insert(Vid);
        return true;
    };

    for (int r = 0; r < Csv.Rows.size(); ++r) {
        const QStringList &cells = Csv.Rows[r];
        if (AllEmpty(cells))
            continue;
        const int line = Csv.RowLines.value(r);
        const qsizetype before = result.Problems.size();

        const QString portCell = CsvCell(cells, colPort);
        TPortKeys ports;
        try {
            ports = ParsePortList(portCell);
            if (ports.isEmpty())
                problems.Add(r, colPort, portCell, u"Kein Port angegeben."_s);
        } catch (const EKelmarError &e) {
            problems.Add(r, colPort, portCell, e.Message());
        }
        for (TPortKey port : std::as_const(ports))
            if (const QString problem = presence.Problem(port); !problem.isEmpty())
                problems.Add(r, colPort, portCell, problem);

        TPortCsvEntry entry;
        entry.Line = line;
        const QString untaggedCell = CsvCell(cells, colUntagged);
        if (!untaggedCell.isEmpty()) {
            bool ok = false;
            const int vid = StrToInt(untaggedCell, &ok);
            if (!ok || vid < 1 || vid > 4095)
                problems.Add(r, colUntagged, untaggedCell, u"ungültiges Untagged-VLAN \"%1\""_s.arg(untaggedCell));
            else if (useVlan(r, colUntagged, untaggedCell, vid))
                entry.Untagged = vid;
        }

        const QString taggedCell = CsvCell(cells, colTagged);
        if (taggedCell == u"-"_s) {
            entry.SetTagged = true;
        } else if (!taggedCell.isEmpty()) {
            qsizetype plus = 0;
            while (plus < taggedCell.size() && taggedCell.at(plus) == u'+')
                ++plus;
            entry.AddTagged = plus > 0;
            const QString list = taggedCell.mid(plus);
            try {
                entry.Tagged = ParseVlanList(list);
                entry.SetTagged = true;
                for (int vid : std::as_const(entry.Tagged))
                    useVlan(r, colTagged, taggedCell, vid);
            } catch (const EKelmarError &e) {
                problems.Add(r, colTagged, taggedCell, e.Message());
            }
        }

        const QString nameCell = CsvCell(cells, colName);
        if (!nameCell.isEmpty()) {
            if (const QString problem = PortNameProblem(nameCell); !problem.isEmpty())
                problems.Add(r, colName, nameCell, problem);
            entry.Name = nameCell;
        }

        if (result.Problems.size() != before)
            continue;
        for (TPortKey port : std::as_const(ports)) {
            entry.Port = port;
            result.Entries.append(entry);
        }
    }
    result.NewVlans = TVlanIds(fresh.cbegin(), fresh.cend());
    std::sort(result.NewVlans.begin(), result.NewVlans.end());
    return result;
}

QString NewVlansQuestion(const TVlanIds &Vids)
{
    QStringList ids;
    for (int v : Vids)
        ids.append(QString::number(v));
    return Vids.size() == 1 ? u"VLAN %1 existiert nicht – anlegen?"_s.arg(ids.first())
                            : u"VLANs %1 existieren nicht – anlegen?"_s.arg(ids.join(u", "_s));
}

TVlanCsvImport CheckVlanCsv(const TCsvTable &Csv)
{
    const int idColumn = CsvColumn(Csv.Header, VlanColumnNames);
    if (idColumn < 0)
        throw EConfigError(u"VLAN-CSV: Spalte \"vlan\" fehlt. Erwartete Kopfzeile: vlan;name"_s);
    const int nameColumn = CsvColumn(Csv.Header, VlanNameColumnNames);
    TVlanCsvImport result;
    TProblems problems(Csv, result.Problems);
    for (int r = 0; r < Csv.Rows.size(); ++r) {
        const QStringList &cells = Csv.Rows[r];
        if (AllEmpty(cells))
            continue;
        const QString cell = CsvCell(cells, idColumn);
        bool ok = false;
        const int vid = StrToInt(cell.trimmed(), &ok);
        const qsizetype before = result.Problems.size();
        if (!ok || vid < 1 || vid > 4095)
            problems.Add(r, idColumn, cell, u"ungültige VLAN-ID \"%1\""_s.arg(cell));
        QString name = CsvCell(cells, nameColumn);
        name.remove(u'"');
        // A name too long is cut, as before; a character the switch would act on is refused.
        if (!NameCharProblem(name).isEmpty())
            problems.Add(r, nameColumn, name, VlanNameProblem(name));
        if (result.Problems.size() == before)
            result.Entries.append(TVlanCsvEntry{Csv.RowLines.value(r), vid, name.left(VlanNameMaxLength)});
    }
    return result;
}

} // namespace Kelmar
