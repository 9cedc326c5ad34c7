// Who runs the program and on which machine.
#include "sites/workstation.h"

#include <QSysInfo>

namespace Kelmar {

using namespace Qt::StringLiterals;

QString CurrentUserName()
{
    for (const char *name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return u"?"_s;
}

QString CurrentMachineName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? u"?"_s : name;
}

} // namespace Kelmar
