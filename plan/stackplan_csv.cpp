// Port and VLAN CSV over a stack's plan: the whole file is checked first (every problem at
// once; a faulty row changes nothing), then planned; and the port export's lines. Reading and writing the files is the caller's part.
#include "plan/stackplan.h"

#include "core/csvimportcheck.h"
#include "core/errors.h"
#include "core/textutil.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

TPortCsvImport TStackPlan::CheckPortCsv(const TCsvTable &Csv) const
{
    RequireState();
    TVlanIds known, deleted;
    for (const TVlanPlan &plan : FVlans)
        (plan.Delete ? deleted : known).append(plan.Vid);
    return Kelmar::CheckPortCsv(Csv, *FState, known, deleted);
}

TPortCsvResult TStackPlan::ApplyPortCsv(const TPortCsvImport &Check)
{
    RequireState();
    if (!Check.Problems.isEmpty())
        throw EConfigError(CsvProblemsMessage(u"CSV"_s, Check.Problems));
    VoidPreview();
    TPortCsvResult result;
    for (int vid : Check.NewVlans)
        EnsureVlanPlanned(vid, u"CSV"_s, result.Notes);
    for (const TPortCsvEntry &entry : Check.Entries) {
        if (ConfiguredGroupOf(entry.Port) && (entry.Untagged > 0 || entry.SetTagged))
            ++result.GroupHits;
        TPortRow &row = FRows[FindOrAddRow(entry.Port)];
        if (entry.Untagged > 0)
            row.SollU = entry.Untagged;
        if (entry.SetTagged)
            row.SollT = entry.AddTagged ? MergeVlans(row.SollT, entry.Tagged) : entry.Tagged;
        row.DropUntaggedFromTagged();
        if (!entry.Name.isEmpty())
            row.SollName = entry.Name;
        ++result.Entries;
    }
    return result;
}

TPortCsvResult TStackPlan::ImportPortCsv(const TCsvTable &Csv)
{
    return ApplyPortCsv(CheckPortCsv(Csv));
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
    // Every row is checked before any plan changes, so a faulty file changes nothing.
    const TVlanCsvImport check = CheckVlanCsv(Csv);
    if (!check.Problems.isEmpty())
        throw EConfigError(CsvProblemsMessage(u"VLAN-CSV"_s, check.Problems));

    VoidPreview();
    TVlanCsvResult result;
    for (const TVlanCsvEntry &entry : check.Entries) {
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
