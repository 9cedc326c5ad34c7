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
        // Loading gives ids of the program's form, fresh ones for invalid ids: the base as
        // saved once is the version both sides start from.
        const QByteArray baseFile = Kelmar::SiteToJson(*Kelmar::SiteFromJson(files.value(0), name), 0);
        const auto base = Kelmar::SiteFromJson(baseFile, name);
        const auto mine = Kelmar::SiteFromJson(files.size() > 1 ? files.value(1) : baseFile, name);
        const auto theirs = Kelmar::SiteFromJson(files.size() > 2 ? files.value(2) : baseFile, name);
        const auto unchanged = Kelmar::SiteFromJson(baseFile, name);
        QList<Kelmar::TSiteConflict> conflicts;
        QStringList notes;
        Kelmar::MergeSites(*base, *mine, *unchanged, Kelmar::TMergeChoice::Mine, conflicts, notes);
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
