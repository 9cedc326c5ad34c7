// Masking the secrets of a stored configuration line by line.
#include "core/configsecrets.h"

#include <QList>
#include <QRegularExpression>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Each pattern captures the value(s) to mask in groups named v, w.
const QList<QRegularExpression> &SecretPatterns()
{
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QList<QRegularExpression> patterns{
        QRegularExpression(uR"(^\s*snmp-server\s+community\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(^\s*snmp-server\s+host\s+\S+\s+(?:version\s+\S+\s+)?(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(^\s*snmp-server\s+user\s+.*?\sauth\s+(?:md5|sha\S*)\s+(?<v>\S+)(?:.*?\spriv\s+(?:encrypted\s+)?(?:des|aes\S*)\s+(?<w>\S+))?)"_s, ci),
        QRegularExpression(uR"(^\s*(?:radius|tacacs\+?)-server\s+(?:.*?\s)?key\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(\sauthentication-key\s+(?:key-id\s+)?\d+\s+(?:md5|sha\S*)\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(\smessage-digest-key\s+\d+\s+md5\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(\sauthentication-key\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"(^\s*enable\s+(?:super-user|read-only|port-config)-password\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
        QRegularExpression(uR"((?:^|\s)(?:password|secret|passphrase|key-string)\s+(?:[0-9]\s+)?(?<v>\S+))"_s, ci),
    };
    return patterns;
}

QString MaskLine(const QString &Line)
{
    // Names the user gave (ports, VLANs, the switch) are read back as they are: a name that
    // happens to hold the word "password" is no secret.
    static const QRegularExpression names(uR"(^\s*(?:port-name|vlan|hostname|interface|lag)\s)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    if (names.match(Line).hasMatch())
        return Line;
    for (const QRegularExpression &pattern : SecretPatterns()) {
        const QRegularExpressionMatch m = pattern.match(Line);
        if (!m.hasMatch())
            continue;
        QString masked = Line;
        // The later group first, so the earlier one's position stays valid.
        for (const QString &group : {u"w"_s, u"v"_s}) {
            if (m.capturedStart(group) >= 0)
                masked.replace(m.capturedStart(group), m.capturedLength(group), ConfigSecretMark);
        }
        return masked;
    }
    return Line;
}

} // namespace

QString MaskConfigSecrets(const QString &Config)
{
    // One pass over the whole text finds the few lines that may hold a secret; only those
    // are looked at closely, so large site files load and save at the speed of a scan.
    static const QRegularExpression words(uR"(password|secret|passphrase|key|community|snmp-server)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype copied = 0; // Config up to here is in result (when anything was masked)
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = words.match(Config, from);
        if (!m.hasMatch())
            break;
        const qsizetype lineStart = Config.lastIndexOf(u'\n', m.capturedStart()) + 1;
        qsizetype end = Config.indexOf(u'\n', m.capturedStart());
        if (end < 0)
            end = Config.size();
        qsizetype lineEnd = end;
        if (lineEnd > lineStart && Config[lineEnd - 1] == u'\r')
            --lineEnd;
        const QString line = Config.mid(lineStart, lineEnd - lineStart);
        const QString masked = MaskLine(line);
        if (masked != line) {
            if (copied == 0 && result.isEmpty())
                result.reserve(Config.size());
            result.append(QStringView(Config).sliced(copied, lineStart - copied));
            result.append(masked);
            copied = lineEnd;
        }
        from = end;
    }
    if (copied == 0 && result.isEmpty())
        return Config;
    result.append(QStringView(Config).sliced(copied));
    return result;
}

} // namespace Kelmar
