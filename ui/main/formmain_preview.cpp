// The preview pane: every preview, of the selected stack or of all stacks, is shown on the
// "Vorschau" tab page besides the log; "Kopieren" and "Speichern …" hand its change ticket on.
// The front view steps aside while the pane is in front.
#include "ui/main/formmain.h"

#include "core/csvtext.h"
#include "plan/previewticket.h"
#include "ui/userinteraction.h"
#include "ui/widgets/previewpane.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::ConnectPreviewPane()
{
    connect(PreviewPane->CopyButton(), &QPushButton::clicked, this, [this] { RunCommand([this] { CopyPreview(); }); });
    connect(PreviewPane->SaveButton(), &QPushButton::clicked, this, [this] { RunCommand([this] { SavePreview(); }); });
    // The front view gives its height to the preview while that is read: on a 768-pixel
    // screen the pane shows the command lines without scrolling then.
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { FFace->setVisible(Tabs->currentWidget() != PreviewPane); });
}

void TFormMain::ShowPreview(const TPreviewTicket &Ticket)
{
    PreviewPane->ShowTicket(Ticket);
    Tabs->setCurrentWidget(PreviewPane);
}

QString TFormMain::PreviewTarget() const
{
    if (!FStack)
        return u"(kein Stack)"_s;
    const QString host = edHost->text().trimmed();
    return host.isEmpty() ? FStack->DisplayName() : u"%1 (%2)"_s.arg(FStack->DisplayName(), host);
}

void TFormMain::CopyPreview()
{
    if (!PreviewPane->HasTicket())
        return;
    QGuiApplication::clipboard()->setText(PreviewTicketText(PreviewPane->Ticket()));
    Log(u"Vorschau in die Zwischenablage kopiert."_s);
}

void TFormMain::SavePreview()
{
    if (!PreviewPane->HasTicket())
        return;
    const TPreviewTicket &ticket = PreviewPane->Ticket();
    QString fileName =
        FUser.SaveFile(u"Vorschau speichern"_s, u"Textdatei (*.txt);;Alle Dateien (*)"_s, PreviewTicketFileName(ticket));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u".txt"_s;
    // UTF-8 with byte-order mark and CR LF, replaced in one step: a failed write leaves an older file whole.
    WriteCsvFile(fileName, PreviewTicketLines(ticket));
    Log(u"Vorschau gespeichert: "_s + fileName);
}

} // namespace Kelmar
