// Saves a shared site file through the merging save, for tests that run several savers at once.
// Usage:
//   kelmar_mergechild stress FILE STACK COUNT SEED
//     loads FILE once, then COUNT times makes one random change of its own (a planned port on
//     the stack named STACK, or a new group "STACK-i" holding a port of it), saves, and reads
//     the file back with the site loader. Prints "port i" or "group i" per change.
//   kelmar_mergechild kill FILE STEP
//     loads FILE, lets a colleague add the stack "Kollege" and save, plans port 1/1/5 on the
//     first stack and saves with a merge, killing itself with SIGKILL at save step STEP.
// Exit code 0: done; 2: bad arguments; 3: a save failed; 4: the file read back is broken or
// lacks the change just saved; 5: a conflict was reported.
#include "../killself.h"
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"

#include <QRandomGenerator>
#include <QString>

#include <cstdio>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

TPortKey PortOf(int I) { return ParsePort(u"%1/1/%2"_s.arg(1 + I / 48).arg(1 + I % 48)); }

TSiteStack *StackNamed(const TSite &Site, const QString &Name)
{
    for (const auto &s : Site.Stacks)
        if (s->Name == Name)
            return s.get();
    return nullptr;
}

bool Holds(const TSite &Site, const QString &Stack, bool Group, int I)
{
    const TSiteStack *s = StackNamed(Site, Stack);
    if (!s)
        return false;
    if (Group) {
        for (const auto &g : Site.Groups)
            if (g->Name == u"%1-%2"_s.arg(Stack).arg(I))
                return g->IndexOf(s->Id, PortOf(I)) >= 0 && g->Untagged == 2 + I;
        return false;
    }
    for (const TPendingPort &p : s->PendingPorts)
        if (p.Port == PortOf(I))
            return p.HasVlans && p.Untagged == 2 + I;
    return false;
}

int Stress(const QString &File, const QString &Stack, int Count, quint32 Seed)
{
    auto site = TSite::LoadFromFile(File);
    QRandomGenerator random(Seed);
    bool conflict = false;
    const auto decide = [&conflict](const QList<TSiteConflict> &) {
        conflict = true;
        return TMergeChoice::Cancel;
    };
    for (int i = 0; i < Count; ++i) {
        TSiteStack *own = StackNamed(*site, Stack);
        if (!own)
            return 4;
        const bool group = random.bounded(2) == 1;
        if (group) {
            TSiteGroup *g = site->AddGroup(u"%1-%2"_s.arg(Stack).arg(i));
            g->Untagged = 2 + i;
            site->SetPortGroup(own->Id, PortOf(i), g);
        } else {
            own->PendingPorts.append(TPendingPort{PortOf(i), true, 2 + i, {}, false, {}});
        }
        try {
            SaveSiteChecked(*site, decide);
        } catch (const EKelmarError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            return 3;
        }
        if (conflict)
            return 5;
        try {
            if (!Holds(*TSite::LoadFromFile(File), Stack, group, i))
                return 4;
        } catch (const EKelmarError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            return 4;
        }
        std::printf("%s %d\n", group ? "group" : "port", i);
        std::fflush(stdout);
    }
    return 0;
}

int Kill(const QString &File, int Step)
{
    auto mine = TSite::LoadFromFile(File);
    auto colleague = TSite::LoadFromFile(File);
    colleague->AddStack(u"Kollege"_s);
    colleague->SaveToFile(File);
    mine->Stacks.front()->PendingPorts.append(TPendingPort{ParsePort(u"1/1/5"), true, 10, {}, false, {}});
    SetSaveStepHook([Step](TSaveStep Reached, const QString &) {
        if (int(Reached) == Step)
            KillSelf();
    });
    try {
        SaveSiteChecked(*mine, {});
    } catch (const EKelmarError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"stress" && argc == 6)
        return Stress(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                      quint32(strtoul(argv[5], nullptr, 10)));
    if (mode == u"kill" && argc == 4)
        return Kill(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    return 2;
}
