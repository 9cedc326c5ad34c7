// Device search: classifying the text and matching one port's devices.
#include "devices/devicesearch.h"

#include "devices/devicetext.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

bool IsHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

bool IsIpv4(const QString &Text)
{
    static const QRegularExpression re(u"^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"_s);
    return re.match(Text).hasMatch();
}

// A whole IPv6 address: eight groups of one to four hex digits, or fewer around one "::".
// A MAC written with colons has six or three groups and no "::", so it never passes.
bool IsIpv6(const QString &Text)
{
    const int compressed = int(Text.count(u"::"_s));
    if (compressed > 1)
        return false;
    const QList<QStringView> groups = QStringView(Text).split(u':');
    int filled = 0;
    for (QStringView g : groups) {
        if (g.isEmpty())
            continue;
        if (g.size() > 4)
            return false;
        for (QChar c : g) {
            if (!IsHex(c))
                return false;
        }
        ++filled;
    }
    return compressed == 1 ? filled <= 7 && Text.size() >= 2 : filled == 8 && groups.size() == 8;
}

// H occurs in the MAC with its dots removed; compared in place (this runs for every MAC of a
// stack on each search, so no copies and no general string search for 12 characters).
bool MacContainsHex(const QString &Mac, QStringView Hex)
{
    char16_t plain[16];
    int n = 0;
    for (QChar c : Mac) {
        char16_t u = c.unicode();
        if (u == u'.')
            continue;
        if (n == 16)
            return false;
        if (u >= u'A' && u <= u'F')
            u += u'a' - u'A';
        plain[n++] = u;
    }
    const int h = int(Hex.size());
    const char16_t *hex = reinterpret_cast<const char16_t *>(Hex.utf16());
    for (int start = 0; start + h <= n; ++start) {
        int i = 0;
        while (i < h && plain[start + i] == hex[i])
            ++i;
        if (i == h)
            return true;
    }
    return false;
}

// One of the addresses in an "Ip" text (parts split at commas and blanks) equals the query,
// or, when Exact is false, contains it.
bool IpTextMatches(const QString &IpText, QStringView Query, bool Exact)
{
    int start = 0;
    const int size = int(IpText.size());
    for (int i = 0; i <= size; ++i) {
        if (i == size || IpText[i] == u',' || IpText[i] == u' ') {
            if (i > start) {
                const QStringView part = QStringView(IpText).mid(start, i - start);
                if (Exact ? part.compare(Query, Qt::CaseInsensitive) == 0 : part.contains(Query, Qt::CaseInsensitive))
                    return true;
            }
            start = i + 1;
        }
    }
    return false;
}

} // namespace

TDeviceQuery ClassifyDeviceQuery(const QString &Text)
{
    static const QRegularExpression dottedDigits(u"^\\d+(\\.\\d+){1,3}$"_s);
    TDeviceQuery q;
    q.Text = Text.trimmed().toLower();
    if (q.Text.isEmpty())
        return q;
    bool onlyMacChars = true;
    for (QChar c : q.Text) {
        if (IsHex(c))
            q.Hex += c;
        else if (c != u'-' && c != u'.' && c != u':')
            onlyMacChars = false;
    }
    if (IsIpv4(q.Text) || IsIpv6(q.Text))
        q.Ip = q.Text;
    q.MacLike = onlyMacChars && q.Hex.size() >= 4 && q.Ip.isEmpty() && !dottedDigits.match(q.Text).hasMatch();
    if (q.MacLike && q.Hex.size() == 12)
        q.FullMac = NormalizeMac(q.Hex);
    return q;
}

bool MatchPortDevices(const TDeviceQuery &Query, const TPortDevices *Devices, const QString &PortName,
                      bool HasState, QString &Description)
{
    if (Query.IsEmpty())
        return false;
    if (Devices) {
        for (const TPortDevice &d : Devices->Devices) {
            bool hit = false;
            if (!Query.FullMac.isEmpty())
                hit = d.Mac == Query.FullMac;
            else if (Query.MacLike)
                hit = MacContainsHex(d.Mac, Query.Hex);
            if (!hit && !d.Ip.isEmpty())
                hit = IpTextMatches(d.Ip, Query.Ip.isEmpty() ? QStringView(Query.Text) : QStringView(Query.Ip),
                                    !Query.Ip.isEmpty());
            if (hit) {
                Description = d.Ip.isEmpty() ? d.Mac : d.Mac + u" / "_s + d.Ip;
                return true;
            }
        }
        for (const TLldpNeighbor &n : Devices->Lldp) {
            bool hit;
            if (!Query.Ip.isEmpty())
                hit = n.MgmtIp.compare(Query.Ip, Qt::CaseInsensitive) == 0;
            else if (Query.FullMac.isEmpty())
                hit = n.SysName.contains(Query.Text, Qt::CaseInsensitive)
                    || n.SysDesc.contains(Query.Text, Qt::CaseInsensitive) || n.MgmtIp.contains(Query.Text);
            else
                hit = NormalizeMac(n.ChassisId) == Query.FullMac;
            if (hit) {
                Description = u"LLDP "_s + n.DisplayName();
                return true;
            }
        }
    }
    if (Query.Ip.isEmpty() && Query.FullMac.isEmpty() && HasState && !PortName.isEmpty()
        && PortName.contains(Query.Text, Qt::CaseInsensitive)) {
        Description = u"Port-Name „"_s + PortName + u"“"_s;
        return true;
    }
    return false;
}

} // namespace Kelmar
