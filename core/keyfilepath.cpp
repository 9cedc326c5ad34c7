// The rule for key file paths.
#include "core/keyfilepath.h"

#include <QDir>

namespace Kelmar {

using namespace Qt::StringLiterals;

QString RelativeKeyFileProblem(const QString &KeyFile)
{
    const QString path = KeyFile.trimmed();
    if (path.isEmpty() || path == u"~"_s || path.startsWith(u"~/"_s) || path.startsWith(u"~\\"_s))
        return {};
    // Both forms count on every system: a site file may come from a colleague on the other one.
    const bool windowsAbsolute = path.size() > 2 && path[0].isLetter() && path[1] == u':'
        && (path[2] == u'\\' || path[2] == u'/');
    const bool uncOrRoot = path.startsWith(u'/') || path.startsWith(u"\\\\"_s);
    if (windowsAbsolute || uncOrRoot || QDir::isAbsolutePath(path))
        return {};
    return u"Die SSH-Schlüsseldatei „%1“ ist als relativer Pfad angegeben; er hinge vom Ordner ab, in dem das "
           u"Programm gerade läuft. Bitte den vollständigen Pfad eintragen."_s.arg(path);
}

} // namespace Kelmar
