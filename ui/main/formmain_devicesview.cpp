// The devices view: what is behind the selected port, searching a device by MAC, IP or name,
// showing the found port in the table, and exporting the device list as CSV.
#include "ui/main/formmain.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "core/namerules.h"
#include "devices/devicelist.h"
#include "devices/devicesearch.h"
#include "core/atomicfile.h"
#include "sites/datetime.h"
#include "ui/models/porttablemodel.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QString DataTime(TDateTime Time)
{
    return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
}

} // namespace

void TFormMain::ConnectDevicesViewControls()
{
    connect(btnDevicesAtPort, &QPushButton::clicked, this, [this] { RunCommand([this] { ShowDevicesAtPort(); }); });
    connect(miDevicesAtPort, &QAction::triggered, this, [this] { RunCommand([this] { ShowDevicesAtPort(); }); });
    connect(miDeviceExport, &QAction::triggered, this, [this] { RunCommand([this] { ExportDeviceList(); }); });
    connect(miDeviceSearch, &QAction::triggered, this, [this] {
        Tabs->setCurrentWidget(TabPorts);
        edDevSearch->setFocus();
        edDevSearch->selectAll();
    });
    connect(edDevSearch, &QLineEdit::textEdited, this, [this] { FSearchFrom = 0; });
    connect(edDevSearch, &QLineEdit::textChanged, this, [this] { FSearchFrom = 0; });
    connect(edDevSearch, &QLineEdit::returnPressed, this,
            [this] { RunCommand([this] { SearchDevice(edDevSearch->text()); }); });
    btnDevicesAtPort->setEnabled(true);
    for (QAction *a : {miDevicesAtPort, miDeviceSearch, miDeviceExport})
        a->setEnabled(true);
}

void TFormMain::ShowDevicesAtPort()
{
    RequireState();
    const TPortKey port = SelectedPort();
    if (port < 0)
        throw EConfigError(u"Bitte zuerst einen Port in der Tabelle (oder in der Frontansicht) wählen."_s);
    QString header = u"Port "_s + PortToStr(port);
    const int rowIndex = FPlan.RowOf(port);
    if (rowIndex >= 0 && !FPlan.Rows()[rowIndex].IstName.isEmpty())
        header += u"  „"_s + VisibleName(FPlan.Rows()[rowIndex].IstName) + u"“"_s;
    if (!FStack || FStack->DevicesTime == 0)
        throw EConfigError(u"Noch keine Geräte-Daten – \"Status + Geräte abfragen\" (oder \"Vom Switch lesen\")."_s);
    TPortDevices devices;
    if (!DevicesAt(port, devices)) {
        FUser.ShowMessage(header + u":\r\n\r\nDer Switch kennt an diesem Port keine MAC-Adresse und keinen LLDP-Nachbarn."_s);
        return;
    }
    const QString text = devices.Details()
        + u"\r\n\r\nHinweis: Die IP kommt aus der ARP-Tabelle des Switches. Sie ist nur für Netze bekannt, in denen\r\n"
          u"der Switch selbst eine Adresse hat (Management-VLAN bzw. VEs auf einem Layer-3-Switch)."_s;
    ShowTextDialog(u"Geräte an "_s + PortToStr(port), header + u"  –  Stand "_s + DataTime(FStack->DevicesTime), text);
}

void TFormMain::SearchDevice(const QString &Text)
{
    RequireState();
    const TDeviceQuery query = ClassifyDeviceQuery(Text);
    if (query.IsEmpty())
        return;
    QList<TPortKey> ports;
    ports.reserve(FPlan.Rows().size());
    for (const TPortRow &row : FPlan.Rows())
        ports.append(row.Port);
    if (ports.isEmpty())
        return;
    std::sort(ports.begin(), ports.end());
    const int count = int(ports.size());
    if (FSearchFrom < 0 || FSearchFrom >= count)
        FSearchFrom = 0;
    QString description;
    for (int i = 0; i < count; ++i) {
        const int position = (FSearchFrom + i) % count;
        const TPortKey port = ports[position];
        const auto it = FDevices.constFind(port);
        const TPortDevices *devices = it == FDevices.cend() ? nullptr : &*it;
        if (MatchPortDevices(query, devices, FPlan.State()->PortName(port), true, description)) {
            FSearchFrom = position + 1;
            ShowPortInTable(port);
            Log(u"Gefunden: %1 an Port %2"_s.arg(description, PortToStr(port)));
            return;
        }
    }
    FSearchFrom = 0;
    const QString trimmed = Text.trimmed();
    if (FStack && FStack->DevicesTime != 0)
        Log(u"\"%1\" an keinem Port gefunden (Stand %2)."_s.arg(trimmed, DataTime(FStack->DevicesTime)));
    else
        Log(u"\"%1\" nicht gefunden – Geräte-Daten fehlen noch (\"Status + Geräte abfragen\")."_s.arg(trimmed));
}

void TFormMain::ShowPortInTable(TPortKey Port)
{
    if (!PassesUnitFilter(Port)) {
        const int unit = int(UnitOfKey(Port));
        // Selecting the unit list entry runs the filter change and refreshes the views.
        SetUnitFilter(FUnitIds.contains(unit) ? unit : -1);
    }
    Tabs->setCurrentWidget(TabPorts);
    const int rowIndex = FPlan.RowOf(Port);
    if (rowIndex >= 0 && !PassesPortFilter(rowIndex))
        edPortFilter->clear(); // the filter gives way to the port asked for
    const int tableRow = rowIndex < 0 ? -1 : FPortModel->TableRowOf(rowIndex);
    if (tableRow < 0) {
        PortGrid->clearSelection();
        return;
    }
    SelectPort(Port);
}

void TFormMain::ExportDeviceList()
{
    RequireStack();
    if (FDevices.isEmpty())
        throw EConfigError(u"Keine Geräte-Daten – zuerst \"Status + Geräte abfragen\"."_s);
    QString fileName =
        FUser.SaveFile(u"Geräteliste exportieren"_s, u"CSV (*.csv)"_s, SafeFileName(FStack->DisplayName()) + u"_geraete.csv"_s);
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u".csv"_s;
    const TSwitchState *state = FPlan.State();
    const QString text = DeviceListCsv(FDevices, [state](TPortKey Port) { return state ? state->PortName(Port) : QString(); });
    // A failed write leaves an existing list as it was, never a truncated one.
    WriteFileAtomically(fileName, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    Log(u"Geräteliste exportiert: "_s + fileName);
}

} // namespace Kelmar
