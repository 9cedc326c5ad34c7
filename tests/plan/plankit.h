// Helpers of the plan tests: port keys, the two-unit fixture configuration as a parsed state,
// a campus site with two stacks, and a text form of a whole plan for comparing before and after.
#pragma once

#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "plan/stackplan.h"
#include "sites/sitemodel.h"

#include <QStringList>
#include <memory>

namespace KelmarTest {

using namespace Qt::StringLiterals;

inline Kelmar::TPortKey P(int Unit, int Module, int Port)
{
    return Unit * 1000000LL + Module * 1000LL + Port;
}

inline Kelmar::TPortKey Lag(int N)
{
    return Kelmar::LagKeyBase + N;
}

// The window tests' fixture files, so that both test the same stack.
inline QString FixtureFile(const QString &Name)
{
    return Kelmar::ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR) + u"/tests/ui/data/"_s + Name);
}

inline QString FixtureConfig()
{
    return FixtureFile(u"two-unit-config.txt"_s);
}

// Units 1 and 2 (unit 3 without ports); VLANs 1, 10 "Clients", 20 "VoIP", 30 "Server LAN",
// 99 "MGMT"; 1/1/1-8 untagged 10 tagged 20; 1/1/9-10 untagged 30; lag 1 of 1/2/1 and 2/2/1;
// with the port status of both units.
inline std::unique_ptr<Kelmar::TSwitchState> FixtureState(bool WithStatus = true)
{
    auto state = Kelmar::ParseRunningConfig(FixtureConfig());
    if (WithStatus)
        state->ApplyInterfacesBrief(FixtureFile(u"status.txt"_s));
    return state;
}

// Site "Campus" with stacks "Nord" and "Süd"; the plan shows Nord's fixture configuration.
struct TCampusPlan {
    Kelmar::TSite Site;
    Kelmar::TSiteStack *North = Site.AddStack(u"Nord"_s);
    Kelmar::TSiteStack *South = Site.AddStack(u"Süd"_s);
    Kelmar::TStackPlan Plan;
    QHash<int, QString> Names{{500, u"Kameras"_s}};
    int NamesAsked = 0;

    TCampusPlan()
    {
        North->ConfigText = FixtureConfig();
        South->ConfigText = FixtureConfig();
        Plan.SetSite(&Site, North->Id);
        Plan.Show(FixtureState(), false);
    }
    Kelmar::TSiteGroup *AddGroup(const QString &Name, int Untagged, const Kelmar::TVlanIds &Tagged)
    {
        Kelmar::TSiteGroup *g = Site.AddGroup(Name);
        g->Untagged = Untagged;
        g->Tagged = Tagged;
        return g;
    }
    // The group rule as the window runs it after every change.
    int Refresh()
    {
        return Plan.ApplyGroups([this] {
            ++NamesAsked;
            return Names;
        });
    }
    const Kelmar::TPortRow &Row(Kelmar::TPortKey Port) { return Plan.Rows()[Plan.FindOrAddRow(Port)]; }
};

// Everything a plan holds, as text: each row with its current and planned values, each VLAN
// plan with its flags, the preview's commands.
inline QStringList PlanText(const Kelmar::TStackPlan &Plan)
{
    using namespace Kelmar;
    QStringList out;
    for (const TPortRow &r : Plan.Rows())
        out << PortToStr(r.Port) + u" Ist "_s + QString::number(r.IstU) + u'|' + VlanListToStr(r.IstT) + u'|'
                + r.IstName + u" Soll "_s + QString::number(r.SollU) + u'|' + VlanListToStr(r.SollT) + u'|'
                + r.SollName;
    for (const TVlanPlan &p : Plan.Vlans())
        out << u"VLAN "_s + QString::number(p.Vid) + u'|' + p.IstName + u'|' + p.Name + u'|'
                + QString::number(p.Exists) + QString::number(p.Delete) + QString::number(p.ForGroup);
    out << u"Befehle: "_s + Plan.PendingCommands().join(u" / "_s);
    return out;
}

} // namespace KelmarTest
