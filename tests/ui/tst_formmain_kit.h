// Helpers of the main-window tests on top of the window kit (windowkit.h): the two-unit
// fixture stack's files (configuration, "show interfaces brief" and device tables in the
// switch's formats), port keys, and a site of three stacks.
#pragma once

#include "core/textcodec.h"
#include "scripteduser.h"
#include "simswitch.h"
#include "sites/datetime.h"
#include "sites/sitemodel.h"
#include "ui/userinteraction.h"
#include "windowkit.h"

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
        Kit.Window->StorePassword(South->Id, u"geheim"_s);
    }
    QString Log() const { return Kit.Window->LogView->toPlainText(); }
};

} // namespace KelmarTest
