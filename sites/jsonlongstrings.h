// Reads large JSON texts quickly with QJsonDocument: the long string values (configurations,
// backups, device tables: nearly all bytes of a site file) are cut out and decoded in one
// tight pass, and QJsonDocument parses only the small rest, where each cut-out value stands
// as a short marker that Resolve turns back into its text.
#pragma once

#include <QByteArrayView>
#include <QJsonDocument>
#include <QList>
#include <QString>

namespace Kelmar {

class TJsonLongStrings {
public:
    // The document QJsonDocument::fromJson gives for Json (which must be valid UTF-8), with
    // the long string values as markers; Error as fromJson sets it.
    QJsonDocument Parse(QByteArrayView Json, QJsonParseError *Error);
    // A string value of the parsed document as it stands in the text.
    QString Resolve(const QString &Value) const;

private:
    QList<QString> FStrings;
};

} // namespace Kelmar
