// The window's controls and their layout: the connection and action rows, the source line,
// the left panel, the front view above the tab pages, the log below a splitter, and the logo.
#include "ui/main/formmain.h"

#include "ui/models/porttablemodel.h"
#include "ui/models/unitlistmodel.h"
#include "ui/programinfo.h"
#include "ui/theme/appskin.h"
#include "ui/theme/fixedfont.h"
#include "ui/widgets/busystatus.h"
#include "ui/widgets/elidedlabel.h"
#include "ui/widgets/hintlabel.h"
#include "ui/widgets/makerlogo.h"
#include "ui/widgets/previewpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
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

// A tab page: its box with the window's margins and row gap.
QWidget *NewTabPage(QVBoxLayout *&Box)
{
    auto *tab = new QWidget;
    Box = new QVBoxLayout(tab);
    Box->setContentsMargins(4, 4, 4, 4);
    Box->setSpacing(RowGap);
    return tab;
}

// A 30 px row of controls added to Box.
QHBoxLayout *NewButtonLine(QVBoxLayout *Box)
{
    auto *line = new QWidget;
    Box->addWidget(line);
    return NewControlRow(line, 30);
}

QTableView *NewGrid()
{
    auto *grid = new QTableView;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table (the arrow keys move inside it), so the keyboard is never trapped.
    grid->setTabKeyNavigation(false);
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
    // The last preview, readable at the size of a tab page while the action row stays in view.
    PreviewPane = new TPreviewPane;
    Tabs->addTab(PreviewPane, u"Vorschau"_s);
    rightBox->addWidget(Tabs, 1);

    auto *sides = new QSplitter(Qt::Horizontal);
    sides->setHandleWidth(5);
    sides->setChildrenCollapsible(false);
    sides->addWidget(left);
    sides->addWidget(right);
    sides->setStretchFactor(1, 1);
    sides->setSizes({210, 1300 - 210});

    // Log below a splitter.
    LogView = new QPlainTextEdit;
    LogView->setReadOnly(true);
    // Long lines wrap at the log's width (also inside long words such as command lines); each
    // logged line stays one line of the text.
    LogView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LogView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono = FixedFont();
    mono.setPointSize(12);
    LogView->setFont(mono);

    auto *vertical = new QSplitter(Qt::Vertical);
    vertical->setChildrenCollapsible(false);
    vertical->addWidget(sides);
    vertical->addWidget(LogView);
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

// A right click on the table or its header opens the table's column menu.
void TFormMain::AttachColumnMenu(QTableView *View, TColumnTable Table)
{
    connect(View, &QWidget::customContextMenuRequested, this,
            [this, View, Table](const QPoint &Pos) { FColMenu[Table]->popup(View->viewport()->mapToGlobal(Pos)); });
    QHeaderView *header = View->horizontalHeader();
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header, Table](const QPoint &Pos) { FColMenu[Table]->popup(header->mapToGlobal(Pos)); });
}

QWidget *TFormMain::BuildPortsTab()
{
    QVBoxLayout *box = nullptr;
    QWidget *tab = NewTabPage(box);

    QHBoxLayout *row = NewButtonLine(box);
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

    row = NewButtonLine(box);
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

    row = NewButtonLine(box);
    edBulkName = new QLineEdit;
    AddLabelled(row, u"Port-Name (Massenbearbeitung):"_s, edBulkName, 150);
    btnBulkApply = AddButton(row, u"Übernehmen"_s, 100);
    AddGap(row, 16);
    btnAssignGroup = AddButton(row, u"Gruppe zuordnen ..."_s, 135);
    AddGap(row, 16);
    edPortFilter = new QLineEdit;
    edPortFilter->setObjectName(u"edPortFilter"_s);
    edPortFilter->setPlaceholderText(u"Port, Name, VLAN oder Status"_s);
    edPortFilter->setClearButtonEnabled(true);
    AddLabelled(row, u"Filter:"_s, edPortFilter, 170);
    AddGap(row, 16);
    row->addWidget(NewHintLine(u"Spaltenkopf: sortieren · Rechtsklick: Spalten · Gelb = Änderung vorgemerkt"_s));
    row->addStretch(1);

    PortGrid = NewGrid();
    PortGrid->setSelectionMode(QAbstractItemView::ExtendedSelection); // Shift/Ctrl click, Ctrl+A
    FPortModel = new TPortTableModel(this);
    PortGrid->setModel(FPortModel);
    for (int c = 0; c < PortColumnCount; ++c)
        PortGrid->setColumnWidth(c, PortColumnDef(c).Width);
    connect(PortGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { RunCommand([this, c] { HeaderClick(ctPorts, c); }); });
    connect(PortGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunCommand([this] { GridSelectionChanged(); }); });
    AttachColumnMenu(PortGrid, ctPorts);
    box->addWidget(PortGrid, 1);
    return tab;
}

QWidget *TFormMain::BuildVlansTab()
{
    QVBoxLayout *box = nullptr;
    QWidget *tab = NewTabPage(box);
    QHBoxLayout *row = NewButtonLine(box);
    btnVlanNew = AddButton(row, u"Neues VLAN ..."_s, 120);
    btnVlanEdit = AddButton(row, u"Bearbeiten ..."_s, 120);
    btnVlanDelete = AddButton(row, u"Löschen / Wiederherstellen"_s, 180);
    AddGap(row, 16);
    btnVlanCsvImport = AddButton(row, u"VLAN-CSV importieren"_s, 150);
    btnVlanExport = AddButton(row, u"VLAN-Liste exportieren"_s, 150);
    row->addStretch(1);
    lblVlanInfo = new TElidedLabel(u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter Port-Änderungen)."_s);
    lblVlanInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(lblVlanInfo);
    box->addWidget(NewHintLine(u"Farben: grün = neu, rot = wird gelöscht, gelb = Umbenennung / geänderte Port-Zuordnung.  "
                        u"Spaltenkopf: sortieren, Rechtsklick: Spalten ein-/ausblenden."_s));
    VlanGrid = NewGrid();
    AttachVlanModel();
    AttachColumnMenu(VlanGrid, ctVlans);
    box->addWidget(VlanGrid, 1);
    return tab;
}

QWidget *TFormMain::BuildGroupsTab()
{
    QVBoxLayout *box = nullptr;
    QWidget *tab = NewTabPage(box);
    QHBoxLayout *row = NewButtonLine(box);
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
    lblGroupInfo = new QLabel;
    lblGroupInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->addWidget(lblGroupInfo);
    box->addWidget(NewHintLine(u"Die VLANs einer Gruppe haben Vorrang vor Einzeländerungen ihrer Ports. Eine Gruppe kann "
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

} // namespace Kelmar
