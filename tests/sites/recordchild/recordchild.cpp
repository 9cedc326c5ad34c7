// Appends records to a site's change record as fast as it can, for the test of two programs
// appending at once. Usage: kelmar_recordchild FILE TAG COUNT. Each record names TAG as its
// stack and its number as its first command; a long second command makes every append big
// enough that unguarded writers would interleave. Exit code 0: all appended; 2: bad
// arguments; 3: an append failed.
#include "core/errors.h"
#include "sites/changerecord.h"
#include "sites/sitemodel.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    const QString filler(3000, QChar(u'x'));
    try {
        for (int i = 0; i < count; ++i) {
            Kelmar::TChangeRecord r;
            r.Id = Kelmar::NewId();
            r.Time = Kelmar::NowDateTime();
            r.StackName = tag;
            r.Result = Kelmar::TChangeResult::Saved;
            r.Commands = {QString::number(i), filler};
            Kelmar::AppendChangeRecord(file, r);
        }
    } catch (const Kelmar::EKelmarError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 3;
    }
    return 0;
}
