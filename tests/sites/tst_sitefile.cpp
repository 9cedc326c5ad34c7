// Site files: the exact written form, the reading rules, times across offsets and bad input.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sitetestkit.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;
using namespace SiteTestKit;

namespace {

// Packs a port as decimal digits: P(1, 1, 4) gives 1001004. Module and port must each stay below
// 1000, or they run into the digits of the part before them. The LL factors keep the sum in 64
// bits. Tests compare this with keys the loader makes from texts such as "1/1/4", so both have to
// use the same packing.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// A file that can't be opened gives the marker text instead of an empty array, so a missing file
// can't pass for an empty one in a comparison and shows up as such in the failure output.
QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// A failed check in here returns from this helper alone: the calling test is marked as failed but
// runs on. The QtTest macros return without a value, so the function has to stay void.
void WriteAll(const QString &FileName, const QByteArray &Data)
{
    QFile f(FileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(Data), Data.size());
}

// Joins the ids in the order in which the container yields them and without blanks, as the
// expected texts write them ("30,40"). No ids give an empty text, which is why a port without
// tagged VLANs ends in a bare "t".
QString VlansText(const TVlanIds &Vids)
{
    QStringList parts;
    for (const int v : Vids)
        parts << QString::number(v);
    return parts.join(u',');
}

// One field of a loaded site as text, named like "stack.user" (first stack) or "group1.members".
QString FieldOf(const TSite &Site, const QString &Field)
{
    // Null for a site without stacks. The "stack." branches below use it unchecked and rely on the
    // guard that stands before them.
    const TSiteStack *s = Site.Stacks.empty() ? nullptr : Site.Stacks.front().get();
    // Gives null for an index past the last group, so a row expecting a group that was not loaded
    // fails with "<no group>" instead of reading outside the list.
    const auto group = [&](int i) -> const TSiteGroup * {
        return int(Site.Groups.size()) > i ? Site.Groups[i].get() : nullptr;
    };
    if (Field == u"site.id")
        return Site.Id;
    // A fresh id can't be known beforehand, so its form is checked instead: lower-case hexadecimal
    // digits in blocks of 8, 4, 4, 4 and 12.
    if (Field == u"site.idIsFresh") {
        static const QRegularExpression guid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        return guid.match(Site.Id).hasMatch() ? u"yes"_s : u"no"_s;
    }
    if (Field == u"site.name")
        return Site.Name;
    if (Field == u"site.notes")
        return Site.Notes;
    if (Field == u"site.login")
        return Site.User + u'|' + Site.KeyFile;
    if (Field == u"stacks")
        return QString::number(Site.Stacks.size());
    if (Field == u"groups")
        return QString::number(Site.Groups.size());
    if (Field == u"notes")
        return Site.LoadNotes.join(u" | "_s);
    // Must stay ahead of the branches that dereference s. The dot in the prefix matters: "stacks"
    // has none, is answered above and works for an empty site too.
    if (Field.startsWith(u"stack.") && !s)
        return u"<no stack>"_s;
    if (Field == u"stack.id")
        return s->Id;
    if (Field == u"stack.name")
        return s->Name;
    if (Field == u"stack.host")
        return s->Host;
    if (Field == u"stack.user")
        return s->User;
    // The word before the bar tells whose login the stack uses, the text after it is the stack's
    // own key file. "site|/k/eigen.ppk" thus shows that a stack can hold a key file although it
    // uses the site's login.
    if (Field == u"stack.login")
        return (s->SiteLogin ? u"site|"_s : u"own|"_s) + s->KeyFile;
    if (Field == u"stack.sshport")
        return QString::number(s->SshPort);
    if (Field == u"stack.hostkeyhost")
        return s->HostKeyHost;
    if (Field == u"stack.config")
        return s->ConfigSource + u'|' + s->ConfigText + u'|' + QString::number(s->ConfigTime);
    if (Field == u"stack.statustime")
        return QString::number(s->StatusTime);
    // Writes a port as "1/1/1 u7 t20 n'alt'": untagged VLAN, tagged VLANs, name. " -" stands for
    // an entry without VLAN changes. The name part is left out when the entry has no name, while
    // n'' is an entry that sets an empty one; the two have to stay distinguishable.
    if (Field == u"stack.ports") {
        QStringList parts;
        for (const TPendingPort &p : s->PendingPorts)
            parts << PortToStr(p.Port) + (p.HasVlans ? u" u"_s + QString::number(p.Untagged) + u" t"_s + VlansText(p.Tagged) : u" -"_s)
                         + (p.HasName ? u" n'"_s + p.Name + u'\'' : u""_s);
        return parts.join(u"; "_s);
    }
    // The colon after the number is written even without a name, so VLAN 30 alone reads "30:". An
    // entry that deletes its VLAN gets ":del" at the end.
    if (Field == u"stack.vlans") {
        QStringList parts;
        for (const TPendingVlan &v : s->PendingVlans)
            parts << QString::number(v.Vid) + u':' + v.Name + (v.Delete ? u":del"_s : u""_s);
        return parts.join(u"; "_s);
    }
    if (Field == u"stack.backups")
        return QString::number(s->Backups.size());
    // Takes the single digit at position 5 as the index and the text from position 7 as the field:
    // "group1.members" gives 1 and "members". Groups from 10 on can't be named this way. "groups"
    // also begins like this and is therefore answered further up.
    if (Field.startsWith(u"group")) {
        const int i = Field.mid(5, 1).toInt();
        const TSiteGroup *g = group(i);
        if (!g)
            return u"<no group>"_s;
        const QString what = Field.mid(7);
        if (what == u"name")
            return g->Name;
        if (what == u"untagged")
            return QString::number(g->Untagged);
        if (what == u"tagged")
            return VlansText(g->Tagged);
        if (what == u"members") {
            QStringList parts;
            for (const TGroupMember &m : g->Members)
                parts << m.StackId + u'@' + PortToStr(m.Port);
            return parts.join(u"; "_s);
        }
    }
    // A misspelt field name in a data row yields this text and fails the comparison. An empty
    // result would agree with rows that expect an empty value. Unknown fields of an existing group
    // end up here as well.
    return u"<unknown field "_s + Field + u'>';
}

// An empty result means that the file was loaded. Only the program's own exceptions are turned
// into text; one of another type leaves the function and fails the test.
QString LoadError(const QString &FileName)
{
    try {
        TSite::LoadFromFile(FileName);
    } catch (const EKelmarError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// Slots with a partner ending in _data run once for each row of it. Most checks of reading hand
// JSON straight to SiteFromJson; those that concern file names, sizes or saving go through a
// temporary folder of their own. Expected messages are compared in full, so a changed wording in
// the program has to be changed here too.
class TestSiteFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goldenWrittenByteForByte()
    {
        // Times are written with the local offset, so the bytes depend on the time zone of the
        // machine. Without a fixed zone the comparison with the golden file would hold in some
        // places and fail in others.
        TzGuard tz(CentralEurope);
        const QByteArray golden = ReadAll(QStringLiteral(TALMERO_TEST_DATA "/golden.kmsite"));
        const auto site = MakeGoldenSite();
        const QByteArray written = SiteToJson(*site, GoldenSavedTime());
        QCOMPARE(written, golden);
        // The written form is plain ASCII without line breaks or other control characters; an
        // umlaut has to appear as an escape. The cast is needed because char may be signed: the
        // byte 0xC3 would otherwise be negative and compare wrongly.
        for (const char c : written)
            QVERIFY(uchar(c) >= 0x20 && uchar(c) < 0x80);
    }

    void goldenSavedAndReadBack()
    {
        TzGuard tz(CentralEurope);
        QTemporaryDir dir;
        // Neither "sub" nor "folder" exists in the new temporary folder, so the save has to create
        // them. The umlaut in the name takes the path through a non-ASCII file name as well.
        const QString file = dir.filePath(u"sub/folder/Büro.kmsite"_s);
        auto site = MakeGoldenSite();
        site->SaveToFile(file);
        QCOMPARE(site->FileName, file);
        QVERIFY(!QFile::exists(file + u".tmp"_s));

        // Only the time of saving and who saved differ from the golden text.
        QByteArray written = ReadAll(file);
        // The quote directly after the word keeps this from matching the keys "saveduser" and
        // "savedmachine", which begin with the same letters.
        static const QRegularExpression saved(u"\"saved\":\"[^\"]*\""_s);
        static const QRegularExpression savedBy(u",\"saveduser\":\"[^\"]*\",\"savedmachine\":\"[^\"]*\""_s);
        // This line alone proves that user and machine are written: the removal below does nothing
        // when the pattern is absent, and the comparison would still hold.
        QVERIFY(QString::fromLatin1(written).contains(savedBy));
        // Puts the golden file's time in place of the present one and drops user and machine,
        // which the golden text lacks. Going through Latin-1 maps one byte to one character and
        // back, so nothing else can change on the way.
        const QString normal = QString::fromLatin1(written)
                                   .replace(saved, u"\"saved\":\"2025-12-24T18:00:00.000+01:00\""_s)
                                   .remove(savedBy);
        QCOMPARE(normal.toLatin1(), ReadAll(QStringLiteral(TALMERO_TEST_DATA "/golden.kmsite")));

        const auto loaded = TSite::LoadFromFile(file);
        CompareSites(*loaded, *site);
        // A check that fails inside the helper doesn't end this slot. Stopping here keeps the
        // first difference from being buried under follow-up failures.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(loaded->FileName, file);

        // Ties the three forms together: the site built in code, the file just saved and the
        // golden file on disk all have to mean the same content.
        const auto fromGolden = TSite::LoadFromFile(QStringLiteral(TALMERO_TEST_DATA "/golden.kmsite"));
        CompareSites(*fromGolden, *site);
    }

    // The site's login user and a stack's login choice and key file are written only when set, so
    // files without them keep their form (see the golden file), and read back as written.
    // A file written before configurations were kept masked holds the switch's secrets: they
    // are masked on loading, so the next save writes none; a file saying it is masked is
    // taken as it stands.
    void olderFilesMaskedOnLoad_data()
    {
        // Whether the root object carries "secretsmasked": true. Apart from that key both rows
        // load the same JSON.
        QTest::addColumn<bool>("marked");
        QTest::newRow("older file") << false;
        QTest::newRow("masked file") << true;
    }
    void olderFilesMaskedOnLoad()
    {
        QFETCH(bool, marked);
        // The part after the type digit 8 is what masking has to remove. The checks below look for
        // its tail, which occurs nowhere else in the input.
        const QString secretLine = u"enable super-user-password 8 $1$Xy.$kJ0abcdefgh"_s;
        const QString config = u"!\nver 08.0.95\n"_s + secretLine + u"\nvlan 10 by port\n!\nend\n"_s;
        // The secret stands in the configuration and in a backup, because both texts are masked by
        // the loader and a miss in either would write it out again.
        QJsonObject stack{{u"id"_s, u"aaaaaaaa-0000-4000-8000-000000000001"_s}, {u"name"_s, u"K"_s},
                          {u"config"_s, QJsonObject{{u"text"_s, config}}},
                          {u"backups"_s, QJsonArray{QJsonObject{{u"time"_s, u"2026-01-02T03:04:05.000+01:00"_s},
                                                                {u"text"_s, config + u"!\n"_s}}}}};
        QJsonObject root{{u"id"_s, u"11111111-2222-4333-8444-555555555555"_s}, {u"name"_s, u"S"_s},
                         {u"format"_s, u"kelmar-site"_s}, {u"version"_s, 1}, {u"stacks"_s, QJsonArray{stack}}};
        if (marked)
            root.insert(u"secretsmasked"_s, true);
        const auto site = SiteFromJson(QJsonDocument(root).toJson(), u"S.kmsite"_s);
        const TSiteStack &s = *site->Stacks.front();
        // One comparison covers both rows: the secret is gone from an unmarked file (false equals
        // false) and still there in a marked one (true equals true). The marked row shows that the
        // loader trusts the key and does not mask a second time.
        QCOMPARE(s.ConfigText.contains(u"$kJ0abcdefgh"_s), marked);
        QCOMPARE(s.Backups.front().Text.contains(u"$kJ0abcdefgh"_s), marked);
        if (!marked) {
            // Only the secret is replaced. The command and its type digit stay, so the line can
            // still be recognized as a setting that exists on the switch.
            QVERIFY(s.ConfigText.contains(u"enable super-user-password 8 <verborgen>"_s));
            const QByteArray written = SiteToJson(*site, NowDateTime());
            QVERIFY(!written.contains("kJ0abcdefgh"));
            // The key has to be written together with the masked text; otherwise the next load
            // would treat the file as an older one and mask it again.
            QVERIFY(written.contains("\"secretsmasked\":true"));
        }
    }

    void loginFieldsWrittenWhenSet()
    {
        TSite site;
        site.Name = u"Campus"_s;
        TSiteStack *shared = site.AddStack(u"A"_s);
        TSiteStack *own = site.AddStack(u"B"_s);
        // A time of 0 is written as an empty "saved" text, so the JSON doesn't depend on the
        // clock.
        const QByteArray plain = SiteToJson(site, 0);
        // The quotes belong to the search text: without them "login" would also be found inside
        // "sitelogin", and a failure would name the wrong key.
        for (const char *key : {"\"login\"", "\"sitelogin\"", "\"keyfile\""})
            QVERIFY2(!plain.contains(key), key);

        site.User = u"netz"_s;
        site.KeyFile = u"~/.ssh/standort.ppk"_s;
        shared->SiteLogin = true;
        own->KeyFile = u"C:\\Keys\\b.ppk"_s;
        const QByteArray json = SiteToJson(site, 0);
        // The site login's key file is personal: never written into the shared file.
        QVERIFY(json.contains(R"("notes":"","secretsmasked":true,"login":{"user":"netz"},"stacks":[)"));
        QVERIFY(!json.contains("standort.ppk"));
        // The neighbouring keys are part of the pattern, which fixes the place of the new key as
        // well as its value. The order of keys is part of the written form that the golden file
        // compares byte for byte.
        QVERIFY(json.contains(R"("notes":"","sitelogin":true,"config":)"));
        // In this raw string the double backslashes are JSON's own escaping of the single ones in
        // the path C:\Keys\b.ppk.
        QVERIFY(json.contains(R"("notes":"","keyfile":"C:\\Keys\\b.ppk","config":)"));
        // Login fields alone don't raise the format version.
        QCOMPARE(SiteFormatVersion(site), 1);
        const auto back = SiteFromJson(json, u"x.kmsite"_s);
        // The site's key file was not written, so the site read back has none. Clearing it here
        // makes the comparison cover everything that is meant to survive the round trip.
        site.KeyFile.clear();
        SiteTestKit::CompareSites(*back, site);
    }

    void formatVersion_data()
    {
        QTest::addColumn<bool>("withGroup");
        QTest::addColumn<bool>("nameOnlyPort");
        QTest::addColumn<int>("version");
        QTest::newRow("vlan changes only") << false << false << 1;
        QTest::newRow("one group") << true << false << 2;
        QTest::newRow("one rename-only port") << false << true << 2;
    }
    void formatVersion()
    {
        QFETCH(bool, withGroup);
        QFETCH(bool, nameOnlyPort);
        QFETCH(int, version);
        TSite site;
        TSiteStack *s = site.AddStack(u"S"_s);
        // This entry, with VLANs and a name, is in all rows and needs no more than version 1. The
        // second value says whether the entry has VLAN changes; it is the false there in the entry
        // below, not the name, that asks for version 2.
        s->PendingPorts.append(TPendingPort{P(1, 1, 1), true, 10, {}, true, u"x"_s});
        if (nameOnlyPort)
            s->PendingPorts.append(TPendingPort{P(1, 1, 2), false, 0, {}, true, u"y"_s});
        if (withGroup)
            site.AddGroup(u"G"_s);
        QCOMPARE(SiteFormatVersion(site), version);
        const QByteArray json = SiteToJson(site, 0);
        // Checks the number as written and its place right before the time, besides what
        // SiteFormatVersion returns, so that the two can't drift apart.
        QVERIFY(json.contains(",\"version\":" + QByteArray::number(version) + ",\"saved\":\"\","));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A row lists just the fields it is about. A row that expects an error holds that one
        // entry only, since readingRules looks at the first entry and then stops.
        QTest::addColumn<QStringList>("expect"); // "field=value", or "error=message"

        // Opens the object without closing it: each row that adds to it has to supply the
        // remaining keys and the final brace.
        const QByteArray head = R"({"format":"kelmar-site",)";
        // A missing user becomes "super", a missing SSH port 22, and a missing host for the host
        // key takes the stack's host, here "h". Both ids are made fresh.
        QTest::newRow("missing keys") << head + R"("stacks":[{"host":"h"}]})"
            << QStringList{u"site.idIsFresh=yes"_s, u"site.name="_s, u"stack.idIsFresh=yes"_s, u"stack.user=super"_s,
                           u"stack.sshport=22"_s, u"stack.hostkeyhost=h"_s, u"stack.config=||0"_s, u"groups=0"_s};
        // For these fields null counts as missing and gets the same defaults. The pending port's
        // name further down is treated differently.
        QTest::newRow("nulls") << head + R"("id":null,"name":null,"stacks":[{"host":"h","user":null,"sshport":null,"hostkeyhost":null,"config":null}]})"
            << QStringList{u"site.idIsFresh=yes"_s, u"site.name="_s, u"stack.user=super"_s, u"stack.sshport=22"_s,
                           u"stack.hostkeyhost=h"_s, u"stack.config=||0"_s};
        // An empty text that is present is kept and doesn't fall back to "super" or to the host.
        // Ids are the exception, as an empty one is replaced.
        QTest::newRow("empty texts stay empty") << head + R"("id":"","stacks":[{"host":"h","user":"","hostkeyhost":""}]})"
            << QStringList{u"site.idIsFresh=yes"_s, u"stack.user="_s, u"stack.hostkeyhost="_s};
        // Text fields take numbers and Booleans in their JSON spelling, so a name typed without
        // quotes is not lost.
        QTest::newRow("numbers and Booleans in text fields") << head + R"("name":42,"notes":true,"stacks":[{"name":1.5,"host":false,"user":-7}]})"
            << QStringList{u"site.name=42"_s, u"site.notes=true"_s, u"stack.name=1.5"_s, u"stack.host=false"_s, u"stack.user=-7"_s};
        QTest::newRow("strings holding integers") << head + R"("version":"2","stacks":[{"id":"s","sshport":"2222","pending":{"vlans":[{"vid":"30"}]}}],"groups":[{"untagged":"10"}]})"
            << QStringList{u"stack.sshport=2222"_s, u"stack.vlans=30:"_s, u"group0.untagged=10"_s};
        // A wrong type costs the value, not the file. The 1 among the ports and the 7 among the
        // stacks are skipped, and "groups" as an object counts as none. Of the tagged list only
        // the numbers 30 and 40.0 remain; the text "20" is dropped, although single number fields
        // accept such texts. Neither "novlans": "true" nor "delete": 1 counts as true.
        QTest::newRow("wrong types") << head + R"("stacks":[{"sshport":"abc","user":{},"config":"text","pending":{"ports":[1,{"port":"1/1/1","untagged":true,"tagged":["20",30,null,40.0,{}],"novlans":"true"}],"vlans":[{"vid":30,"delete":1}]}},7],"groups":{}})"
            << QStringList{u"stacks=1"_s, u"stack.sshport=22"_s, u"stack.user=super"_s, u"stack.config=||0"_s,
                           u"stack.ports=1/1/1 u0 t30,40"_s, u"stack.vlans=30:"_s, u"groups=0"_s};
        // Fractions are cut, not rounded: 2222.9 gives 2222 and 12.5 gives 12. The VLAN with 1e12
        // is dropped rather than squeezed into an int.
        QTest::newRow("fraction and huge numbers") << head + R"("stacks":[{"sshport":2222.9,"pending":{"vlans":[{"vid":1e12},{"vid":12.5}]}}]})"
            << QStringList{u"stack.sshport=2222"_s, u"stack.vlans=12:"_s};
        // Planned VLANs are kept from 1 to 4095; 0, 4096 and -1 drop the entry. A group survives a
        // bad untagged VLAN, which becomes 0. The tagged list is not checked for range on reading,
        // so 5000 stays.
        QTest::newRow("out-of-range VLANs") << head + R"("stacks":[{"pending":{"vlans":[{"vid":0},{"vid":4096},{"vid":-1},{"vid":4095,"name":"x"},{"vid":1}]}}],"groups":[{"untagged":4096},{"untagged":-5},{"untagged":4095,"tagged":[5000]}]})"
            << QStringList{u"stack.vlans=4095:x; 1:"_s, u"group0.untagged=0"_s, u"group1.untagged=0"_s,
                           u"group2.untagged=4095"_s, u"group2.tagged=5000"_s};
        // Stack ids of the program's own form (ids of another form are renewed, see below).
        const auto ids = [](QByteArray json) {
            // Replaces the short names anywhere in the row, not just in id fields. Rows passed
            // through it must not use "s1" or "s2" for anything else.
            return json.replace("s1", "aaaaaaaa-0000-4000-8000-000000000001").replace("s2", "bbbbbbbb-0000-4000-8000-000000000002");
        };
        const QString s1 = u"aaaaaaaa-0000-4000-8000-000000000001"_s;
        const QString s2 = u"bbbbbbbb-0000-4000-8000-000000000002"_s;
        // Of the three members only the one whose stack is in the file remains; the one pointing
        // to s2 and the one naming no stack are dropped.
        QTest::newRow("unknown stack ids") << head + ids(R"("stacks":[{"id":"s1"}],"groups":[{"name":"G","members":[{"stack":"s2","port":"1/1/1"},{"stack":"s1","port":"1/1/2"},{"port":"1/1/3"}]}]})")
            << QStringList{u"group0.members="_s + s1 + u"@1/1/2"_s};
        // A port belongs to one group at most, and the first mention wins: the repetition within
        // the first group and the claim of the second one are dropped. Port 1/1/1 of the other
        // stack is a different port and stays. Equal group names are allowed, as they identify
        // nothing.
        QTest::newRow("port in two groups") << head + ids(R"("stacks":[{"id":"s1"},{"id":"s2"}],"groups":[{"name":"A","members":[{"stack":"s1","port":"1/1/1"},{"stack":"s1","port":"1/1/1"}]},{"name":"A","members":[{"stack":"s1","port":"1/1/1"},{"stack":"s2","port":"1/1/1"}]}]})")
            << QStringList{u"group0.members="_s + s1 + u"@1/1/1"_s, u"group1.members="_s + s2 + u"@1/1/1"_s, u"group1.name=A"_s};
        // A true "novlans" overrules VLANs given beside it, so 10 and 20 are ignored and the entry
        // is a mere renaming.
        QTest::newRow("novlans with a name") << head + R"("stacks":[{"pending":{"ports":[{"port":"lag3","novlans":true,"untagged":10,"tagged":[20],"name":"Uplink"}]}}]})"
            << QStringList{u"stack.ports=lag3 - n'Uplink'"_s};
        QTest::newRow("novlans false") << head + R"("stacks":[{"pending":{"ports":[{"port":"1/1/1","novlans":false,"untagged":10}]}}]})"
            << QStringList{u"stack.ports=1/1/1 u10 t"_s};
        // Here null differs from a missing key: it makes an entry that sets an empty name (n''),
        // while the second port has no name change at all.
        QTest::newRow("name null") << head + R"("stacks":[{"pending":{"ports":[{"port":"1/1/1","untagged":5,"name":null},{"port":"1/1/2","untagged":6}]}}]})"
            << QStringList{u"stack.ports=1/1/1 u5 t n''; 1/1/2 u6 t"_s};
        // One port planned twice by hand: one entry in the first one's place, the later
        // entry's parts where it has them.
        QTest::newRow("duplicate pending port")
            << head + R"("stacks":[{"name":"K","pending":{"ports":[{"port":"1/1/1","untagged":5,"name":"alt"},{"port":"1/1/2","untagged":6},{"port":"1/1/1","untagged":7,"tagged":[20]}]}}]})"
            << QStringList{u"stack.ports=1/1/1 u7 t20 n'alt'; 1/1/2 u6 t"_s,
                           u"notes=Stack \"K\": mehrere vorgemerkte Änderungen für Port \"1/1/1\" zu einer zusammengefasst "
                           u"(spätere Angaben gelten)."_s};
        // A later entry without VLANs adds its name but doesn't wipe out the VLANs of the first
        // one: untagged 5 stays and "neu" is added.
        QTest::newRow("duplicate pending port, name only later")
            << head + R"("stacks":[{"name":"K","pending":{"ports":[{"port":"1/1/1","untagged":5},{"port":"1/1/1","novlans":true,"name":"neu"}]}}]})"
            << QStringList{u"stack.ports=1/1/1 u5 t n'neu'"_s,
                           u"notes=Stack \"K\": mehrere vorgemerkte Änderungen für Port \"1/1/1\" zu einer zusammengefasst "
                           u"(spätere Angaben gelten)."_s};
        // A copied block keeps its id in the file; on load one id names one stack and one group.
        QTest::newRow("duplicate stack and group ids")
            << head + R"("stacks":[{"id":"bbbbbbbb-0000-4000-8000-000000000002","name":"A"},{"id":"bbbbbbbb-0000-4000-8000-000000000002","name":"B"}],"groups":[{"id":"cccccccc-0000-4000-8000-000000000003","name":"G"},{"id":"cccccccc-0000-4000-8000-000000000003","name":"H"}]})"
            << QStringList{u"stacks=2"_s, u"groups=2"_s, u"ids=first kept, second fresh"_s};
        // Unreadable times and times of another type become 0, and the text beside them is kept.
        // The list holds eleven objects and a stray 3; the number is skipped without being
        // counted, so one backup is dropped and ten remain.
        QTest::newRow("times") << head + R"("stacks":[{"config":{"time":"gestern","text":"t"},"status":{"time":12345},"backups":[{"time":""},{"text":"b"},3,{},{},{},{},{},{},{},{},{}]}]})"
            << QStringList{u"stack.config=|t|0"_s, u"stack.statustime=0"_s, u"stack.backups=10"_s,
                           u"notes=Stack \"(ohne Namen)\": 1 ältere Backup(s) verworfen, die 10 neuesten bleiben."_s};
        // The site's key file is still read when a file contains it, although the writer leaves it
        // out.
        QTest::newRow("logins") << head + R"("login":{"user":"netz","keyfile":"~/.ssh/sw.ppk"},"stacks":[{"sitelogin":true,"keyfile":"/k/eigen.ppk"}]})"
            << QStringList{u"site.login=netz|~/.ssh/sw.ppk"_s, u"stack.login=site|/k/eigen.ppk"_s};
        QTest::newRow("logins missing") << head + R"("stacks":[{"host":"h"}]})"
            << QStringList{u"site.login=|"_s, u"stack.login=own|"_s};
        // Only true itself makes a stack use the site's login.
        QTest::newRow("logins of wrong types") << head + R"("login":"netz","stacks":[{"sitelogin":"true","keyfile":null}]})"
            << QStringList{u"site.login=|"_s, u"stack.login=own|"_s};
        QTest::newRow("version 2") << head + R"("version":2})" << QStringList{u"stacks=0"_s};
        QTest::newRow("version 3") << head + R"("version":3})" << QStringList{u"stacks=0"_s};
        // Only versions above the newest known one are refused; a senseless lower one is read like
        // any other.
        QTest::newRow("version negative") << head + R"("version":-1})" << QStringList{u"stacks=0"_s};
        // The mark in front of the first brace is no JSON and has to be skipped before parsing.
        // The umlaut is an escape here, in the next row it is raw UTF-8.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + head + R"("name":"B\u00FCro"})" << QStringList{u"site.name=Büro"_s};
        QTest::newRow("raw UTF-8 and a stray byte") << head + "\"name\":\"B\xC3\xBCro\",\"notes\":\"a\xE4z\"}"
            << QStringList{u"site.name=Büro"_s, u"site.notes=a\uFFFDz"_s};
        // Each byte that can't be decoded gives one replacement character: two for C0 AF, three
        // for the surrogate ED A0 80 and four for F4 90 80 80. The literal is split before the b
        // because that letter would otherwise be read as another digit of the hexadecimal escape.
        QTest::newRow("overlong, surrogate and beyond U+10FFFF repaired") << head + "\"name\":\"a\xC0\xAF" "b\",\"notes\":\"\xED\xA0\x80|\xF4\x90\x80\x80\"}"
            << QStringList{u"site.name=a\uFFFD\uFFFDb"_s, u"site.notes=\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD"_s};

        // The message names the file, so this has to agree with the name under which readingRules
        // writes the case.
        const QString notSite = u"error=\"case.kmsite\" ist keine gültige Standort-Datei."_s;
        QTest::newRow("version 4") << head + R"("version":4})"
            << QStringList{u"error=Die Standort-Datei stammt von einer neueren Programmversion. Bitte das Programm aktualisieren."_s};
        QTest::newRow("version \"4\"") << head + R"("version":"4"})"
            << QStringList{u"error=Die Standort-Datei stammt von einer neueren Programmversion. Bitte das Programm aktualisieren."_s};
        QTest::newRow("format case") << QByteArray(R"({"format":"Kelmar-Site","version":1})")
            << QStringList{u"error=Die Datei ist keine Standort-Datei von TALMERO."_s};
        QTest::newRow("format missing") << QByteArray(R"({"id":"x"})")
            << QStringList{u"error=Die Datei ist keine Standort-Datei von TALMERO."_s};
        QTest::newRow("format not a string") << QByteArray(R"({"format":["kelmar-site"]})")
            << QStringList{u"error=Die Datei ist keine Standort-Datei von TALMERO."_s};
        QTest::newRow("not JSON") << QByteArray("kelmar-site, aber kein JSON") << QStringList{notSite};
        QTest::newRow("empty file") << QByteArray() << QStringList{notSite};
        QTest::newRow("not an object") << QByteArray(R"(["format","kelmar-site"])") << QStringList{notSite};
        // A complete object followed by anything but blanks is refused as a whole, not read up to
        // its end.
        QTest::newRow("trailing garbage") << head + R"("version":1}x)" << QStringList{notSite};
        // A bad entry costs only itself; the notes say which.
        QTest::newRow("invalid pending port")
            << head + R"("stacks":[{"name":"Kern","pending":{"ports":[{"port":"1/1/x"},{"port":"1/1/2","untagged":5}]}}]})"
            << QStringList{u"stack.ports=1/1/2 u5 t"_s,
                           u"notes=Stack \"Kern\": vorgemerkte Änderung für Port \"1/1/x\" verworfen – Ungültiger Port: "
                           u"\"1/1/x\" (erwartet z.B. 1/1/5 oder lag1)"_s};
        QTest::newRow("missing pending port") << head + R"("stacks":[{"pending":{"ports":[{"untagged":1}]}}]})"
            << QStringList{u"stack.ports="_s,
                           u"notes=Stack \"(ohne Namen)\": vorgemerkte Änderung für Port \"\" verworfen – Ungültiger "
                           u"Port: \"\" (erwartet z.B. 1/1/5 oder lag1)"_s};
        QTest::newRow("bad port of a group member") << head + ids(R"("stacks":[{"id":"s1"}],"groups":[{"name":"G","members":[{"stack":"s1","port":"1/1/0"},{"stack":"s1","port":"1/1/2"}]}]})")
            << QStringList{u"group0.members="_s + s1 + u"@1/1/2"_s,
                           u"notes=Gruppe \"G\": Mitglied \"1/1/0\" verworfen – Ungültiger Port: \"1/1/0\""_s};
        // The stack is looked up before the port is read: a member of an unknown stack goes
        // without a note, even if its port is invalid too. In the row above the stack is known and
        // the bad port is reported.
        QTest::newRow("port 0 of a member of an unknown stack") << head + R"("groups":[{"members":[{"stack":"nope","port":"1/1/0"}]}]})"
            << QStringList{u"groups=1"_s, u"group0.members="_s, u"notes="_s};
    }
    void readingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expect);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"case.kmsite"_s);
        WriteAll(file, json);
        // The prefix "error=" has six characters; the rest is the complete message.
        if (expect.first().startsWith(u"error=")) {
            QCOMPARE(LoadError(file), expect.first().mid(6));
            return;
        }
        const auto site = TSite::LoadFromFile(file);
        QCOMPARE(site->FileName, file);
        QVERIFY(!site->Modified()); // what it tidied away is no change to be written back
        for (const QString &e : expect) {
            // Splits at the first equals sign only, so an expected value may contain further ones.
            // An empty value after it is a valid expectation.
            const qsizetype eq = e.indexOf(u'=');
            QString field = e.left(eq);
            // Not a field but a marker for the row with duplicate ids, whose second ids are
            // random. The text after its equals sign is for the reader and is not compared.
            if (field == u"ids") {
                QCOMPARE(site->Stacks.at(0)->Id, u"bbbbbbbb-0000-4000-8000-000000000002"_s);
                QCOMPARE(site->Groups.at(0)->Id, u"cccccccc-0000-4000-8000-000000000003"_s);
                QVERIFY(IsValidId(site->Stacks.at(1)->Id) && site->Stacks.at(1)->Id != site->Stacks.at(0)->Id);
                QVERIFY(IsValidId(site->Groups.at(1)->Id) && site->Groups.at(1)->Id != site->Groups.at(0)->Id);
                continue;
            }
            if (field == u"stack.idIsFresh") {
                // 32 hexadecimal digits and 4 hyphens. The next check makes sure that the site and
                // its stack don't end up sharing one fresh id.
                QCOMPARE(site->Stacks.front()->Id.size(), 36);
                QVERIFY(site->Stacks.front()->Id != site->Id);
                continue;
            }
            QCOMPARE(FieldOf(*site, field), e.mid(eq + 1));
        }
    }

    // Ids become keys of the settings file: one of another form than the program's own is
    // replaced by a fresh id, and the group members follow their stack to it.
    void invalidIdsAreRenewed_data()
    {
        // The same text serves as id of the site, the first stack and the group, and as the
        // member's reference to that stack, so a row tests all the places at once.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("kept");
        // Written into a settings file as it stands, this id would start a section and a key of
        // its own.
        QTest::newRow("line break with a section") << u"site\n[options]\nwritemem=0\nx"_s << false;
        QTest::newRow("carriage return") << u"aaaaaaaa-0000-4000-8000-00000000000\r"_s << false;
        QTest::newRow("equals sign") << u"pw_x=dpapi:AAAA"_s << false;
        QTest::newRow("upper case") << u"AAAAAAAA-0000-4000-8000-000000000001"_s << false;
        QTest::newRow("braces") << u"{aaaaaaaa-0000-4000-8000-000000000001}"_s << false;
        QTest::newRow("one character more") << u"aaaaaaaa-0000-4000-8000-0000000000011"_s << false;
        // This id has the right length of 36 and the right characters; just the first hyphen
        // stands one place too early. Checking length and characters alone would let it through.
        QTest::newRow("hyphen misplaced") << u"aaaaaaa-a0000-4000-8000-000000000001"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("the program's form") << u"aaaaaaaa-0000-4000-8000-000000000001"_s << true;
    }
    void invalidIdsAreRenewed()
    {
        QFETCH(QString, id);
        QFETCH(bool, kept);
        const QJsonObject member{{u"stack"_s, id}, {u"port"_s, u"1/1/4"_s}};
        const QJsonObject root{
            {u"format"_s, u"kelmar-site"_s},
            {u"id"_s, id},
            {u"stacks"_s, QJsonArray{QJsonObject{{u"id"_s, id}, {u"name"_s, u"A"_s}},
                                     QJsonObject{{u"id"_s, u"bbbbbbbb-0000-4000-8000-000000000002"_s}}}},
            {u"groups"_s, QJsonArray{QJsonObject{{u"id"_s, id}, {u"members"_s, QJsonArray{member}}}}}};
        const auto site = SiteFromJson(QJsonDocument(root).toJson(), u"case.kmsite"_s);
        QCOMPARE(site->Stacks.size(), size_t(2));
        const TSiteStack &stack = *site->Stacks.front();
        const TSiteGroup &group = *site->Groups.front();
        for (const QString &read : {site->Id, stack.Id, group.Id}) {
            QVERIFY2(IsValidId(read), qPrintable(read));
            // Works in both directions: an invalid id must have changed, and a valid one must not
            // be replaced, as settings stored under it would no longer be found.
            QCOMPARE(read == id, kept);
        }
        QCOMPARE(site->Stacks.back()->Id, u"bbbbbbbb-0000-4000-8000-000000000002"_s);
        QCOMPARE(group.Members.size(), 1);
        // The member was read with the old id. If the stack got a new one without the member
        // following, the member would point to no stack and be lost.
        QCOMPARE(group.Members.front().StackId, stack.Id);
        QCOMPARE(group.Members.front().Port, P(1, 1, 4));
        // Saved and read again, the ids stay as they are now.
        const auto again = SiteFromJson(SiteToJson(*site, 0), u"case.kmsite"_s);
        QCOMPARE(again->Id, site->Id);
        QCOMPARE(again->Stacks.front()->Id, stack.Id);
    }

    // A site without a file name (one only held in memory) is refused, and no stray
    // temporary file appears in the current folder.
    void saveWithoutFileNameRefused()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // A temporary name built from an empty file name would be relative and land in the current
        // folder. Moving into an empty folder makes such a file visible to the last check.
        QVERIFY(QDir::setCurrent(dir.path()));
        auto site = MakeGoldenSite();
        site->FileName = u"vorher"_s;
        QString message;
        try {
            site->SaveToFile(QString());
        } catch (const ESiteError &e) {
            message = e.Message();
        }
        // Goes back before the comparisons, since a failing one leaves the function at once and
        // later tests would run in a folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(message, u"Der Standort hat keinen Dateinamen und kann nicht gespeichert werden."_s);
        // The refused save must not have touched the name the site had before.
        QCOMPARE(site->FileName, u"vorher"_s);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A site is modified when it differs from its file as this program last loaded or saved
    // it; the "saved" time alone is no difference.
    void modifiedSinceLoadOrSave()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"m.kmsite"_s);
        TSite fresh;
        fresh.AddStack(u"S"_s);
        QVERIFY(fresh.Modified()); // never saved
        fresh.SaveToFile(file);
        QVERIFY(!fresh.Modified());
        const auto site = TSite::LoadFromFile(file);
        QVERIFY(!site->Modified());
        site->Stacks.front()->PendingPorts.append(TPendingPort{P(1, 1, 3), true, 10, {}, false, {}});
        QVERIFY(site->Modified());
        site->Stacks.front()->PendingPorts.clear();
        // Modification is judged by comparing content, not by a flag that is set on change: taking
        // the planned port out again makes the site unmodified without a save.
        QVERIFY(!site->Modified()); // back to what the file holds
        site->Notes = u"neu"_s;
        site->SaveToFile(file);
        QVERIFY(!site->Modified());
        site->FileName = dir.filePath(u"anders.kmsite"_s);
        QVERIFY(site->Modified()); // another file does not hold it yet
        site->FileName = file;
        QVERIFY(!site->Modified());
        site->Stacks.front()->Name = u"T"_s;
        // Takes the present content as the new point of comparison. Nothing is written, so the
        // file still holds the old stack name.
        site->MarkUnmodified();
        QVERIFY(!site->Modified());
    }

    // Beyond the bounds of a site a file is refused with a German message, the size before
    // a byte is read; within them, more backups than the program keeps are pruned to the
    // newest ones on load, with a note.
    void boundsAndPruning_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Builds the inside of a JSON array: many("{}", 3) gives {},{},{}.
        const auto many = [](const QByteArray &Item, int Count) {
            QByteArray items;
            for (int i = 0; i < Count; ++i)
                items += (i ? "," : "") + Item;
            return items;
        };
        const QByteArray head = R"({"format":"kelmar-site",)";
        const QString tail = u" höchstens %1 sind möglich. Sie wird nicht geöffnet (beschädigt oder nicht von TALMERO "
                             u"geschrieben?)."_s;
        // The counts in the expected messages are written out, one above the limit, while the JSON
        // uses the constants. Changing a limit therefore means changing the text of its row as
        // well.
        QTest::newRow("stacks") << head + R"("stacks":[)" + many("{}", MaxSiteStacks + 1) + "]}"
                                << u"Die Standort-Datei enthält 1001 Stacks,"_s + tail.arg(MaxSiteStacks);
        // Exactly the limit is still allowed; the empty text expects a load without an error.
        QTest::newRow("as many stacks as possible") << head + R"("stacks":[)" + many("{}", MaxSiteStacks) + "]}" << QString();
        QTest::newRow("groups") << head + R"("groups":[)" + many("{}", MaxSiteGroups + 1) + "]}"
                                << u"Die Standort-Datei enthält 5001 Gruppen,"_s + tail.arg(MaxSiteGroups);
        QTest::newRow("members") << head + R"("groups":[{"name":"G","members":[)" + many("{}", MaxGroupMembers + 1) + "]}]}"
                                 << u"Die Standort-Datei enthält 20001 Mitglieder der Gruppe \"G\","_s + tail.arg(MaxGroupMembers);
        QTest::newRow("pending ports") << head + R"("stacks":[{"name":"S","pending":{"ports":[)" + many("{}", MaxPendingPorts + 1) + "]}}]}"
                                       << u"Die Standort-Datei enthält 20001 vorgemerkte Port-Änderungen für Stack \"S\","_s
                + tail.arg(MaxPendingPorts);
    }
    void boundsAndPruning()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"gross.kmsite"_s);
        WriteAll(file, json);
        QCOMPARE(LoadError(file), error);
    }

    void oversizedFileRefusedUnread()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"riesig.kmsite"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(MaxSiteFileMegabytes + 1) * 1024 * 1024)); // sparse: nothing to read
        f.close();
        // 257 is the limit of 256 plus the one megabyte added above. The message is about the
        // size, not about invalid content, which shows that the size is judged before the zero
        // bytes are parsed.
        QCOMPARE(LoadError(file), u"Die Standort-Datei \"riesig.kmsite\" ist 257 MB groß, höchstens 256 MB sind möglich. "
                                  u"Sie wird nicht geöffnet (beschädigt oder nicht von TALMERO geschrieben?)."_s);
    }

    void backupsPrunedToTheNewest()
    {
        QByteArray backups;
        // Every day from 1 to 28 is a valid date in February 2025. The day is padded to two digits
        // for the time, but not in the text.
        for (int day = 1; day <= 28; ++day) // oldest first, as no version of the program writes them
            backups += (day > 1 ? "," : "") + u"{\"time\":\"2025-02-%1T10:00:00Z\",\"text\":\"Tag %2\"}"_s.arg(day, 2, 10, QChar(u'0')).arg(day).toUtf8();
        const auto site = SiteFromJson(R"({"format":"kelmar-site","stacks":[{"name":"S","backups":[)" + backups + "]}]}",
                                       u"b.kmsite"_s);
        QStringList texts;
        for (const TConfigBackup &b : site->Stacks.front()->Backups)
            texts << b.Text;
        QCOMPARE(texts, (QStringList{u"Tag 28"_s, u"Tag 27"_s, u"Tag 26"_s, u"Tag 25"_s, u"Tag 24"_s, u"Tag 23"_s,
                                     u"Tag 22"_s, u"Tag 21"_s, u"Tag 20"_s, u"Tag 19"_s}));
        // 28 backups less the 10 kept make 18 dropped. The order above is newest first, although
        // the file lists them the other way round.
        QCOMPARE(site->LoadNotes,
                 QStringList{u"Stack \"S\": 18 ältere Backup(s) verworfen, die 10 neuesten bleiben."_s});
        // Pruning on load doesn't make the site modified, so opening such a file doesn't by itself
        // ask for a save.
        QVERIFY(!site->Modified());
    }

    // A file that can't be read raises another type than one with bad content, which raises
    // ESiteError, so callers can tell the two apart.
    void missingFileRaisesFileError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(EFileError, TSite::LoadFromFile(dir.filePath(u"nirgends.kmsite"_s)));
    }

    void timesReadBackAsTheSameInstant_data()
    {
        // The zones are POSIX TZ texts, whose sign is the reverse of the usual one: "IST-5:30"
        // lies 5:30 ahead of UTC. "EST5EDT,M3.2.0,M11.1.0" changes to summer time on the second
        // Sunday of March, 9 March in 2025, so on the 14th New York is 4 hours behind, not 5.
        QTest::addColumn<QByteArray>("writeZone");
        QTest::addColumn<QByteArray>("readZone");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QDateTime>("readLocal");
        // 14 March 2025 09:26:53.120 local time where the file is written.
        QTest::newRow("Berlin to New York") << QByteArray(CentralEurope) << QByteArray("EST5EDT,M3.2.0,M11.1.0")
            << u"2025-03-14T09:26:53.120+01:00"_s << QDateTime(QDate(2025, 3, 14), QTime(4, 26, 53, 120));
        // 09:26:53 less the offset of 5:30 is 03:56:53 in UTC. The offset has half an hour, which
        // a conversion in whole hours would lose.
        QTest::newRow("India to UTC") << QByteArray("IST-5:30") << QByteArray("UTC0")
            << u"2025-03-14T09:26:53.120+05:30"_s << QDateTime(QDate(2025, 3, 14), QTime(3, 56, 53, 120));
        QTest::newRow("UTC to Newfoundland") << QByteArray("UTC0") << QByteArray("NST3:30")
            << u"2025-03-14T09:26:53.120Z"_s << QDateTime(QDate(2025, 3, 14), QTime(5, 56, 53, 120));
        QTest::newRow("New York to India, across midnight") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << QByteArray("IST-5:30")
            << u"2025-03-14T09:26:53.120-04:00"_s << QDateTime(QDate(2025, 3, 14), QTime(18, 56, 53, 120));
        QTest::newRow("same zone") << QByteArray(CentralEurope) << QByteArray(CentralEurope)
            << u"2025-03-14T09:26:53.120+01:00"_s << QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 120));
    }
    void timesReadBackAsTheSameInstant()
    {
        QFETCH(QByteArray, writeZone);
        QFETCH(QByteArray, readZone);
        QFETCH(QString, written);
        QFETCH(QDateTime, readLocal);
        // The zone has to be set before the time is encoded and saved, because the offset in the
        // file comes from the zone in force at that moment.
        TzGuard tz(writeZone);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"t.kmsite"_s);
        TSite site;
        TSiteStack *s = site.AddStack(u"S"_s);
        s->ConfigTime = EncodeDateTime(2025, 3, 14, 9, 26, 53, 120);
        // 0 stands for "no time". It is written as an empty text and has to come back as exactly
        // 0; treating it as an instant would shift it by the difference of the zones.
        s->StatusTime = 0;
        s->AddBackup(s->ConfigTime, u"x"_s);
        site.SaveToFile(file);
        const QByteArray data = ReadAll(file);
        QVERIFY(data.contains("\"config\":{\"time\":\"" + written.toLatin1() + "\""));
        QVERIFY(data.contains("\"status\":{\"time\":\"\""));
        QVERIFY(data.contains("\"devices\":{\"time\":\"\""));

        // Changes the zone between saving and loading, as if the file were opened on a machine
        // elsewhere. From here on local times are those of readZone, which readLocal is given in.
        TzGuard::Set(readZone);
        const auto loaded = TSite::LoadFromFile(file);
        const TSiteStack &l = *loaded->Stacks.front();
        QCOMPARE(DateTimeToQDateTime(l.ConfigTime), readLocal);
        QCOMPARE(l.Backups.front().Time, l.ConfigTime);
        QCOMPARE(l.StatusTime, 0.0);
        QCOMPARE(l.DevicesTime, 0.0);
    }

    void badInputNeverCrashes()
    {
        TzGuard tz(CentralEurope);
        const QByteArray golden = ReadAll(QStringLiteral(TALMERO_TEST_DATA "/golden.kmsite"));
        const QString name = u"bad.kmsite"_s;
        const QString notSite = u"\"bad.kmsite\" ist keine gültige Standort-Datei."_s;
        // Every proper prefix of a compact file is broken JSON.
        for (qsizetype len = 0; len < golden.size(); ++len) {
            try {
                SiteFromJson(golden.left(len), name);
                QFAIL(qPrintable(u"prefix of %1 bytes loaded"_s.arg(len)));
            } catch (const ESiteError &e) {
                QCOMPARE(e.Message(), notSite);
            }
        }
        // Random byte changes: loaded, or refused with a message of the program.
        QRandomGenerator rng(20250314);
        // Counted so that the test proves something: if all the changed files were refused, or all
        // loaded, one of the two paths would never have been tried. The seed is fixed, so a
        // failing round comes back on the next run.
        int loaded = 0;
        int refused = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray broken = golden;
            // One to four bytes are changed. A position can be drawn twice, and a byte can be
            // replaced by itself.
            const int changes = 1 + int(rng.bounded(4));
            for (int c = 0; c < changes; ++c)
                broken[rng.bounded(int(broken.size()))] = char(rng.bounded(256));
            try {
                SiteFromJson(broken, name);
                ++loaded;
            } catch (const EKelmarError &e) {
                // Any exception of the program is accepted here as long as it carries a message;
                // another type is not caught and fails the test.
                QVERIFY(!e.Message().isEmpty());
                ++refused;
            }
        }
        QVERIFY(loaded > 0);
        QVERIFY(refused > 0);

        // Deep nesting, closed and unclosed, inside a valid site object.
        const QByteArray head = R"({"format":"kelmar-site","notes":)";
        // The depths are one the parser takes and two it has to refuse without exhausting the call
        // stack.
        for (const int depth : {100, 5000, 200000}) {
            const QByteArray closed = head + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
            const QByteArray open = head + QByteArray(depth, '[');
            // Starts from as many blanks as there are levels and turns each into an opening object
            // with key "a". Depth 2 gives {"a":{"a":1}} as the value of "notes".
            const QByteArray objects = head + QByteArray(depth, ' ').replace(" ", "{\"a\":") + '1' + QByteArray(depth, '}') + '}';
            for (const QByteArray &doc : {closed, open, objects}) {
                try {
                    const auto site = SiteFromJson(doc, name);
                    // Reached when the text loaded, which is right for the closed forms of depth
                    // 100 only. The unclosed form ends in the exception at any depth.
                    QVERIFY(depth < 1000); // shallow arrays are just a wrong type for "notes"
                    QCOMPARE(site->Notes, QString());
                } catch (const ESiteError &e) {
                    QCOMPARE(e.Message(), notSite);
                }
            }
        }

        // Huge strings, escaped and raw, load whole.
        const qsizetype huge = 8 * 1024 * 1024;
        QByteArray escaped = head + '"';
        escaped.reserve(huge * 6 + 64);
        for (qsizetype i = 0; i < huge; ++i)
            escaped += "\\u00FC";
        escaped += "\"}";
        QCOMPARE(SiteFromJson(escaped, name)->Notes, QString(huge, u'ü'));
        const QByteArray raw = head + '"' + QByteArray(32 * 1024 * 1024, 'x') + "\"}";
        QCOMPARE(SiteFromJson(raw, name)->Notes.size(), 32 * 1024 * 1024);
        // An unterminated huge string.
        QVERIFY_THROWS_EXCEPTION(ESiteError, SiteFromJson(head + '"' + QByteArray(16 * 1024 * 1024, 'x'), name));
    }

    void listSites()
    {
        QTemporaryDir dir;
        // Hands back the site's id, so the entries can be compared with the ids that were really
        // written. Each call makes a new site with an id of its own.
        const auto save = [&](const QString &siteName, const QString &file) {
            TSite site;
            site.Name = siteName;
            site.SaveToFile(dir.filePath(file));
            return site.Id;
        };
        const QString id10 = save(u"Stack 10"_s, u"a.kmsite"_s);
        const QString id2 = save(u"stack 2"_s, u"b.kmsite"_s);
        const QString idQuote = save(u"Büro \"Nord\" \\ 1"_s, u"c.kmsite"_s);
        // A site without a name is listed under its file name. Only the last extension is cut:
        // "Leer.Name.kmsite" becomes "Leer.Name".
        const QString idEmpty = save(QString(), u"Leer.Name.kmsite"_s);
        // Written by another program: blanks around the colon, raw UTF-8, a name after a long text.
        WriteAll(dir.filePath(u"d.kmsite"_s),
                 "{ \"id\" : \"d-id\" , \"name\" :\t\"\xC3\x84rger\", \"format\": \"kelmar-site\"}");
        WriteAll(dir.filePath(u"late.kmsite"_s),
                 "{\"format\":\"kelmar-site\",\"notes\":\"" + QByteArray(20000, 'n') + "\",\"name\":\"Zu sp\\u00E4t\"}");
        // Not listed: foreign content, a broken name literal, other extensions, subfolders.
        WriteAll(dir.filePath(u"fremd.kmsite"_s), R"({"id":"f","name":"Fremd","format":"other"})");
        // The escape has letters that are no hexadecimal digits, so the name can't be read and the
        // file is left out, although its format key is right.
        WriteAll(dir.filePath(u"kaputt.kmsite"_s), R"({"id":"k","name":"a\u00ZZ","format":"kelmar-site"})");
        WriteAll(dir.filePath(u"e.json"_s), R"({"id":"e","name":"E","format":"kelmar-site"})");
        QVERIFY(QDir(dir.path()).mkdir(u"Gelöscht"_s));
        save(u"Alt"_s, u"Gelöscht/alt.kmsite"_s);

        const QList<TSiteEntry> entries = ListSites(dir.path());
        QStringList names;
        for (const TSiteEntry &e : entries)
            names << e.Name;
        // The order is that of NaturalCompare: letter case doesn't count ("late" before "Leer"),
        // numbers go by value ("stack 2" before "Stack 10"), and "Ä" comes after the ASCII
        // letters. "late" is the file name: the site's own name lies behind 20000 characters of
        // notes and is not picked up by the list.
        QCOMPARE(names, (QStringList{u"Büro \"Nord\" \\ 1"_s, u"late"_s, u"Leer.Name"_s, u"stack 2"_s,
                                     u"Stack 10"_s, u"Ärger"_s}));
        QCOMPARE(entries[0], (TSiteEntry{idQuote, u"Büro \"Nord\" \\ 1"_s, dir.filePath(u"c.kmsite"_s)}));
        QCOMPARE(entries[1].Id, QString());
        QCOMPARE(entries[2].Id, idEmpty);
        QCOMPARE(entries[3].Id, id2);
        QCOMPARE(entries[4].Id, id10);
        QCOMPARE(entries[5].Id, u"d-id"_s);
        QCOMPARE(entries[5].FileName, dir.filePath(u"d.kmsite"_s));

        // A folder that doesn't exist gives an empty list, not an error.
        QVERIFY(ListSites(dir.filePath(u"gibt-es-nicht"_s)).isEmpty());
    }

    // A renamed site whose old file stayed (it could not be deleted): two files hold one
    // site, the list shows it once, from the file saved last, whichever name comes first.
    void listSitesShowsASiteOnce()
    {
        QTemporaryDir dir;
        // Each file with the "saved" time given.
        const auto save = [&dir](const TSite &Site, const QString &Name, int Minute) {
            // Writes the JSON itself, because SaveToFile would put in the present time and the
            // test needs times it can order.
            QFile f(dir.filePath(Name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(SiteToJson(Site, EncodeDateTime(2026, 3, 1, 8, Minute))) > 0);
        };
        TSite site;
        site.Name = u"Alt"_s;
        save(site, u"z-alt.kmsite"_s, 0);
        site.Name = u"Neu"_s;
        save(site, u"a-neu.kmsite"_s, 1);
        TSite other;
        other.Name = u"Anderer"_s;
        save(other, u"m.kmsite"_s, 1);
        // Both files of the site carry one id; the one saved at minute 1 wins over the one of
        // minute 0. Here it is also the first by file name, so the next step turns that round.
        QCOMPARE(ListSites(dir.path()), (QList<TSiteEntry>{{other.Id, u"Anderer"_s, dir.filePath(u"m.kmsite"_s)},
                                                           {site.Id, u"Neu"_s, dir.filePath(u"a-neu.kmsite"_s)}}));
        site.Name = u"Wieder alt"_s;
        // Now the file that comes last by name is the newer one. Together with the check before,
        // this shows that the time decides and not the order in which the folder is read.
        save(site, u"z-alt.kmsite"_s, 2);
        QCOMPARE(ListSites(dir.path()).last(), (TSiteEntry{site.Id, u"Wieder alt"_s, dir.filePath(u"z-alt.kmsite"_s)}));
    }

    void siteFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("present"); // file name relative to the folder, or empty
        QTest::addColumn<QString>("expected");
        // The slash and the colon each become an underscore, the blank inside stays and the dot at
        // the end is cut.
        QTest::newRow("forbidden characters") << u"A/B: test."_s << u""_s << u"A_B_ test.kmsite"_s;
        // Ten characters give ten underscores, one for each, without merging neighbours. A control
        // character in front of other text that stays is replaced, whereas in the row with blanks
        // those at the ends are cut off.
        QTest::newRow("all of them") << u"\"*/:<>?\\|\u0001x"_s << u""_s << u"__________x.kmsite"_s;
        // Nothing is left once the dots are cut, so the fixed name "Standort" steps in.
        QTest::newRow("dots only") << u".."_s << u""_s << u"Standort.kmsite"_s;
        QTest::newRow("blanks and control characters") << u" \t . Haus .\n"_s << u""_s << u"Haus.kmsite"_s;
        // The test body creates "Büro.kmsite" and "Büro (2).kmsite" beforehand, so the first free
        // number is 3.
        QTest::newRow("taken by another site") << u"Büro"_s << u""_s << u"Büro (3).kmsite"_s;
        QTest::newRow("the site's own file") << u"Büro"_s << u"Büro.kmsite"_s << u"Büro.kmsite"_s;
        // The search stops at the site's own file: it keeps its number 2 and doesn't move on to 3
        // at each save.
        QTest::newRow("own file is the second") << u"Büro"_s << u"Büro (2).kmsite"_s << u"Büro (2).kmsite"_s;
#ifdef Q_OS_WIN
        // Windows compares file names without regard to case: the other site's file is taken.
        QTest::newRow("other letter case is the same file here") << u"büro"_s << u""_s << u"büro (3).kmsite"_s;
#else
        QTest::newRow("other letter case is another file here") << u"büro"_s << u""_s << u"büro.kmsite"_s;
#endif
    }
    void siteFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, present);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The content is no site at all: a name counts as taken as soon as a file exists under it.
        WriteAll(dir.filePath(u"Büro.kmsite"_s), "{}");
        WriteAll(dir.filePath(u"Büro (2).kmsite"_s), "{}");
        // An empty value has to stay empty, meaning a site without a file yet; joined with the
        // folder it would become a path.
        const QString presentPath = present.isEmpty() ? QString() : dir.filePath(present);
        QCOMPARE(SiteFileName(dir.path(), name, presentPath), dir.filePath(expected));
    }

    void naturalCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("numbers by value") << u"Stack 2"_s << u"Stack 10"_s << -1;
        QTest::newRow("letter case") << u"a"_s << u"A"_s << 0;
        // Numbers are compared by value, so differing texts can give 0. A result of 0 therefore
        // doesn't mean that the texts are equal.
        QTest::newRow("leading zeros") << u"x01"_s << u"x1"_s << 0;
        QTest::newRow("prefix first") << u"abc"_s << u"abcd"_s << -1;
        QTest::newRow("longer after") << u"abcd"_s << u"abc"_s << 1;
        QTest::newRow("empty") << u""_s << u""_s << 0;
        // Case is ignored for ASCII letters only. Umlauts go by their code, and ä (U+00E4) lies
        // after Ä (U+00C4).
        QTest::newRow("umlauts not folded") << u"ä"_s << u"Ä"_s << 1;
        QTest::newRow("digit before letter") << u"1"_s << u"a"_s << -1;
        // 10 and 010 are equal in value, so the comparison goes on behind them and 2 against 10
        // decides. Had the zero counted, the result would be the opposite.
        QTest::newRow("runs continue after equal numbers") << u"a10b2"_s << u"a010b10"_s << -1;
        // The two numbers have 19 digits and differ in the last one, which no longer counts. A
        // limit of 18 digits keeps the value within 64 bits.
        QTest::newRow("first 18 digits count") << u"1234567890123456789"_s << u"1234567890123456780"_s << 0;
        QTest::newRow("rest of text after equal prefix") << u"x1"_s << u"x01y"_s << -1;
    }
    void naturalCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Only the sign of the result is defined, so it is reduced to -1, 0 or 1 before comparing.
        const int r = NaturalCompare(a, b);
        QCOMPARE((r > 0) - (r < 0), sign);
        // Swapped arguments must give the opposite sign. A comparison that breaks this would make
        // sorting the site list unreliable.
        const int back = NaturalCompare(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included below, after the class; without it the program doesn't link.
TALMERO_TEST(TestSiteFile)
#include "tst_sitefile.moc"
