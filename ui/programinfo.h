// The program's name and version as the window, the about box and "--version" show them.
#pragma once

#include <QString>

namespace Kelmar {

QString ProgramName();
QString ProgramVersion();
// Maker's name and web address, build settings (CMake cache TALMERO_MAKER_NAME / _URL).
QString MakerName();
QString MakerUrl();
// The window caption: the program's caption followed by its version.
QString WindowCaption();
// Text of the "Über TALMERO" box.
QString AboutText();
// Path of the installed data folder (the simulated stack's parent) seen from the program's folder.
QString DataDirFromProgramDir(const QString &AppDir);

} // namespace Kelmar
