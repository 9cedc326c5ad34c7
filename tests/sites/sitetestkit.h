// Shared pieces of the site tests: a time-zone guard, the small reference site and a
// field-by-field comparison of two sites.
#pragma once

#include "sites/sitemodel.h"

#include <QByteArray>
#include <QTest>
#include <ctime>

namespace SiteTestKit {

// Sets TZ for the lifetime of the guard (POSIX rules, so no zone database is needed).
class TzGuard {
public:
    explicit TzGuard(const QByteArray &Zone) : FOld(qgetenv("TZ")), FHadOld(qEnvironmentVariableIsSet("TZ"))
    {
        Set(Zone);
    }
    ~TzGuard()
    {
        if (FHadOld)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void Set(const QByteArray &Zone)
    {
        qputenv("TZ", Zone);
        tzset();
    }

private:
    QByteArray FOld;
    bool FHadOld;
};

inline constexpr const char *CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The reference site of the golden file (data/golden.kmsite); times are in CentralEurope.
std::unique_ptr<Kelmar::TSite> MakeGoldenSite();
Kelmar::TDateTime GoldenSavedTime();

// QCOMPAREs every field; callers check QTest::currentTestFailed() afterwards.
void CompareSites(const Kelmar::TSite &Actual, const Kelmar::TSite &Expected);

} // namespace SiteTestKit
