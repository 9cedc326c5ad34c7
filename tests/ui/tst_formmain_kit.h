// Helpers of the main-window tests: a scripted user that records every box and answers from
// a queue, a temporary settings folder, the two-unit fixture stack (configuration,
// "show interfaces brief" and device tables in the switch's formats) handed to a window, and
// planning through the window's own dialogs and commands, as a user plans.
#pragma once

#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "scripteduser.h"
#include "simswitch.h"
#include "sites/datetime.h"
#include "sites/sitemodel.h"
#include "ui/main/formmain.h"
#include "ui/userinteraction.h"
#include "windowplanning.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QStringList>
#include <memory>

namespace KelmarTest {

using namespace Qt::StringLiterals;

inline QString FixturePath(const QString &Name)
{
    return QStringLiteral(TALMERO_TEST_DATA) + u'/' + Name;
}

inline QString Fixture(const QString &Name)
{
    return Kelmar::ReadTextFile(FixturePath(Name));
}

inline Kelmar::TPortKey P(int Unit, int Module, int Port)
{
    return Unit * 1000000LL + Module * 1000LL + Port;
}

inline Kelmar::TPortKey Lag(int N)
{
    return Kelmar::LagKeyBase + N;
}

// A window over a scripted user and a settings file in a temporary folder.
struct TWindowKit {
    TTempFolder Folder;
    TScriptedUser User;
    std::unique_ptr<Kelmar::TFormMain> Window;

    // The site folder lies in the temporary folder too, so no test touches the user's documents.
    explicit TWindowKit(const QStringList &Arguments = {})
    {
        Folder.WriteFile(u"settings.ini"_s, u"[sites]\ndir="_s + SitesDir() + u"\n"_s);
        Window = std::make_unique<Kelmar::TFormMain>(User, Arguments, Folder.FilePath(u"settings.ini"_s));
    }

    QString SitesDir() const { return Folder.FilePath(u"sites"_s); }

    // Site "Labor" with stack "Lab", the fixture's device tables, and the fixture
    // configuration with its port status shown.
    void ShowFixture(bool WithStatus = true, bool WithDevices = true)
    {
        auto site = std::make_unique<Kelmar::TSite>();
        site->Name = u"Labor"_s;
        site->FileName = SitesDir() + u"/Labor.kmsite"_s;
        Kelmar::TSiteStack *stack = site->AddStack(u"Lab"_s);
        if (WithDevices) {
            stack->MacText = Fixture(u"mac.txt"_s);
            stack->ArpText = Fixture(u"arp.txt"_s);
            stack->LldpText = Fixture(u"lldp.txt"_s);
            stack->DevicesTime = Kelmar::NowDateTime();
        }
        Window->SetSite(std::move(site), stack);
        Window->LoadDeviceTables();
        Window->ShowState(FixtureState(WithStatus), u"Testdaten"_s, false);
    }

    static std::unique_ptr<Kelmar::TSwitchState> FixtureState(bool WithStatus = true)
    {
        auto state = Kelmar::ParseRunningConfig(Fixture(u"two-unit-config.txt"_s));
        if (WithStatus)
            state->ApplyInterfacesBrief(Fixture(u"status.txt"_s));
        return state;
    }

    QStringList LogLines() const { return Window->LogView->toPlainText().split(u'\n'); }
    // Ports of the table rows in display order.
    QList<Kelmar::TPortKey> TablePorts() const
    {
        QList<Kelmar::TPortKey> ports;
        for (int i : Window->PortOrder())
            ports << Window->Plan().Rows().at(i).Port;
        return ports;
    }
    const Kelmar::TPortRow &Row(Kelmar::TPortKey Port) { return Window->Plan().Rows()[Window->FindOrAddRow(Port)]; }

    // Planning through the window's dialogs and commands (windowplanning.h).
    TWindowPlanning Plans() { return TWindowPlanning{*Window, User, SitesDir()}; }
    bool PlanPort(Kelmar::TPortKey Port, int Untagged, const Kelmar::TVlanIds &Tagged, const QString &Name)
    {
        return Plans().Port(Port, Untagged, Tagged, Name);
    }
    bool PlanUntagged(Kelmar::TPortKey Port, int Untagged) { return Plans().Untagged(Port, Untagged); }
    bool PlanTagged(Kelmar::TPortKey Port, const Kelmar::TVlanIds &Tagged) { return Plans().Tagged(Port, Tagged); }
    bool PlanName(Kelmar::TPortKey Port, const QString &Name) { return Plans().Name(Port, Name); }
    bool PlanNewVlan(int Vid, const QString &Name) { return Plans().NewVlan(Vid, Name); }
    bool PlanVlanName(int Vid, const QString &Name) { return Plans().VlanName(Vid, Name); }
    bool PlanVlanDeletion(int Vid) { return Plans().VlanDeletion(Vid); }
    void PlanStored(const QList<Kelmar::TPendingPort> &Ports, const QList<Kelmar::TPendingVlan> &Vlans)
    {
        Plans().Stored(Ports, Vlans, Fixture(u"two-unit-config.txt"_s), Fixture(u"status.txt"_s));
    }
};

// Site "Campus": "Nord" (selected, the fixture configuration shown), "Süd" (the fixture
// configuration plus VLAN 500 "Kameras" and its port status stored, host key confirmed for
// its address, a password held) and "Lager" (never read).
struct TCampusKit {
    TWindowKit Kit;
    Kelmar::TSiteStack *North = nullptr;
    Kelmar::TSiteStack *South = nullptr;
    Kelmar::TSiteStack *Store = nullptr;

    TCampusKit()
    {
        auto site = std::make_unique<Kelmar::TSite>();
        site->Name = u"Campus"_s;
        site->FileName = Kit.SitesDir() + u"/Campus.kmsite"_s;
        North = site->AddStack(u"Nord"_s);
        South = site->AddStack(u"Süd"_s);
        Store = site->AddStack(u"Lager"_s);
        South->Host = u"10.0.0.2"_s;
        South->HostKey = u"SHA256:abc"_s;
        South->HostKeyHost = u"10.0.0.2"_s;
        South->ConfigText = Fixture(u"two-unit-config.txt"_s).replace(u"\nend"_s, u"\nvlan 500 name Kameras by port\n!\nend"_s);
        South->ConfigTime = Kelmar::EncodeDateTime(2026, 12, 1, 8, 0);
        South->StatusText = Fixture(u"status.txt"_s);
        QDir().mkpath(Kit.SitesDir());
        Kit.Window->SetSite(std::move(site), North);
        Kit.Window->ShowState(TWindowKit::FixtureState(), u"Testdaten"_s, false);
        Kit.Window->SettingsFile().SetPassword(South->Id, u"geheim"_s);
    }
    QString Log() const { return Kit.Window->LogView->toPlainText(); }
};

} // namespace KelmarTest
