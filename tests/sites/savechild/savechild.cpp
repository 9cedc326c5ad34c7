// Saves one site and kills itself at once when the save reaches a given step, so a test
// can look at what a process killed at exactly that point leaves on disk.
// Usage: kelmar_savechild FILE TAG TEXTSIZE STEP (STEP: the number of a TSaveStep).
// Exit code 0: the save ended without reaching the step; 2: bad arguments; 3: the save failed.
#include "../killself.h"
#include "../savesite.h"
#include "core/errors.h"
#include "sites/sitefile.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const qsizetype size = QByteArray(argv[3]).toLongLong();
    const int step = QByteArray(argv[4]).toInt();
    auto site = KelmarTest::MakeSite(tag, size);
    Kelmar::SetSaveStepHook([step](Kelmar::TSaveStep reached, const QString &) {
        if (int(reached) == step)
            KillSelf();
    });
    try {
        site->SaveToFile(file);
    } catch (const Kelmar::EKelmarError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 3;
    }
    return 0;
}
