// Devices of the whole site: the search over the stored device tables of every stack, showing
// a found port on its stack, and the site's device list as CSV.
#include "ui/main/formmain.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "core/textutil.h"
#include "sites/datetime.h"
#include "ui/dialogs/sitedevicesearchdialog.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Answers questions about the devices of all stacks from the tables stored in the site, without
// asking a switch. SiteDeviceTables gathers them, and both commands build a new TSiteDeviceIndex
// from them on each call, so a stack read in the meantime is included. The search goes on to
// ShowStackPort, the export to a CSV file.
const QString NoSiteMessage = u"Kein Standort geöffnet (Menü \"Standort\")."_s;

} // namespace

void TFormMain::ConnectSiteDeviceControls()
{
    connect(miSiteDeviceSearch, &QAction::triggered, this, [this] { RunCommand([this] { DoSiteDeviceSearch(); }); });
    connect(miSiteDeviceExport, &QAction::triggered, this, [this] { RunCommand([this] { DoExportSiteDevices(); }); });
}

// Gives one entry for each stack, including stacks whose tables are empty; without a site the list
// is empty.
QList<TStackDeviceTables> TFormMain::SiteDeviceTables()
{
    QList<TStackDeviceTables> tables;
    if (!FSite)
        return tables;
    for (const auto &stack : FSite->Stacks) {
        TStackDeviceTables t;
        t.StackId = stack->Id;
        t.StackName = stack->DisplayName();
        t.MacText = stack->MacText;
        t.ArpText = stack->ArpText;
        t.LldpText = stack->LldpText;
        // A time of 0 means that no tables were read; ReadTime then keeps its default instead of
        // showing the zero date.
        if (stack->DevicesTime != 0)
            t.ReadTime = DateTimeToQDateTime(stack->DevicesTime);
        t.State = StackState(stack.get());
        tables.append(t);
    }
    return tables;
}

void TFormMain::DoSiteDeviceSearch()
{
    if (!FSite)
        throw EConfigError(NoSiteMessage);
    const TSiteDeviceIndex index(SiteDeviceTables());
    TSiteDeviceHit chosen;
    if (!ShowSiteDeviceSearchDialog(FUser, index, QDateTime::currentDateTime(), FSiteSearchText, chosen, this))
        return;
    // The hit names its stack by id, so ShowStackPort can tell when the stack no longer exists.
    ShowStackPort(chosen.StackId, chosen.Port);
    Log(u"Gerät %1: Stack \"%2\", Port %3 (%4)."_s.arg(chosen.Mac, chosen.StackName, PortToStr(chosen.Port),
                                                     VerdictText(chosen.Uplink())));
}

void TFormMain::ShowStackPort(const QString &StackId, TPortKey Port)
{
    TSiteStack *stack = FSite ? FSite->StackById(StackId) : nullptr;
    if (!stack)
        throw EConfigError(u"Den Stack gibt es im Standort nicht mehr."_s);
    // A port of the stack already shown needs no save or reload and can be shown while an action
    // runs.
    if (stack != FStack) {
        // Switching stacks while an action runs would leave its result without its stack.
        CheckNotBusy();
        SaveSiteNow();
        LoadStack(stack);
        SaveSettings();
    }
    ShowPortInTable(Port);
}

void TFormMain::DoExportSiteDevices()
{
    if (!FSite)
        throw EConfigError(NoSiteMessage);
    const TSiteDeviceIndex index(SiteDeviceTables());
    // Refused before the file dialog, so that no list without devices is written.
    if (index.EntryCount() == 0)
        throw EConfigError(u"Keine Geräte-Daten im Standort – zuerst die Stacks lesen (\"Vom Switch lesen\" oder "
                           u"\"Status + Geräte abfragen\")."_s);
    QString fileName = FUser.SaveFile(u"Geräteliste des Standorts exportieren"_s, u"CSV (*.csv)"_s,
                                      SafeFileName(FSite->Name) + u"_geraete.csv"_s);
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u".csv"_s;
    const QStringList lines = SiteDeviceListLines(index);
    WriteCsvFile(fileName, lines);
    // The header line is not counted: 41 lines are 40 entries. With 5 stacks, 2 of them without
    // tables, the log says 3.
    Log(u"Geräteliste des Standorts exportiert: %1 (%2 aus %3 Stack(s))."_s.arg(fileName)
            .arg(CountText(lines.size() - 1, u"Eintrag"_s, u"Einträge"_s))
            .arg(index.StackCount() - index.StacksWithoutTables().size()));
}

} // namespace Kelmar
