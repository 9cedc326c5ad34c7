// Keeps a session's own secrets out of every text built from switch output. A switch (or
// something posing as one) may echo the login or enable password it was just sent, and the
// output ends up in messages, standard error, JSON and the shared change record.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace Kelmar {

// What stands in the text where a secret was.
inline constexpr QLatin1StringView SecretMark{"*****"};
// The shortest piece of a secret that is removed where a line starts or ends with it (see
// RemoveSecrets); a shorter one goes only when it is the whole line.
inline constexpr qsizetype MinSecretPiece = 3;
// The shortest start of a secret that is removed inside a line (an echo cut short, then more
// output on the same line).
inline constexpr qsizetype MinSecretPieceInside = 4;

// Text with each of the secrets (empty ones ignored) replaced by SecretMark in the forms an
// echo leaves them: whole, also broken by line breaks or other control characters; a line
// that ends with the start of a secret (an echo cut off by a stall); a line that begins with
// the end of a secret (output cut to its last characters, or the rest after a line wrap);
// the start of a secret followed by other output inside a line.
// Meant for raw output before it is joined to the program's own words.
QString RemoveSecrets(const QString &Text, const QStringList &Secrets);

} // namespace Kelmar
