// Name, version and about text of the program; the version comes from the build.
#include "ui/programinfo.h"

#include <QDir>
#include <QtGlobal>

using namespace Qt::StringLiterals;

#ifndef TALMERO_VERSION
// Used only when the build passes no version of its own; a value from the build wins because of
// the #ifndef.
#define TALMERO_VERSION "0"
#endif
#ifndef TALMERO_MAKER_NAME
#define TALMERO_MAKER_NAME "TALMERO"
#endif
#ifndef TALMERO_MAKER_URL
#define TALMERO_MAKER_URL ""
#endif
#ifndef TALMERO_DATA_FROM_BIN
#define TALMERO_DATA_FROM_BIN "../share/talmero"
#endif

namespace Kelmar {

QString ProgramName()
{
    return u"TALMERO"_s;
}

QString ProgramVersion()
{
    return QString::fromUtf8(TALMERO_VERSION);
}

QString MakerName()
{
    return QString::fromUtf8(TALMERO_MAKER_NAME);
}

QString MakerUrl()
{
    return QString::fromUtf8(TALMERO_MAKER_URL);
}

QString WindowCaption()
{
    return u"TALMERO - VLAN-Verwaltung und Port-Konfiguration für Ruckus ICX Stacks (Version %1)"_s.arg(ProgramVersion());
}

QString AboutText()
{
    // The three-argument arg() fills all places in one pass, so a percent sign inside a value is
    // not taken for a place marker. qVersion() names the Qt library loaded at run time, not the
    // one compiled against.
    QString text = u"%1 %2\n\nVLAN-Verwaltung und Port-Konfiguration für Ruckus ICX Stacks (FastIron) über SSH "
                   u"mit PuTTY plink.\n\nQt %3"_s
                       .arg(ProgramName(), ProgramVersion(), QString::fromLatin1(qVersion()));
    const QString url = MakerUrl();
    text += u"\n\n"_s + MakerName();
    if (!url.isEmpty())
        text += u"\n"_s + url;
    return text;
}

QString DataDirFromProgramDir(const QString &AppDir)
{
    // Works on the text alone: "/usr/bin" with the default "../share/talmero" becomes
    // "/usr/share/talmero", whether or not that folder exists.
    return QDir::cleanPath(AppDir + u'/' + QString::fromUtf8(TALMERO_DATA_FROM_BIN));
}

} // namespace Kelmar
