// The judgement of the answer to "write memory".
#include "core/saveanswer.h"

#include "core/planner.h"
#include "core/switchcli.h"

#include <QRegularExpression>
#include <QStringList>

namespace Kelmar {

using namespace Qt::StringLiterals;

TSaveVerdict JudgeWriteMemoryAnswer(const QString &Output, QString *Answer)
{
    static const QRegularExpression doneRe(Cli::WriteMemoryDonePattern, QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    for (const QStringView line : QStringView(Output).split(u'\n'))
        if (const QStringView trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed.toString());
    if (Answer)
        *Answer = lines.join(u" / "_s);
    if (CliOutputHasError(Output))
        return TSaveVerdict::Refused;
    for (const QString &line : std::as_const(lines))
        if (doneRe.match(line).hasMatch())
            return TSaveVerdict::Saved;
    return TSaveVerdict::Unconfirmed;
}

} // namespace Kelmar
