// Fuzz target: merging site versions. The input is up to three site files separated by a
// line "====" (base, mine, theirs; a missing one is the base). A side that changed nothing
// brings no conflict, merging a version with itself neither, and the merged site saves and
// loads again.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QList<QByteArray> parts = KelmarFuzz::InputBytes(Data, Size).split('\n');
    QList<QByteArray> files{QByteArray()};
    for (const QByteArray &line : parts) {
        if (line == "====" && files.size() < 3)
            files.append(QByteArray());
        else
            files.last() += line + '\n';
    }
    try {
        const QString name = QStringLiteral("fuzz.kmsite");
        const auto base = Kelmar::SiteFromJson(files.value(0), name);
        const auto mine = files.size() > 1 ? Kelmar::SiteFromJson(files.value(1), name) : Kelmar::SiteFromJson(files.value(0), name);
        const auto theirs = files.size() > 2 ? Kelmar::SiteFromJson(files.value(2), name) : Kelmar::SiteFromJson(files.value(0), name);
        QList<Kelmar::TSiteConflict> conflicts;
        QStringList notes;
        Kelmar::MergeSites(*base, *mine, *base, Kelmar::TMergeChoice::Mine, conflicts, notes);
        KelmarFuzz::Require(conflicts.isEmpty(), "an unchanged colleague brings no conflict");
        Kelmar::MergeSites(*base, *mine, *mine, Kelmar::TMergeChoice::Mine, conflicts, notes);
        KelmarFuzz::Require(conflicts.isEmpty(), "the same changes on both sides are no conflict");
        const auto merged = Kelmar::MergeSites(*base, *mine, *theirs, Kelmar::TMergeChoice::Theirs, conflicts, notes);
        const QByteArray saved = Kelmar::SiteToJson(*merged, 0);
        const auto again = Kelmar::SiteFromJson(saved, name);
        KelmarFuzz::Require(Kelmar::SiteToJson(*again, 0) == saved, "the merged site saves and loads as itself");
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
