// Text helpers for the CSV files and the file names the window proposes: one field of a
// ";"-separated line, and a name that is valid as a file name on every platform.
#pragma once

#include <QString>

namespace Kelmar {

// Text with every ";" replaced by "," and every CR and LF by a blank, so it stays one field.
QString CsvField(const QString &Text);

// Text trimmed, each character that Windows refuses in file names ("*/:<>?\| and every
// character below code 32) replaced by "_"; "Stack" when nothing is left.
QString SafeFileName(const QString &Text);

} // namespace Kelmar
