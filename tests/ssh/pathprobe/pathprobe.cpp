// Prints the paths the program derives from its own folder, as it would when it stood where
// this program stands: "plink=" the plink it would start, "backups=" its backup folder. A
// test copies it into a temporary folder, so nothing goes beside the test programs.
#include "ssh/applytoswitch.h"
#include "ssh/plinksession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("plink=%s\n", Kelmar::DefaultPlinkPath().toLocal8Bit().constData());
    std::printf("backups=%s\n", Kelmar::BackupDirName().toLocal8Bit().constData());
    return 0;
}
