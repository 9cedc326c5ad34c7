// Qt's own German texts (standard buttons "Ja"/"Nein", file dialogs), from Debian's
// qt6-translations-l10n: the user interface is German whatever the system's language.
#pragma once

class QCoreApplication;
class QTranslator;

namespace Kelmar {

// Installs Qt's German translations into App (which owns them); null when they are not installed.
QTranslator *LoadQtGermanTranslations(QCoreApplication &App);

} // namespace Kelmar
