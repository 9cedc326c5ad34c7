// The menu bar: its menus and items, the skin menu, and the commands not wired yet.
#include "ui/main/formmain.h"

#include "ui/programinfo.h"
#include "ui/theme/appskin.h"
#include "ui/userinteraction.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::BuildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *file = bar->addMenu(u"&Datei"_s);
    miSettings = file->addAction(u"&Einstellungen ..."_s);
    file->addSeparator();
    miQuit = file->addAction(u"&Beenden"_s);
    connect(miQuit, &QAction::triggered, this, &QWidget::close);

    QMenu *site = bar->addMenu(u"S&tandort"_s);
    miSiteNew = site->addAction(u"&Neuer Standort ..."_s);
    miSiteEdit = site->addAction(u"Standort &bearbeiten ..."_s);
    miSiteDelete = site->addAction(u"Standort &löschen ..."_s);
    site->addSeparator();
    miStackNew = site->addAction(u"Neuer &Stack ..."_s);
    miStackEdit = site->addAction(u"Stack b&earbeiten ..."_s);
    miStackRemove = site->addAction(u"Stack &entfernen ..."_s);
    miStackBackups = site->addAction(u"Backups des Stacks speichern ..."_s);
    site->addSeparator();
    miSiteExport = site->addAction(u"Standort &weitergeben (exportieren) ..."_s);
    miSiteImport = site->addAction(u"Standort &importieren ..."_s);
    site->addSeparator();
    miSiteFolder = site->addAction(u"Standort-&Ordner öffnen"_s);
    miSiteReload = site->addAction(u"Standortliste neu &laden"_s);

    QMenu *switches = bar->addMenu(u"&Switch"_s);
    miReadAll = switches->addAction(u"&Alle Stacks lesen"_s);
    switches->addSeparator();
    miSiteDeviceSearch = switches->addAction(u"Gerät im Standort suchen …"_s);
    miSiteDeviceSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    miSiteDeviceExport = switches->addAction(u"Geräteliste des Standorts &exportieren (CSV) …"_s);
    switches->addSeparator();
    miBackups = switches->addAction(u"Sicherungen …"_s);
    miHistory = switches->addAction(u"Verlauf …"_s);

    QMenu *groups = bar->addMenu(u"G&ruppen"_s);
    miGroupNew = groups->addAction(u"&Neue Gruppe ..."_s);
    miGroupEdit = groups->addAction(u"Gruppe &bearbeiten ..."_s);
    miGroupDelete = groups->addAction(u"Gruppe &löschen ..."_s);
    miGroupAssign = groups->addAction(u"Ports einer Gruppe &zuordnen ..."_s);
    groups->addSeparator();
    miMultiPreview = groups->addAction(u"&Vorschau – alle Stacks"_s);
    miMultiApply = groups->addAction(u"&Anwenden – alle Stacks ..."_s);

    QMenu *devices = bar->addMenu(u"&Geräte"_s);
    miRefreshStatus = devices->addAction(u"Port-Status und Geräte &abfragen"_s);
    miDevicesAtPort = devices->addAction(u"Geräte am gewählten &Port ..."_s);
    miDeviceSearch = devices->addAction(u"Gerät &suchen (MAC, IP, Name)"_s);
    devices->addSeparator();
    miDeviceExport = devices->addAction(u"Geräteliste &exportieren (CSV) ..."_s);

    QMenu *view = bar->addMenu(u"&Ansicht"_s);
    QMenu *skins = view->addMenu(u"&Darstellung"_s);
    auto *skinGroup = new QActionGroup(this);
    skinGroup->setExclusive(true);
    for (TAppSkin skin : {skDark, skDarkBlue, skDarkOrange, skLight}) {
        QAction *item = skins->addAction(SkinMenuCaption(skin));
        item->setCheckable(true);
        item->setChecked(skin == CurrentSkin());
        skinGroup->addAction(item);
        FMiSkin[skin] = item;
        connect(item, &QAction::triggered, this, [this, skin] { RunCommand([this, skin] { SetSkin(skin); }); });
    }
    view->addSeparator();
    FColMenu[ctPorts] = view->addMenu(u"&Spalten – Ports"_s);
    FColMenu[ctVlans] = view->addMenu(u"S&palten – VLAN-Verwaltung"_s);
    BuildColumnMenu(ctPorts, FColMenu[ctPorts]);
    BuildColumnMenu(ctVlans, FColMenu[ctVlans]);

    QMenu *help = bar->addMenu(u"&Hilfe"_s);
    miAbout = help->addAction(u"Über &TALMERO ..."_s);
    connect(miAbout, &QAction::triggered, this, [this] { RunCommand([this] { FUser.ShowMessage(AboutText()); }); });

    MarkUnwired({miSettings, miSiteNew, miSiteEdit, miSiteDelete, miStackNew, miStackEdit, miStackRemove,
                 miStackBackups, miSiteExport, miSiteImport, miSiteFolder, miSiteReload, miGroupNew,
                 miGroupEdit, miGroupDelete, miGroupAssign, miMultiPreview, miMultiApply, miRefreshStatus,
                 miDevicesAtPort, miDeviceSearch, miDeviceExport, miReadAll});
}

// Commands whose flows are not part of this window yet: present, captioned, disabled.
void TFormMain::MarkUnwired(const QList<QObject *> &Controls)
{
    for (QObject *o : Controls) {
        if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(false);
        else if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(false);
    }
}

TAppSkin TFormMain::SkinOfMenu() const
{
    for (TAppSkin skin : AllSkins) {
        if (FMiSkin[skin] && FMiSkin[skin]->isChecked())
            return skin;
    }
    return CurrentSkin();
}

} // namespace Kelmar
