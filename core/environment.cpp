// Environment variables a user may set, with their older names.
#include "core/environment.h"

#include <QByteArray>

namespace Kelmar {

QString UserEnvironment(const char *Name)
{
    const QString current = qEnvironmentVariable((QByteArray("TALMERO_") + Name).constData());
    return current.isEmpty() ? qEnvironmentVariable((QByteArray("KELMAR_") + Name).constData()) : current;
}

} // namespace Kelmar
