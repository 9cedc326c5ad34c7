// The reference site and the site comparison used by several site tests.
#include "sitetestkit.h"

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace SiteTestKit {

namespace {
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
} // namespace

std::unique_ptr<TSite> MakeGoldenSite()
{
    auto site = std::make_unique<TSite>();
    site->Id = u"11111111-2222-4333-8444-555555555555"_s;
    site->Name = u"Büro \"Nord\""_s;
    site->Notes = u"Zeile 1\r\nTab\tx/y \\ z\u0001 €"_s;

    TSiteStack *a = site->AddStack(u"Kern-Stack ÄÖÜ"_s);
    a->Id = u"aaaaaaaa-0000-4000-8000-000000000001"_s;
    a->Host = u"10.0.0.1"_s;
    a->HostKey = u"ssh-ed25519 255 SHA256:abc/def+ghi"_s;
    a->HostKeyHost = u"10.0.0.1"_s;
    a->ConfigText = u"ver 08.0.95\nvlan 10 name \"Büro\" by port\n untagged ethe 1/1/1\n"_s;
    a->ConfigSource = u"switch 10.0.0.1"_s;
    a->ConfigTime = EncodeDateTime(2025, 3, 14, 9, 26, 53, 120);
    a->StatusText = u"Port Link\n1/1/1 Up"_s;
    a->StatusTime = EncodeDateTime(2025, 7, 1, 12, 0, 0, 0);
    a->MacText = u"m"_s;
    a->LldpText = u"ß"_s;
    a->PendingPorts = {
        TPendingPort{P(1, 1, 1), true, 10, {20, 30}, true, u"Drucker \"3. OG\""_s},
        TPendingPort{P(1, 1, 2), true, 20, {}, false, QString()},
        TPendingPort{LagKeyBase + 1, false, 0, {}, true, QString()},
    };
    a->PendingVlans = {TPendingVlan{30, u"Gäste"_s, false}, TPendingVlan{99, QString(), true}};
    a->AddBackup(EncodeDateTime(2025, 3, 13, 23, 59, 59, 999), u"ver 08.0.95\n"_s);

    TSiteStack *b = site->AddStack(QString());
    b->Id = u"bbbbbbbb-0000-4000-8000-000000000002"_s;
    b->Host = u"switch-b.example"_s;
    b->SshPort = 2222;
    b->User = u"admin"_s;

    TSiteGroup *g = site->AddGroup(u"Drucker ü"_s);
    g->Id = u"cccccccc-0000-4000-8000-000000000003"_s;
    g->Untagged = 10;
    g->Tagged = {20};
    site->SetPortGroup(a->Id, P(1, 1, 5), g);
    site->SetPortGroup(b->Id, LagKeyBase + 2, g);
    return site;
}

TDateTime GoldenSavedTime() { return EncodeDateTime(2025, 12, 24, 18, 0, 0, 0); }

void CompareSites(const TSite &Actual, const TSite &Expected)
{
    QCOMPARE(Actual.Id, Expected.Id);
    QCOMPARE(Actual.Name, Expected.Name);
    QCOMPARE(Actual.Notes, Expected.Notes);
    QCOMPARE(Actual.User, Expected.User);
    QCOMPARE(Actual.KeyFile, Expected.KeyFile);
    QCOMPARE(Actual.Stacks.size(), Expected.Stacks.size());
    for (size_t i = 0; i < Actual.Stacks.size(); ++i) {
        const TSiteStack &a = *Actual.Stacks[i];
        const TSiteStack &e = *Expected.Stacks[i];
        QCOMPARE(a.Id, e.Id);
        QCOMPARE(a.Name, e.Name);
        QCOMPARE(a.Host, e.Host);
        QCOMPARE(a.User, e.User);
        QCOMPARE(a.SshPort, e.SshPort);
        QCOMPARE(a.HostKey, e.HostKey);
        QCOMPARE(a.HostKeyHost, e.HostKeyHost);
        QCOMPARE(a.Notes, e.Notes);
        QCOMPARE(a.SiteLogin, e.SiteLogin);
        QCOMPARE(a.KeyFile, e.KeyFile);
        QCOMPARE(a.ConfigText, e.ConfigText);
        QCOMPARE(a.ConfigSource, e.ConfigSource);
        QCOMPARE(a.ConfigTime, e.ConfigTime);
        QCOMPARE(a.StatusText, e.StatusText);
        QCOMPARE(a.StatusTime, e.StatusTime);
        QCOMPARE(a.MacText, e.MacText);
        QCOMPARE(a.ArpText, e.ArpText);
        QCOMPARE(a.LldpText, e.LldpText);
        QCOMPARE(a.DevicesTime, e.DevicesTime);
        QCOMPARE(a.PendingPorts.size(), e.PendingPorts.size());
        for (qsizetype k = 0; k < a.PendingPorts.size(); ++k)
            QVERIFY2(a.PendingPorts[k] == e.PendingPorts[k], qPrintable(PortToStr(e.PendingPorts[k].Port)));
        QCOMPARE(a.PendingVlans.size(), e.PendingVlans.size());
        for (qsizetype k = 0; k < a.PendingVlans.size(); ++k)
            QVERIFY(a.PendingVlans[k] == e.PendingVlans[k]);
        QCOMPARE(a.Backups.size(), e.Backups.size());
        for (qsizetype k = 0; k < a.Backups.size(); ++k) {
            QCOMPARE(a.Backups[k].Time, e.Backups[k].Time);
            QCOMPARE(a.Backups[k].Text, e.Backups[k].Text);
        }
        QVERIFY(a == e);
    }
    QCOMPARE(Actual.Groups.size(), Expected.Groups.size());
    for (size_t i = 0; i < Actual.Groups.size(); ++i) {
        const TSiteGroup &a = *Actual.Groups[i];
        const TSiteGroup &e = *Expected.Groups[i];
        QCOMPARE(a.Id, e.Id);
        QCOMPARE(a.Name, e.Name);
        QCOMPARE(a.Notes, e.Notes);
        QCOMPARE(a.Untagged, e.Untagged);
        QCOMPARE(a.Tagged, e.Tagged);
        QCOMPARE(a.Members.size(), e.Members.size());
        for (qsizetype k = 0; k < a.Members.size(); ++k) {
            QCOMPARE(a.Members[k].StackId, e.Members[k].StackId);
            QCOMPARE(a.Members[k].Port, e.Members[k].Port);
        }
    }
}

} // namespace SiteTestKit
