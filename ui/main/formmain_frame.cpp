// The window frame: creation in its fixed order, the layout with every control, the menus,
// the logo, the log, the command guard and the guards of the other parts, skins, settings,
// the file named at program start, and destruction.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "core/textutil.h"
#include "sites/stackreading.h"
#include "ui/main/makerlogo.h"
#include "ui/main/porttablemodel.h"
#include "ui/main/programinfo.h"
#include "ui/main/unitlistmodel.h"
#include "ui/main/userinteraction.h"
#include "ui/theme/appskin.h"
#include "ui/theme/fixedfont.h"
#include "ui/widgets/busystatus.h"
#include "ui/widgets/elidedlabel.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

constexpr int RowGap = 4;

QHBoxLayout *NewControlRow(QWidget *Owner, int Height)
{
    if (Height > 0)
        Owner->setFixedHeight(Height);
    auto *row = new QHBoxLayout(Owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(RowGap);
    return row;
}

// Label as wide as its text, the field, and a 10 px gap after it.
void AddLabelled(QBoxLayout *Row, const QString &Caption, QWidget *Field, int Width)
{
    auto *label = new QLabel(Caption);
    label->setWordWrap(false);
    Row->addWidget(label);
    Field->setFixedWidth(Width);
    Row->addWidget(Field);
    Row->addSpacing(10 - 2 * RowGap);
}

// A gap of Width px between two controls of a row.
void AddGap(QBoxLayout *Row, int Width)
{
    Row->addSpacing(std::max(0, Width - 2 * RowGap));
}

QLabel *Caption(const QString &Text)
{
    auto *label = new QLabel(Text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel *Hint(const QString &Text)
{
    auto *label = new TElidedLabel(Text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, HintTextColor());
    label->setPalette(pal);
    return label;
}

QTableView *NewGrid()
{
    auto *grid = new QTableView;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

} // namespace

TFormMain::TFormMain(IUserInteraction &User, const QStringList &Arguments, const QString &SettingsFile,
                     QWidget *Parent)
    : QMainWindow(Parent), FUser(User), FArguments(Arguments), FSettingsFile(SettingsFile, DefaultPlinkPath())
{
    // 1. The skin comes first, so every control is created in it.
    ApplySkin(FSettingsFile.StartSkin());
    AdoptApplicationLook();

    // 2. Column menus, no sort column, all units.
    FColVisible[0] = QList<bool>(PortColumnCount, true);
    FColVisible[1] = QList<bool>(VlanColumnCount, true);
    FSortCol = {-1, -1};
    FSortDesc = {false, false};
    FUnitFilter = -1;

    // 3. Menu bar.
    BuildMenus();

    // 4. Caption and size, centred.
    setWindowTitle(WindowCaption());
    // Never larger than the screen's free area (without task bars), however small the screen,
    // with room for the frame the window manager adds (not known before the window is shown).
    const QMargins frame(8, 32, 8, 8);
    QSize size(1300, 860);
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size().shrunkBy(frame));
    resize(size);
    if (const QScreen *s = screen()) {
        // move() places the frame: centre the window with its frame, never above or left of the area.
        const QRect free = s->availableGeometry();
        const QSize outer = size.grownBy(frame);
        move(free.left() + std::max(0, (free.width() - outer.width()) / 2),
             free.top() + std::max(0, (free.height() - outer.height()) / 2));
    }

    // 5. The save timer (the site flows connect it to the save of the open site). Named, so
    // that window tests can shorten the pause instead of waiting it out.
    FSaveTimer = new QTimer(this);
    FSaveTimer->setObjectName(QStringLiteral("siteSaveTimer"));
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(1500);

    // 6. Controls, then the logo.
    BuildControls();
    BuildLogo();

    // 7. Settings, with column visibility and sort order.
    LoadSettings();

    // 8. The site folder, the last site and stack (formmain_sites.cpp).
    ConnectSiteAndActionControls();
    ConnectSettingsControls();
    ConnectSiteCommandControls();
    ConnectApplyControls();
    ConnectVlanControls();
    ConnectPortControls();
    ConnectDevicesViewControls();
    ConnectSiteDeviceControls();
    ConnectMultiStackControls();
    ConnectGroupControls();
    ConnectBackupControls();
    StartupSites();

    // 9. Unit list, front view, column checks and header arrows.
    RefreshUnitList();
    RefreshPortGrid();
    RefreshFrontView();
    UpdateColumnChecks();
    UpdateHeaderCaptions();
    RefreshBulkControls();

    // 10.
    Log(u"Ablauf: 1) \"Vom Switch lesen\" (oder Config-Datei laden)  2) VLANs verwalten / Ports per "
        u"Doppelklick oder Massenbearbeitung ändern  3) \"Vorschau\"  4) \"Anwenden\"."_s);

    // 11. A file named on the command line.
    if (!FArguments.isEmpty()) {
        const QFileInfo file(FArguments.first());
        if (file.exists() && file.isFile() && file.fileName().endsWith(u".kmsite"_s, Qt::CaseInsensitive))
            RunCommand([this, path = FArguments.first()] { ImportSite(path); });
        else if (file.exists() && file.isFile())
            RunCommand([this, path = FArguments.first()] { LoadConfigFile(path, false); });
    }
}

TFormMain::~TFormMain()
{
    WaitForWorker(); // its queued closures die with the window; it must not queue into a dead one
    SaveSiteNow();
    SaveSettings();
}

// ---------------------------------------------------------------- menus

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
    FColMenu[0] = view->addMenu(u"&Spalten – Ports"_s);
    FColMenu[1] = view->addMenu(u"S&palten – VLAN-Verwaltung"_s);
    BuildColumnMenu(0, FColMenu[0]);
    BuildColumnMenu(1, FColMenu[1]);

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

// ---------------------------------------------------------------- controls

QPushButton *TFormMain::AddButton(QBoxLayout *Row, const QString &Caption, int Width)
{
    auto *button = new QPushButton(Caption);
    if (Width > 0)
        button->setFixedWidth(Width);
    Row->addWidget(button);
    FButtons.append(button);
    return button;
}

void TFormMain::BuildControls()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 4, 6, 6);
    outer->setSpacing(2);

    // Connection row.
    auto *connection = new QWidget;
    QHBoxLayout *row = NewControlRow(connection, 30);
    edHost = new QLineEdit;
    AddLabelled(row, u"Stack-IP:"_s, edHost, 130);
    edUser = new QLineEdit(u"super"_s);
    AddLabelled(row, u"Benutzer:"_s, edUser, 100);
    edPassword = new QLineEdit;
    edPassword->setEchoMode(QLineEdit::Password);
    AddLabelled(row, u"Passwort:"_s, edPassword, 140);
    AddGap(row, 6);
    btnSettings = AddButton(row, u"Einstellungen ..."_s, 120);
    row->addStretch(1);
    outer->addWidget(connection);

    // Action row.
    auto *actions = new QWidget;
    row = NewControlRow(actions, 34);
    btnReadSwitch = AddButton(row, u"Vom Switch lesen"_s, 130);
    btnReadAll = AddButton(row, u"Alle Stacks lesen"_s, 130);
    btnLoadFile = AddButton(row, u"Config-Datei laden"_s, 130);
    AddGap(row, 16);
    btnResetAll = AddButton(row, u"Alles zurücksetzen"_s, 130);
    btnPreview = AddButton(row, u"Vorschau"_s, 100);
    btnApply = AddButton(row, u"Anwenden"_s, 100);
    cbWriteMem = new QCheckBox(u"write memory"_s);
    cbWriteMem->setFixedWidth(110);
    cbWriteMem->setChecked(true);
    row->addWidget(cbWriteMem);
    // Not among FButtons: enabled only while an action runs (formmain_cancel.cpp).
    btnCancel = new QPushButton;
    row->addWidget(btnCancel);
    // The busy indicator of long actions beside it (hidden while idle); a status bar of its
    // own would cost the height that a 768-pixel screen does not have.
    AddGap(row, 8);
    auto *busy = new TBusyStatus;
    busy->setObjectName(u"busyStatus"_s);
    row->addWidget(busy, 1);
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunCommand([this] { CancelAction(); }); });
    ResetCancelButton();
    row->addStretch(1);
    outer->addWidget(actions);

    // Source line.
    lblSource = new TElidedLabel(u"Keine Konfiguration geladen."_s);
    lblSource->setFixedHeight(22);
    // A long source line is cut with "…" at the window's edge (full text in its tooltip), never widens the window.
    lblSource->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    outer->addWidget(lblSource);

    // Left panel.
    auto *left = new QWidget;
    left->setMinimumWidth(120);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(RowGap);
    leftBox->addWidget(Caption(u"Standort"_s));
    cbSite = new QComboBox;
    leftBox->addWidget(cbSite);
    auto *siteButtons = new QWidget;
    row = NewControlRow(siteButtons, 0);
    btnSiteNew = AddButton(row, u"Neu ..."_s, 89);
    btnSiteEdit = AddButton(row, u"Bearbeiten ..."_s, 0);
    leftBox->addWidget(siteButtons);
    leftBox->addWidget(Caption(u"Stack"_s));
    cbStack = new QComboBox;
    leftBox->addWidget(cbStack);
    auto *stackButtons = new QWidget;
    row = NewControlRow(stackButtons, 0);
    btnStackNew = AddButton(row, u"Neu ..."_s, 89);
    btnStackEdit = AddButton(row, u"Bearbeiten ..."_s, 0);
    leftBox->addWidget(stackButtons);
    leftBox->addWidget(Caption(u"Switche im Stack"_s));
    lbUnits = new QListView;
    lbUnits->setSelectionMode(QAbstractItemView::SingleSelection);
    lbUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbUnits->setUniformItemSizes(true);
    FUnitModel = new TUnitListModel(this);
    lbUnits->setModel(FUnitModel);
    connect(lbUnits->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunCommand([this] { UnitListChanged(); }); });
    leftBox->addWidget(lbUnits, 1);

    // Right area: front view above the tabs.
    auto *right = new QWidget;
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(RowGap);
    FFace = new TSwitchFace;
    FFace->setFixedHeight(148);
    rightBox->addWidget(FFace);
    connect(FFace, &TSwitchFace::OnPortClick, this,
            [this](TSwitchFace *, TPortKey Port) { RunCommand([this, Port] { FacePortClicked(Port); }); });
    Tabs = new QTabWidget;
    TabPorts = BuildPortsTab();
    TabVlans = BuildVlansTab();
    TabGroups = BuildGroupsTab();
    Tabs->addTab(TabPorts, u"Ports"_s);
    Tabs->addTab(TabVlans, u"VLAN-Verwaltung"_s);
    Tabs->addTab(TabGroups, u"Gruppen"_s);
    rightBox->addWidget(Tabs, 1);

    auto *sides = new QSplitter(Qt::Horizontal);
    sides->setHandleWidth(5);
    sides->setChildrenCollapsible(false);
    sides->addWidget(left);
    sides->addWidget(right);
    sides->setStretchFactor(1, 1);
    sides->setSizes({210, 1300 - 210});

    // Log below a splitter.
    Memo = new QPlainTextEdit;
    Memo->setReadOnly(true);
    // Long lines wrap at the log's width (also inside long words such as command lines); each
    // logged line stays one line of the text.
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono = FixedFont();
    mono.setPointSize(12);
    Memo->setFont(mono);

    auto *vertical = new QSplitter(Qt::Vertical);
    vertical->setChildrenCollapsible(false);
    vertical->addWidget(sides);
    vertical->addWidget(Memo);
    vertical->setStretchFactor(0, 1);
    vertical->setSizes({860 - 170, 170});
    outer->addWidget(vertical, 1);

    setCentralWidget(central);

    MarkUnwired({btnSettings, btnReadSwitch, btnReadAll, btnLoadFile, btnSiteNew,
                 btnSiteEdit, btnStackNew, btnStackEdit,
                 btnRefreshStatus, btnDevicesAtPort, btnAssignGroup, btnVlanNew,
                 btnVlanEdit, btnVlanDelete, btnVlanCsvImport, btnVlanExport, btnGroupNew, btnGroupEdit,
                 btnGroupDelete, btnMultiPreview, btnMultiApply});
}

QWidget *TFormMain::BuildPortsTab()
{
    auto *tab = new QWidget;
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(RowGap);

    auto *line1 = new QWidget;
    QHBoxLayout *row = NewControlRow(line1, 30);
    btnEditPort = AddButton(row, u"Port bearbeiten ..."_s, 130);
    btnCsvImport = AddButton(row, u"CSV importieren"_s, 115);
    btnCsvExport = AddButton(row, u"CSV exportieren"_s, 115);
    btnRefreshStatus = AddButton(row, u"Status + Geräte abfragen"_s, 170);
    btnDevicesAtPort = AddButton(row, u"Geräte am Port ..."_s, 125);
    AddGap(row, 10);
    edDevSearch = new QLineEdit;
    edDevSearch->setPlaceholderText(u"MAC, IP oder Name"_s);
    AddLabelled(row, u"Suchen:"_s, edDevSearch, 150);
    row->addStretch(1);
    box->addWidget(line1);

    auto *line2 = new QWidget;
    row = NewControlRow(line2, 30);
    edBulkPorts = new QLineEdit;
    edBulkPorts->setPlaceholderText(u"1/1/1-24, 2/1/1-24"_s);
    AddLabelled(row, u"Massenbearbeitung - Ports:"_s, edBulkPorts, 150);
    cbBulkUntagged = new QComboBox;
    AddLabelled(row, u"Untagged:"_s, cbBulkUntagged, 180);
    cbBulkMode = new QComboBox;
    cbBulkMode->addItems({u"unverändert"_s, u"ersetzen durch"_s, u"hinzufügen"_s, u"entfernen"_s});
    cbBulkMode->setCurrentIndex(0);
    AddLabelled(row, u"Tagged:"_s, cbBulkMode, 140);
    btnBulkTagged = AddButton(row, u"VLANs wählen ..."_s, 150);
    row->addStretch(1);
    box->addWidget(line2);

    auto *line3 = new QWidget;
    row = NewControlRow(line3, 30);
    edBulkName = new QLineEdit;
    AddLabelled(row, u"Port-Name (Massenbearbeitung):"_s, edBulkName, 150);
    btnBulkApply = AddButton(row, u"Übernehmen"_s, 100);
    AddGap(row, 16);
    btnAssignGroup = AddButton(row, u"Gruppe zuordnen ..."_s, 135);
    AddGap(row, 16);
    row->addWidget(Hint(u"Spaltenkopf: sortieren · Rechtsklick: Spalten · Gelb = Änderung vorgemerkt"_s));
    row->addStretch(1);
    box->addWidget(line3);

    Grid = NewGrid();
    FPortModel = new TPortTableModel(this);
    Grid->setModel(FPortModel);
    for (int c = 0; c < PortColumnCount; ++c)
        Grid->setColumnWidth(c, PortColumnDef(c).Width);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { RunCommand([this, c] { HeaderClick(0, c); }); });
    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunCommand([this] { GridSelectionChanged(); }); });
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FColMenu[0]->popup(Grid->viewport()->mapToGlobal(Pos)); });
    connect(Grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FColMenu[0]->popup(Grid->horizontalHeader()->mapToGlobal(Pos)); });
    box->addWidget(Grid, 1);
    return tab;
}

QWidget *TFormMain::BuildVlansTab()
{
    auto *tab = new QWidget;
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(RowGap);
    auto *line = new QWidget;
    QHBoxLayout *row = NewControlRow(line, 30);
    btnVlanNew = AddButton(row, u"Neues VLAN ..."_s, 120);
    btnVlanEdit = AddButton(row, u"Bearbeiten ..."_s, 120);
    btnVlanDelete = AddButton(row, u"Löschen / Wiederherstellen"_s, 180);
    AddGap(row, 16);
    btnVlanCsvImport = AddButton(row, u"VLAN-CSV importieren"_s, 150);
    btnVlanExport = AddButton(row, u"VLAN-Liste exportieren"_s, 150);
    row->addStretch(1);
    box->addWidget(line);
    lblVlanInfo = new TElidedLabel(u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter Port-Änderungen)."_s);
    lblVlanInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(lblVlanInfo);
    box->addWidget(Hint(u"Farben: grün = neu, rot = wird gelöscht, gelb = Umbenennung / geänderte Port-Zuordnung.  "
                        u"Spaltenkopf: sortieren, Rechtsklick: Spalten ein-/ausblenden."_s));
    VlanGrid = NewGrid();
    AttachVlanModel();
    connect(VlanGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FColMenu[1]->popup(VlanGrid->viewport()->mapToGlobal(Pos)); });
    connect(VlanGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { FColMenu[1]->popup(VlanGrid->horizontalHeader()->mapToGlobal(Pos)); });
    box->addWidget(VlanGrid, 1);
    return tab;
}

QWidget *TFormMain::BuildGroupsTab()
{
    auto *tab = new QWidget;
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(RowGap);
    auto *line = new QWidget;
    QHBoxLayout *row = NewControlRow(line, 30);
    btnGroupNew = AddButton(row, u"Neue Gruppe ..."_s, 120);
    btnGroupEdit = AddButton(row, u"Bearbeiten"_s, 100);
    btnGroupDelete = AddButton(row, u"Löschen ..."_s, 100);
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    row->addWidget(separator);
    btnMultiPreview = AddButton(row, u"Vorschau – alle Stacks"_s, 160);
    btnMultiApply = AddButton(row, u"Anwenden – alle Stacks ..."_s, 180);
    row->addStretch(1);
    box->addWidget(line);
    lblGroupInfo = new QLabel;
    lblGroupInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(lblGroupInfo);
    box->addWidget(Hint(u"Die VLANs einer Gruppe haben Vorrang vor Einzeländerungen ihrer Ports. Eine Gruppe kann "
                        u"Ports mehrerer Stacks dieses Standorts enthalten. Doppelklick: bearbeiten."_s));
    GroupGrid = NewGrid();
    box->addWidget(GroupGrid, 1);
    return tab;
}

// ---------------------------------------------------------------- logo

void TFormMain::BuildLogo()
{
    const QPixmap image = MakerLogoImage(TMakerLogo::LogoHeight);
    if (image.isNull())
        return; // no logo, and no message
    FLogo = new TMakerLogo(image, this);
    connect(FLogo, &TMakerLogo::Clicked, this, [] {
        const QString url = MakerUrl();
        if (!url.isEmpty())
            QDesktopServices::openUrl(QUrl(url));
    });
    PlaceLogo();
    FLogo->show();
}

void TFormMain::PlaceLogo()
{
    if (!FLogo)
        return;
    FLogo->move(width() - 10 - FLogo->width(), 1);
    FLogo->raise();
}

void TFormMain::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    PlaceLogo();
}

// ---------------------------------------------------------------- log and guards

void TFormMain::Log(const QString &Msg)
{
    if (QThread::currentThread() == thread())
        AppendLog(Msg);
    else // queued events from one thread arrive in the order they were posted
        QMetaObject::invokeMethod(this, [this, Msg] { AppendLog(Msg); }, Qt::QueuedConnection);
}

void TFormMain::AppendLog(const QString &Msg)
{
    Memo->appendPlainText(Msg);
    QScrollBar *bar = Memo->verticalScrollBar();
    bar->setValue(bar->maximum());
    Memo->moveCursor(QTextCursor::End);
    Memo->moveCursor(QTextCursor::StartOfBlock); // lines are read from their start, also when wrapped
}

void TFormMain::RequireStack() const
{
    if (!FSite || !FStack)
        throw EConfigError(u"Kein Standort/Stack geöffnet (Menü \"Standort\")."_s);
}

void TFormMain::RequireState() const
{
    FPlan.RequireState();
}

void TFormMain::RunCommand(const std::function<void()> &Command)
{
    try {
        Command();
    } catch (const EKelmarError &e) {
        FUser.ShowError(e.Message());
    } catch (const std::exception &e) {
        FUser.ShowError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- skins and settings

// The window object exists before its constructor applies the skin, and Qt tells existing
// widgets about a new application palette or font only while the event loop runs; so the
// window takes them over itself, and its children follow it.
void TFormMain::AdoptApplicationLook()
{
    QEvent palette(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(this, &palette);
    QEvent font(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(this, &font);
}

void TFormMain::SetSkin(TAppSkin Skin)
{
    if (Skin != CurrentSkin()) {
        ApplySkin(Skin);
        AdoptApplicationLook();
    }
    for (TAppSkin skin : AllSkins)
        FMiSkin[skin]->setChecked(skin == CurrentSkin());
    SaveSettings();
}

TTableColumns TFormMain::TableColumns(int Table) const
{
    TTableColumns columns;
    for (int c = 0; c < FColVisible[Table].size(); ++c) {
        if (!FColVisible[Table][c])
            columns.Hidden.append(c);
    }
    columns.SortColumn = FSortCol[Table];
    columns.SortDescending = FSortDesc[Table];
    return columns;
}

void TFormMain::LoadSettings()
{
    const TLoadedSettings loaded = FSettingsFile.Load(CurrentSkin(), PortColumnCount, VlanColumnCount);
    cbWriteMem->setChecked(loaded.WriteMemory);
    const TTableColumns *columns[2] = {&loaded.PortColumns, &loaded.VlanColumns};
    for (int t = 0; t < 2; ++t) {
        FColVisible[t].fill(true);
        for (int c : columns[t]->Hidden)
            FColVisible[t][c] = false;
        FSortCol[t] = columns[t]->SortColumn;
        FSortDesc[t] = FSortCol[t] >= 0 && columns[t]->SortDescending;
        ApplyColumnVisibility(t);
    }
}

void TFormMain::SaveSettings()
{
    TSettingsSnapshot snapshot;
    snapshot.WriteMemory = cbWriteMem->isChecked();
    snapshot.SkinInForce = CurrentSkin();
    snapshot.SiteId = FSite ? FSite->Id : QString();
    snapshot.StackId = FSite && FStack ? FStack->Id : QString();
    snapshot.PortColumns = TableColumns(0);
    snapshot.VlanColumns = TableColumns(1);
    FSettingsFile.Save(snapshot);
}

// ---------------------------------------------------------------- site and start file

void TFormMain::SetSite(std::unique_ptr<TSite> Site, TSiteStack *Stack)
{
    FStack = nullptr;
    FStackStates.Clear(); // cached states belong to the site that was open
    FGroupIndexes.Clear();
    FSite = std::move(Site);
    FStack = FSite ? Stack : nullptr;
    SyncPlanSite();
    FSiteNotice.clear();
    FReportedRevision = TSiteRevision();
    WatchSiteFile();
}

void TFormMain::LoadConfigFile(const QString &FileName, bool Offline)
{
    const QString text = ReadTextFile(FileName);
    std::unique_ptr<TSwitchState> state = ParseRunningConfig(text);
    const TDateTime now = NowDateTime();
    QString source = u"Datei "_s + QFileInfo(FileName).fileName() + u", "_s
        + DateTimeToQDateTime(now).toString(u"dd.MM.yyyy hh:mm"_s);
    if (Offline)
        source += u" (offline - Anwenden liest den Switch neu)"_s;
    if (FStack) {
        TStackReading reading;
        reading.Time = now;
        reading.HasConfig = true;
        reading.ConfigText = text;
        reading.ConfigSource = source;
        reading.FromFile = true;
        StoreReading(*FStack, reading);
    }
    LoadDeviceTables();
    ShowState(std::move(state), source, true);
    SaveSiteNow();
    Log(u"Config-Datei geladen: %1 (%2, %3 VLANs)"_s.arg(FileName, CountText(FPlan.Rows().size(), u"Port"_s, u"Ports"_s))
            .arg(FPlan.Vlans().size()));
}

} // namespace Kelmar
