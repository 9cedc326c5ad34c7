// The change ticket of a preview.
#include "plan/previewticket.h"

#include "core/csvtext.h"
#include "core/textutil.h"
#include "sites/workstation.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

TPreviewTicket NewPreviewTicket(const QString &Site, const QString &Target, const QDateTime &Time)
{
    TPreviewTicket t;
    t.Site = Site;
    t.Target = Target;
    t.Time = Time;
    t.User = CurrentUserName();
    t.Machine = CurrentMachineName();
    return t;
}

TPreviewTicket StackPreviewTicket(const TPreview &Preview, const QString &Site, const QString &Target,
                                  const QDateTime &Time)
{
    TPreviewTicket t = NewPreviewTicket(Site, Target, Time);
    t.Lines = Preview.Lines;
    while (!t.Lines.isEmpty() && t.Lines.first().isEmpty())
        t.Lines.removeFirst();
    t.Commands = Preview.Commands.size();
    t.Warnings = Preview.Warnings.size();
    t.Errors = Preview.Errors.size();
    return t;
}

TPreviewLineKind PreviewLineKind(const QString &Line)
{
    const QString text = Line.trimmed();
    if (text.startsWith(u"FEHLER"_s) || text.endsWith(u": FEHLER"_s))
        return TPreviewLineKind::Error;
    if (text.startsWith(u"ACHTUNG"_s))
        return TPreviewLineKind::Warning;
    return TPreviewLineKind::Plain;
}

QString PreviewCounts(const TPreviewTicket &Ticket)
{
    return CountText(Ticket.Commands, u"Befehl"_s, u"Befehle"_s) + u", "_s
        + CountText(Ticket.Warnings, u"Warnung"_s, u"Warnungen"_s) + u", "_s
        + (Ticket.Errors == 0 ? u"keine Fehler"_s : QString::number(Ticket.Errors) + u" Fehler"_s);
}

QStringList PreviewTicketLines(const TPreviewTicket &Ticket)
{
    QStringList lines{u"Vorschau der VLAN-Änderungen"_s};
    if (!Ticket.Site.isEmpty())
        lines << u"Standort: "_s + Ticket.Site;
    lines << u"Stack:    "_s + Ticket.Target
          << u"Zeit:     "_s + Ticket.Time.toString(u"dd.MM.yyyy HH:mm:ss"_s)
          << u"Benutzer: "_s + Ticket.User + (Ticket.Machine.isEmpty() ? QString() : u" (Rechner "_s + Ticket.Machine + u')')
          << u"Umfang:   "_s + PreviewCounts(Ticket) << QString();
    lines += Ticket.Lines;
    return lines;
}

QString PreviewTicketText(const TPreviewTicket &Ticket)
{
    return PreviewTicketLines(Ticket).join(u'\n') + u'\n';
}

QString PreviewTicketFileName(const TPreviewTicket &Ticket)
{
    return u"Vorschau_%1_%2.txt"_s.arg(SafeFileName(Ticket.Target), Ticket.Time.toString(u"yyyyMMdd-HHmm"_s));
}

} // namespace Kelmar
