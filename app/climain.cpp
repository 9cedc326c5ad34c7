// The command line program: only its entry; the commands live in cli/.
#include "cli/cli.h"
#include "core/coredumps.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    Kelmar::DisableCoreDumps(); // before any password is read: a crash must not write it to disk
    QCoreApplication app(argc, argv);
    // The window's name: the default backup folder (the application-data folder) is shared.
    QCoreApplication::setApplicationName(QStringLiteral("TALMERO"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return Kelmar::RunCli(args);
}
