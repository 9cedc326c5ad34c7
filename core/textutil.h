// Small text helpers shared by the readers.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Kelmar {

// A decimal 32-bit integer with an optional sign and nothing else; *ok tells whether it fit.
int StrToInt(QStringView Text, bool *ok);

// Like StrToInt, but a failure raises EConvertError naming the text.
int StrToIntOrThrow(QStringView Text);

// Switch output as lines: carriage returns removed, split at line feeds.
QStringList SplitOutputLines(const QString &Text);

// Splits at blanks and tabs, dropping empty pieces.
QStringList SplitWords(const QString &Text);

// A count with its noun in the right number: "1 Port", "3 Ports", "0 Ports".
QString CountText(qsizetype Count, const QString &One, const QString &Many);

} // namespace Kelmar
