// Qt's own German texts (standard buttons "Ja"/"Nein", file dialogs), from Debian's
// qt6-translations-l10n: the user interface is German whatever the system's language.
#pragma once

class QCoreApplication;

namespace Kelmar {

// Installs Qt's German translations into App; false when they are not installed.
bool LoadQtGermanTranslations(QCoreApplication &App);

} // namespace Kelmar
