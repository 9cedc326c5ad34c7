// Loading Qt's German translations from Qt's translation folder.
#include "ui/start/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Kelmar {

QTranslator *LoadQtGermanTranslations(QCoreApplication &App)
{
    auto *translator = new QTranslator(&App);
    // "qt" bundles qtbase and the other modules' catalogues.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), u"qt"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace Kelmar
