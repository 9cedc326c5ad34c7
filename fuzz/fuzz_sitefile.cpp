// Fuzz target: the site file reader. A site that loads has only ids of the program's own
// form (they become keys of the settings file), and saving it again gives a file that
// loads to the same site.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    try {
        const auto site = Kelmar::SiteFromJson(KelmarFuzz::InputBytes(Data, Size), QStringLiteral("fuzz.kmsite"));
        KelmarFuzz::Require(Kelmar::IsValidId(site->Id), "site id of the program's form");
        for (const auto &s : site->Stacks)
            KelmarFuzz::Require(Kelmar::IsValidId(s->Id), "stack id of the program's form");
        for (const auto &g : site->Groups)
            KelmarFuzz::Require(Kelmar::IsValidId(g->Id), "group id of the program's form");
        const QByteArray first = Kelmar::SiteToJson(*site, 0);
        const auto again = Kelmar::SiteFromJson(first, QStringLiteral("fuzz.kmsite"));
        KelmarFuzz::Require(Kelmar::SiteToJson(*again, 0) == first, "a saved site loads as the same site");
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
