// Site files: writing the compact ASCII form, replacing the file atomically, reading it back
// with tolerant field rules, listing the site folder, file names and the natural text order.
#include "sites/sitefile.h"

#include "core/configsecrets.h"
#include "core/textcodec.h"
#include "core/textutil.h"
#include "sites/jsonlongstrings.h"
#include "sites/jsonwriter.h"
#include "sites/sitetempfiles.h"
#include "sites/sitetextpack.h"
#include "sites/workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MiB = 1024 * 1024;
qint64 LimitForTests = 0; // 0: the real limit

// ---- Writing ----

// How the texts of one save are written. Backups (but short ones) take the compact form: a
// backup equal to the stack's configuration or to a newer backup names it ({"same":"config"}
// or {"same":index}), every other one is packed ({"z":Base64 of qCompress}). The readings
// (configuration, status, device tables) are packed only in a big site, whose readings alone
// would fill a quarter of the file limit: a site of usual size keeps them as plain text,
// which loads as fast as a file can be read. Unpacked counts what the packed texts unpack to,
// which the loader bounds as it bounds the file.
struct TTextWriting {
    TPackedTexts &Packed;
    bool PackReadings = false;
    qint64 Unpacked = 0;
};

// Shorter texts are written as they are: packing them would gain next to nothing.
constexpr qsizetype PackMinChars = 256;

// Whether the site's readings are packed in its file (see TTextWriting).
bool PacksReadings(const TSite &Site)
{
    qint64 units = 0;
    for (const auto &s : Site.Stacks)
        units += s->ConfigText.size() + s->StatusText.size() + s->MacText.size() + s->ArpText.size()
                 + s->LldpText.size();
    return units > SiteFileLimitBytes() / 4;
}

void WritePacked(TJsonWriter &W, QStringView Key, const QString &Text, TTextWriting &Texts)
{
    const TPackedText &packed = Texts.Packed.Pack(Text);
    W.Key(Key);
    W.BeginObject();
    W.KeyAscii(u"z", packed.Base64);
    W.EndObject();
    Texts.Unpacked += packed.Unpacked;
}

void WriteReading(TJsonWriter &W, QStringView Key, const QString &Text, TTextWriting &Texts)
{
    if (Texts.PackReadings && Text.size() >= PackMinChars)
        WritePacked(W, Key, Text, Texts);
    else
        W.KeyString(Key, Text);
}

// How a backup's text is written: -2 as it is, -1 naming the configuration, 0.. naming that
// newer backup, else (Packed) packed.
constexpr qsizetype Packed = std::numeric_limits<qsizetype>::max();
qsizetype BackupTextForm(const TSiteStack &S, qsizetype Index)
{
    const QString &text = S.Backups.at(Index).Text;
    if (text.size() < PackMinChars)
        return -2;
    // Shared text buffers compare by their address; others of equal length by their content.
    if (text == S.ConfigText)
        return -1;
    for (qsizetype i = 0; i < Index; ++i)
        if (text == S.Backups.at(i).Text)
            return i;
    return Packed;
}

void WriteBackupText(TJsonWriter &W, const TSiteStack &S, qsizetype Index, TTextWriting &Texts)
{
    const QString &text = S.Backups.at(Index).Text;
    const qsizetype form = BackupTextForm(S, Index);
    if (form == -2)
        return W.KeyString(u"text", text);
    if (form == Packed)
        return WritePacked(W, u"text", text, Texts);
    W.Key(u"text");
    W.BeginObject();
    if (form == -1)
        W.KeyString(u"same", u"config");
    else
        W.KeyInteger(u"same", form);
    W.EndObject();
}

void WriteTime(TJsonWriter &W, QStringView Key, TDateTime Value) { W.KeyString(Key, DateTimeToIso(Value)); }

void WriteVlanIds(TJsonWriter &W, QStringView Key, const TVlanIds &Vids)
{
    W.Key(Key);
    W.BeginArray();
    for (const int v : Vids)
        W.Integer(v);
    W.EndArray();
}

void WriteStack(TJsonWriter &W, const TSiteStack &S, TTextWriting &Texts)
{
    W.BeginObject();
    W.KeyString(u"id", S.Id);
    W.KeyString(u"name", S.Name);
    W.KeyString(u"host", S.Host);
    W.KeyInteger(u"sshport", S.SshPort);
    W.KeyString(u"user", S.User);
    W.KeyString(u"hostkey", S.HostKey);
    W.KeyString(u"hostkeyhost", S.HostKeyHost);
    W.KeyString(u"notes", S.Notes);
    // Written only when set, so that files of stacks without them stay as they were.
    if (S.SiteLogin)
        W.KeyBoolean(u"sitelogin", true);
    if (!S.KeyFile.isEmpty())
        W.KeyString(u"keyfile", S.KeyFile);

    W.Key(u"config");
    W.BeginObject();
    WriteTime(W, u"time", S.ConfigTime);
    W.KeyString(u"source", S.ConfigSource);
    WriteReading(W, u"text", S.ConfigText, Texts);
    W.EndObject();

    W.Key(u"status");
    W.BeginObject();
    WriteTime(W, u"time", S.StatusTime);
    WriteReading(W, u"text", S.StatusText, Texts);
    W.EndObject();

    W.Key(u"devices");
    W.BeginObject();
    WriteTime(W, u"time", S.DevicesTime);
    WriteReading(W, u"mac", S.MacText, Texts);
    WriteReading(W, u"arp", S.ArpText, Texts);
    WriteReading(W, u"lldp", S.LldpText, Texts);
    W.EndObject();

    W.Key(u"pending");
    W.BeginObject();
    W.Key(u"ports");
    W.BeginArray();
    for (const TPendingPort &p : S.PendingPorts) {
        W.BeginObject();
        W.KeyString(u"port", PortToStr(p.Port));
        if (p.HasVlans) {
            W.KeyInteger(u"untagged", p.Untagged);
            WriteVlanIds(W, u"tagged", p.Tagged);
        } else {
            W.KeyBoolean(u"novlans", true);
        }
        if (p.HasName)
            W.KeyString(u"name", p.Name);
        W.EndObject();
    }
    W.EndArray();
    W.Key(u"vlans");
    W.BeginArray();
    for (const TPendingVlan &v : S.PendingVlans) {
        W.BeginObject();
        W.KeyInteger(u"vid", v.Vid);
        W.KeyString(u"name", v.Name);
        W.KeyBoolean(u"delete", v.Delete);
        W.EndObject();
    }
    W.EndArray();
    W.EndObject();

    W.Key(u"backups");
    W.BeginArray();
    for (qsizetype i = 0; i < S.Backups.size(); ++i) {
        const TConfigBackup &b = S.Backups.at(i);
        W.BeginObject();
        WriteTime(W, u"time", b.Time);
        WriteBackupText(W, S, i, Texts);
        // Written only when known, so a site without them keeps its bytes.
        const auto optional = [&W](QStringView Key, const QString &Value) {
            if (!Value.isEmpty())
                W.KeyString(Key, Value);
        };
        optional(u"user", b.User);
        optional(u"machine", b.Machine);
        optional(u"file", b.File);
        W.EndObject();
    }
    W.EndArray();
    W.EndObject();
}

void WriteGroup(TJsonWriter &W, const TSiteGroup &G)
{
    W.BeginObject();
    W.KeyString(u"id", G.Id);
    W.KeyString(u"name", G.Name);
    W.KeyString(u"notes", G.Notes);
    W.KeyInteger(u"untagged", G.Untagged);
    WriteVlanIds(W, u"tagged", G.Tagged);
    W.Key(u"members");
    W.BeginArray();
    for (const TGroupMember &m : G.Members) {
        W.BeginObject();
        W.KeyString(u"stack", m.StackId);
        W.KeyString(u"port", PortToStr(m.Port));
        W.EndObject();
    }
    W.EndArray();
    W.EndObject();
}

// A first guess of the file size, so that the text is built without many reallocations.
qsizetype EstimatedSize(const TSite &Site, bool PackReadings)
{
    qsizetype size = 4096 + Site.Name.size() + Site.Notes.size();
    for (const auto &s : Site.Stacks) {
        const qsizetype readings = s->ConfigText.size() + s->StatusText.size() + s->MacText.size()
                                   + s->ArpText.size() + s->LldpText.size();
        size += 1024 + (PackReadings ? readings / 4 : readings) + s->Notes.size() + 64 * s->PendingPorts.size();
        size += 256 * s->Backups.size(); // packed or named; their packed size is unknown here
    }
    for (const auto &g : Site.Groups)
        size += 256 + 64 * g->Members.size();
    return size + size / 8;
}

// ---- Reading ----

QString NumberText(const QJsonValue &V)
{
    const qint64 whole = V.toInteger(std::numeric_limits<qint64>::min());
    if (whole != std::numeric_limits<qint64>::min() || V.toDouble() == double(whole))
        return QString::number(whole);
    return QString::number(V.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// The long string values of the document being read (see SiteFromJson).
thread_local const TJsonLongStrings *LongStrings = nullptr;

QString StringOf(const QJsonValue &V) { return LongStrings ? LongStrings->Resolve(V.toString()) : V.toString(); }

// What reading the packed texts of a file needs: where their packed forms go, how many
// unpacked bytes may still come, and where a note about a damaged one goes.
struct TTextReading {
    TPackedTexts *Packed = nullptr;
    const TPackedTexts *Known = nullptr;
    qint64 Budget = 0;
    QStringList *Notes = nullptr;
    const TSiteStack *Stack = nullptr;
};
thread_local TTextReading *TextReading = nullptr;

// The text of a packed value ({"z":...}); a damaged one becomes empty, with a note.
QString UnpackedOf(const QJsonObject &O)
{
    const QByteArray base64 = StringOf(O.value("z"_L1)).toLatin1();
    if (const TPackedText *known = TextReading && TextReading->Known ? TextReading->Known->Unpacked(base64) : nullptr;
        known && known->Unpacked <= TextReading->Budget) {
        TextReading->Budget -= known->Unpacked;
        TextReading->Packed->Remember(known->Source, base64, known->Unpacked);
        return known->Source;
    }
    QByteArray packed;
    const qint64 size = PackedSize(base64, packed);
    QString text;
    if (TextReading && size > TextReading->Budget)
        throw ESiteError(u"Die Texte der Standort-Datei wären entpackt größer als %1 MB. Sie wird nicht geöffnet "
                         u"(beschädigt oder nicht von TALMERO geschrieben?)."_s.arg(SiteUnpackedLimitBytes() / MiB));
    if (size < 0 || !UnpackText(packed, text)) {
        if (TextReading && TextReading->Notes)
            *TextReading->Notes << u"Stack \"%1\": ein gepackter Text ist beschädigt und bleibt leer."_s.arg(
                TextReading->Stack ? TextReading->Stack->DisplayName() : QString());
        return QString();
    }
    if (TextReading) {
        TextReading->Budget -= size;
        TextReading->Packed->Remember(text, base64, size);
    }
    return text;
}

// A text field: strings as they are, numbers and Booleans as their JSON text, else Default.
QString TextOf(const QJsonObject &O, QLatin1StringView Key, const QString &Default = QString())
{
    const QJsonValue v = O.value(Key);
    switch (v.type()) {
    case QJsonValue::String:
        return StringOf(v);
    case QJsonValue::Double:
        return NumberText(v);
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Object:
        return v.toObject().contains("z"_L1) ? UnpackedOf(v.toObject()) : Default;
    default:
        return Default;
    }
}

// A JSON number's integer value (truncated), when it fits in 32 bits.
bool IntegerOf(const QJsonValue &V, int &Value)
{
    const double d = std::trunc(V.toDouble());
    if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())))
        return false;
    Value = int(d);
    return true;
}

// A number field: a JSON number, or a string holding a decimal integer; else Default.
int NumberOf(const QJsonObject &O, QLatin1StringView Key, int Default)
{
    const QJsonValue v = O.value(Key);
    int value = 0;
    if (v.isDouble())
        return IntegerOf(v, value) ? value : Default;
    if (v.isString()) {
        bool ok = false;
        value = StrToInt(StringOf(v), &ok);
        return ok ? value : Default;
    }
    return Default;
}

bool BooleanOf(const QJsonObject &O, QLatin1StringView Key) { return O.value(Key) == QJsonValue(true); }

TVlanIds NumbersOf(const QJsonObject &O, QLatin1StringView Key)
{
    TVlanIds result;
    for (const QJsonValue v : O.value(Key).toArray()) {
        int value = 0;
        if (v.isDouble() && IntegerOf(v, value))
            result.append(value);
    }
    return result;
}

// The object elements of an array field (none when the value is not an array).
QList<QJsonObject> ObjectsOf(const QJsonObject &O, QLatin1StringView Key)
{
    QList<QJsonObject> result;
    for (const QJsonValue v : O.value(Key).toArray())
        if (v.isObject())
            result.append(v.toObject());
    return result;
}

TDateTime TimeOf(const QJsonObject &O, QLatin1StringView Key) { return IsoToDateTime(TextOf(O, Key)); }

// Refuses a file that holds more of something than a site may hold.
void RequireAtMost(qsizetype Count, int Max, const QString &What)
{
    if (Count > Max)
        throw ESiteError(u"Die Standort-Datei enthält %1 %2, höchstens %3 sind möglich. Sie wird nicht geöffnet "
                         u"(beschädigt oder nicht von TALMERO geschrieben?)."_s.arg(Count).arg(What).arg(Max));
}

void ReadStack(TSiteStack &S, const QJsonObject &O, QStringList &Notes, bool Mask)
{
    if (TextReading)
        TextReading->Stack = &S;
    S.Id = TextOf(O, "id"_L1, S.Id);
    S.Name = TextOf(O, "name"_L1);
    S.Host = TextOf(O, "host"_L1);
    S.SshPort = NumberOf(O, "sshport"_L1, 22);
    S.User = TextOf(O, "user"_L1, u"super"_s);
    S.HostKey = TextOf(O, "hostkey"_L1);
    S.HostKeyHost = TextOf(O, "hostkeyhost"_L1, S.Host);
    S.Notes = TextOf(O, "notes"_L1);
    S.SiteLogin = BooleanOf(O, "sitelogin"_L1);
    S.KeyFile = TextOf(O, "keyfile"_L1);

    const QJsonObject config = O.value("config"_L1).toObject();
    S.ConfigTime = TimeOf(config, "time"_L1);
    S.ConfigSource = TextOf(config, "source"_L1);
    S.ConfigText = TextOf(config, "text"_L1);
    if (Mask)
        S.ConfigText = MaskConfigSecrets(S.ConfigText);

    const QJsonObject status = O.value("status"_L1).toObject();
    S.StatusTime = TimeOf(status, "time"_L1);
    S.StatusText = TextOf(status, "text"_L1);

    const QJsonObject devices = O.value("devices"_L1).toObject();
    S.DevicesTime = TimeOf(devices, "time"_L1);
    S.MacText = TextOf(devices, "mac"_L1);
    S.ArpText = TextOf(devices, "arp"_L1);
    S.LldpText = TextOf(devices, "lldp"_L1);

    const QJsonObject pending = O.value("pending"_L1).toObject();
    RequireAtMost(pending.value("ports"_L1).toArray().size(), MaxPendingPorts,
                  u"vorgemerkte Port-Änderungen für Stack \"%1\""_s.arg(S.DisplayName()));
    for (const QJsonObject &p : ObjectsOf(pending, "ports"_L1)) {
        TPendingPort entry;
        // One bad entry costs that entry, not the site.
        try {
            entry.Port = ParsePort(TextOf(p, "port"_L1));
        } catch (const EKelmarError &e) {
            Notes << u"Stack \"%1\": vorgemerkte Änderung für Port \"%2\" verworfen – %3"_s.arg(
                S.DisplayName(), TextOf(p, "port"_L1), e.Message());
            continue;
        }
        entry.HasVlans = !BooleanOf(p, "novlans"_L1);
        entry.Untagged = NumberOf(p, "untagged"_L1, 0);
        entry.Tagged = NumbersOf(p, "tagged"_L1);
        entry.HasName = p.contains("name"_L1);
        entry.Name = TextOf(p, "name"_L1);
        // A hand-edited file may plan one port twice: merged into the first entry's place,
        // part by part (VLANs, name) the later entry's where it has that part.
        const auto same = std::find_if(S.PendingPorts.begin(), S.PendingPorts.end(),
                                       [&entry](const TPendingPort &Other) { return Other.Port == entry.Port; });
        if (same != S.PendingPorts.end()) {
            if (entry.HasVlans || !same->HasVlans) {
                same->HasVlans = entry.HasVlans;
                same->Untagged = entry.Untagged;
                same->Tagged = entry.Tagged;
            }
            if (entry.HasName) {
                same->HasName = true;
                same->Name = entry.Name;
            }
            Notes << u"Stack \"%1\": mehrere vorgemerkte Änderungen für Port \"%2\" zu einer zusammengefasst (spätere "
                     u"Angaben gelten)."_s.arg(S.DisplayName(), TextOf(p, "port"_L1));
            continue;
        }
        S.PendingPorts.append(entry);
    }
    for (const QJsonObject &v : ObjectsOf(pending, "vlans"_L1)) {
        TPendingVlan entry;
        entry.Vid = NumberOf(v, "vid"_L1, 0);
        entry.Name = TextOf(v, "name"_L1);
        entry.Delete = BooleanOf(v, "delete"_L1);
        if (entry.Vid >= 1 && entry.Vid <= 4095)
            S.PendingVlans.append(entry);
    }

    // The program keeps the newest MaxStackBackups, newest first; more are pruned here, not
    // loaded and written back with every save.
    QList<QJsonObject> backups = ObjectsOf(O, "backups"_L1);
    QList<TConfigBackup> kept;
    kept.reserve(std::min<qsizetype>(backups.size(), MaxStackBackups));
    QList<std::pair<TDateTime, qsizetype>> order;
    order.reserve(backups.size());
    for (qsizetype i = 0; i < backups.size(); ++i)
        order.append({TimeOf(backups[i], "time"_L1), i});
    if (order.size() > MaxStackBackups) {
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        order.resize(MaxStackBackups);
        Notes << u"Stack \"%1\": %2 ältere Backup(s) verworfen, die %3 neuesten bleiben."_s.arg(S.DisplayName())
                     .arg(backups.size() - MaxStackBackups)
                     .arg(MaxStackBackups);
    }
    // Texts in file order: one may name the configuration or a backup before it.
    QList<QString> texts;
    texts.reserve(backups.size());
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const QJsonValue text = backups[i].value("text"_L1);
        const QJsonValue same = text.toObject().value("same"_L1);
        int k = -1;
        if (same.isUndefined())
            texts.append(Mask ? MaskConfigSecrets(TextOf(backups[i], "text"_L1)) : TextOf(backups[i], "text"_L1));
        else if (same == QJsonValue(u"config"_s))
            texts.append(S.ConfigText);
        else if (same.isDouble() && IntegerOf(same, k) && k >= 0 && k < i)
            texts.append(texts.at(k));
        else {
            texts.append(QString());
            Notes << u"Stack \"%1\": ein Backup verweist auf keinen Text und bleibt leer."_s.arg(S.DisplayName());
        }
    }
    for (const auto &[time, i] : order)
        S.Backups.append(TConfigBackup{time, texts.at(i), TextOf(backups[i], "user"_L1),
                                       TextOf(backups[i], "machine"_L1), TextOf(backups[i], "file"_L1)});
}

QString ValidIdOr(const QString &Id, const QString &Fresh) { return IsValidId(Id) ? Id : Fresh; }

void FillSite(TSite &Site, const QJsonObject &Root)
{
    if (TextOf(Root, "format"_L1) != SiteFormatTag)
        throw ESiteError(u"Die Datei ist keine Standort-Datei von TALMERO."_s);
    if (NumberOf(Root, "version"_L1, 0) > SiteFormatNewest)
        throw ESiteError(
            u"Die Standort-Datei stammt von einer neueren Programmversion. Bitte das Programm aktualisieren."_s);
    Site.Id = ValidIdOr(TextOf(Root, "id"_L1, Site.Id), Site.Id);
    Site.Name = TextOf(Root, "name"_L1);
    Site.Notes = TextOf(Root, "notes"_L1);
    Site.SavedTime = TimeOf(Root, "saved"_L1);
    Site.SavedUser = TextOf(Root, "saveduser"_L1);
    Site.SavedMachine = TextOf(Root, "savedmachine"_L1);
    const QJsonObject login = Root.value("login"_L1).toObject();
    Site.User = TextOf(login, "user"_L1);
    Site.KeyFile = TextOf(login, "keyfile"_L1); // older files: taken once into the user's settings
    // Files written before configurations were kept masked still hold the switch's secrets:
    // masked once here, so no save writes them again.
    const bool mask = !Root.value("secretsmasked"_L1).toBool();

    // An id not of the program's own form gets a fresh one, as an import copy's ids do;
    // group members follow their stack to its new id.
    QHash<QString, QString> renamed;
    RequireAtMost(Root.value("stacks"_L1).toArray().size(), MaxSiteStacks, u"Stacks"_s);
    RequireAtMost(Root.value("groups"_L1).toArray().size(), MaxSiteGroups, u"Gruppen"_s);
    for (const QJsonObject &o : ObjectsOf(Root, "stacks"_L1)) {
        TSiteStack &stack = *Site.AddStack(QString());
        const QString fresh = stack.Id;
        ReadStack(stack, o, Site.LoadNotes, mask);
        if (!IsValidId(stack.Id)) {
            renamed.insert(stack.Id, fresh);
            stack.Id = fresh;
        } else if (std::any_of(Site.Stacks.begin(), Site.Stacks.end() - 1,
                               [&stack](const auto &Other) { return Other->Id == stack.Id; })) {
            stack.Id = fresh; // a copied stack block: one id names one stack, group members stay with the first
        }
    }

    // Every (stack, port) pair belongs to at most one group: the first group of the file wins.
    QSet<std::pair<QString, TPortKey>> grouped;
    for (const QJsonObject &o : ObjectsOf(Root, "groups"_L1)) {
        Site.Groups.push_back(std::make_unique<TSiteGroup>());
        TSiteGroup &g = *Site.Groups.back();
        const QString freshGroupId = g.Id;
        g.Id = ValidIdOr(TextOf(o, "id"_L1, g.Id), g.Id);
        if (std::any_of(Site.Groups.begin(), Site.Groups.end() - 1, [&g](const auto &Other) { return Other->Id == g.Id; }))
            g.Id = freshGroupId; // one id names one group
        g.Name = TextOf(o, "name"_L1);
        g.Notes = TextOf(o, "notes"_L1);
        g.Untagged = NumberOf(o, "untagged"_L1, 0);
        if (g.Untagged < 0 || g.Untagged > 4095)
            g.Untagged = 0;
        g.Tagged = NumbersOf(o, "tagged"_L1);
        RequireAtMost(o.value("members"_L1).toArray().size(), MaxGroupMembers,
                      u"Mitglieder der Gruppe \"%1\""_s.arg(g.Name));
        for (const QJsonObject &m : ObjectsOf(o, "members"_L1)) {
            const QString stackId = renamed.value(TextOf(m, "stack"_L1), TextOf(m, "stack"_L1));
            if (!Site.StackById(stackId))
                continue;
            TPortKey port = 0;
            try {
                port = ParsePort(TextOf(m, "port"_L1));
            } catch (const EKelmarError &e) {
                Site.LoadNotes << u"Gruppe \"%1\": Mitglied \"%2\" verworfen – %3"_s.arg(g.Name, TextOf(m, "port"_L1),
                                                                                        e.Message());
                continue;
            }
            if (grouped.contains({stackId, port}))
                continue;
            grouped.insert({stackId, port});
            g.Members.append(TGroupMember{stackId, port});
        }
    }
}

void RequireSaneSize(qint64 Bytes, const QString &FileName)
{
    if (Bytes > SiteFileLimitBytes())
        throw ESiteError(u"Die Standort-Datei \"%1\" ist %2 MB groß, höchstens %3 MB sind möglich. Sie wird nicht "
                         u"geöffnet (beschädigt oder nicht von TALMERO geschrieben?)."_s.arg(QFileInfo(FileName).fileName())
                             .arg(Bytes / MiB)
                             .arg(SiteFileLimitBytes() / MiB));
}

// A save refuses what the loader would refuse, before anything is written.
void RequireLoadableSize(const TSite &Site, qint64 Bytes, qint64 Unpacked)
{
    const QString tail = u" Die Datei bleibt, wie sie ist; bitte nicht mehr benötigte Stacks oder Backups entfernen."_s;
    if (Bytes > SiteFileLimitBytes())
        throw ESiteError(u"Der Standort \"%1\" wird nicht gespeichert: Die Standort-Datei würde %2 MB groß, "
                         u"höchstens %3 MB sind möglich."_s.arg(Site.Name).arg(Bytes / MiB).arg(SiteFileLimitBytes() / MiB)
                         + tail);
    if (Unpacked > SiteUnpackedLimitBytes())
        throw ESiteError(u"Der Standort \"%1\" wird nicht gespeichert: Seine gepackten Texte umfassen %2 MB, "
                         u"höchstens %3 MB sind möglich."_s.arg(Site.Name).arg(Unpacked / MiB)
                             .arg(SiteUnpackedLimitBytes() / MiB)
                         + tail);
}

// ---- Folder listing ----

// The text of the first JSON string literal stored under Key; "" when there is none.
// Returns false when the literal found is not valid JSON.
bool QuickField(const QString &Text, const QRegularExpression &Pattern, QString &Value)
{
    Value.clear();
    const QRegularExpressionMatch m = Pattern.match(Text);
    if (!m.hasMatch())
        return true;
    const QByteArray json = '[' + m.capturedView(1).toUtf8() + ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    Value = doc.array().at(0).toString();
    return true;
}

QString QuickFieldPattern(QStringView Key)
{
    return u"\""_s + Key.toString() + uR"("\s*:\s*("(?:[^"\\]|\\.)*"))"_s;
}

bool SamePath(const QString &A, const QString &B)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
    const QString a = QDir::cleanPath(QFileInfo(A).absoluteFilePath());
    const QString b = QDir::cleanPath(QFileInfo(B).absoluteFilePath());
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

qint64 SiteFileLimitBytes() { return LimitForTests > 0 ? LimitForTests : qint64(MaxSiteFileMegabytes) * MiB; }

qint64 SiteUnpackedLimitBytes() { return 4 * SiteFileLimitBytes(); }

TSiteFileLimitForTests::TSiteFileLimitForTests(qint64 Bytes) : FPrevious(LimitForTests) { LimitForTests = Bytes; }

TSiteFileLimitForTests::~TSiteFileLimitForTests() { LimitForTests = FPrevious; }

TSiteRevision SiteRevisionOf(const QByteArray &Data, const QString &FileName)
{
    TSiteRevision r = SiteFileStamp(FileName);
    // A fingerprint, not a digest: one fast pass names the version; equality of content is
    // decided on the bytes themselves.
    const quint64 print = qHashBits(Data.constData(), size_t(Data.size()), 0x5173u);
    r.Hash = QByteArray(reinterpret_cast<const char *>(&print), sizeof print);
    r.Size = Data.size();
    return r;
}

TSiteRevision SiteFileStamp(const QString &FileName)
{
    TSiteRevision r;
    const QFileInfo info(FileName);
    r.File = QDir::cleanPath(info.absoluteFilePath());
    if (!info.exists())
        return r;
    r.Size = info.size();
    r.ModifiedMs = info.lastModified().toMSecsSinceEpoch();
    return r;
}

int SiteFormatVersion(const TSite &Site)
{
    if (PacksReadings(Site))
        return 3;
    for (const auto &s : Site.Stacks)
        for (qsizetype i = 0; i < s->Backups.size(); ++i)
            if (BackupTextForm(*s, i) != -2)
                return 3;
    if (!Site.Groups.empty())
        return 2;
    for (const auto &s : Site.Stacks)
        for (const TPendingPort &p : s->PendingPorts)
            if (!p.HasVlans)
                return 2;
    return 1;
}

namespace {

// What the last save wrote, for copying the stacks that did not change since.
struct TWrittenStacks {
    const TSite *Base = nullptr;
    const QByteArray *Data = nullptr;
    const QHash<QString, TStackBytes> *Bytes = nullptr;
    bool PackedReadings = false;
};

// The stack's bytes from the last save when it is equal to the stack written then; the
// packed forms of its texts stay kept, as a save that packs them keeps them.
bool CopyWrittenStack(TJsonWriter &W, const TSiteStack &S, const TWrittenStacks &Written, TTextWriting &Texts)
{
    if (Written.PackedReadings != Texts.PackReadings)
        return false;
    const auto it = Written.Bytes->constFind(S.Id);
    if (it == Written.Bytes->constEnd() || it->Index >= qsizetype(Written.Base->Stacks.size()))
        return false;
    const TSiteStack &old = *Written.Base->Stacks[size_t(it->Index)];
    // Shared texts compare by their address: an unchanged stack costs a few comparisons.
    if (old.Id != S.Id || !(old == S))
        return false;
    W.Raw(QByteArrayView(*Written.Data).sliced(it->From, it->To - it->From));
    Texts.Unpacked += it->Unpacked;
    for (qsizetype i = 0; i < S.Backups.size(); ++i)
        if (BackupTextForm(S, i) == Packed)
            Texts.Packed.Pack(S.Backups.at(i).Text);
    if (Texts.PackReadings)
        for (const QString *text : {&S.ConfigText, &S.StatusText, &S.MacText, &S.ArpText, &S.LldpText})
            if (text->size() >= PackMinChars)
                Texts.Packed.Pack(*text);
    return true;
}

// The file content; Unpacked receives what its packed texts unpack to. With Written, stacks
// equal to the ones written then are copied from its bytes; Stacks receives where each
// stack stands in the result.
QByteArray SiteJson(const TSite &Site, TDateTime Saved, qint64 &Unpacked, const TWrittenStacks *Written = nullptr,
                    QHash<QString, TStackBytes> *Stacks = nullptr)
{
    TTextWriting texts{*Site.PackedTexts(), PacksReadings(Site)};
    TJsonWriter w(EstimatedSize(Site, texts.PackReadings));
    w.BeginObject();
    w.KeyString(u"id", Site.Id);
    w.KeyString(u"name", Site.Name);
    w.KeyString(u"format", QString(SiteFormatTag));
    w.KeyInteger(u"version", SiteFormatVersion(Site));
    WriteTime(w, u"saved", Saved);
    // Who saved: optional keys beside "saved".
    if (!Site.SavedUser.isEmpty())
        w.KeyString(u"saveduser", Site.SavedUser);
    if (!Site.SavedMachine.isEmpty())
        w.KeyString(u"savedmachine", Site.SavedMachine);
    w.KeyString(u"notes", Site.Notes);
    // Every configuration text held in memory is masked (when stored and when loaded).
    w.KeyBoolean(u"secretsmasked", true);
    // The login's key file is personal: kept in each user's settings, never in the shared file.
    if (!Site.User.isEmpty()) {
        w.Key(u"login");
        w.BeginObject();
        w.KeyString(u"user", Site.User);
        w.EndObject();
    }
    w.Key(u"stacks");
    w.BeginArray();
    for (std::size_t i = 0; i < Site.Stacks.size(); ++i) {
        const TSiteStack &s = *Site.Stacks[i];
        qsizetype from = w.Data().size();
        const qint64 unpacked = texts.Unpacked;
        if (!Written || !CopyWrittenStack(w, s, *Written, texts))
            WriteStack(w, s, texts);
        if (Stacks) {
            if (w.Data().at(from) == ',')
                ++from;
            Stacks->insert(s.Id, TStackBytes{from, w.Data().size(), texts.Unpacked - unpacked, qsizetype(i)});
        }
    }
    w.EndArray();
    w.Key(u"groups");
    w.BeginArray();
    for (const auto &g : Site.Groups)
        WriteGroup(w, *g);
    w.EndArray();
    w.EndObject();
    texts.Packed.DropUnused();
    Unpacked = texts.Unpacked;
    return w.TakeData();
}

} // namespace

QByteArray SiteToJson(const TSite &Site, TDateTime Saved)
{
    qint64 unpacked = 0;
    return SiteJson(Site, Saved, unpacked);
}

std::unique_ptr<TSite> SiteFromJson(const QByteArray &Data, const QString &FileName, const TSite *Known)
{
    RequireSaneSize(Data.size(), FileName);
    QByteArrayView bytes(Data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The text is UTF-8; bytes that are not become replacement characters, as a decoder would
    // make them, instead of making the parser refuse the whole file. Checked only when the
    // parser refused it, which it does for every text that is not UTF-8.
    QJsonParseError error;
    TJsonLongStrings longStrings;
    QJsonDocument doc = longStrings.Parse(bytes, &error);
    QByteArray repaired;
    if (error.error != QJsonParseError::NoError && !IsValidUtf8(bytes.data(), bytes.size())) {
        repaired = QString::fromUtf8(bytes).toUtf8();
        bytes = repaired;
        doc = longStrings.Parse(bytes, &error);
    }
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ESiteError(u"\"%1\" ist keine gültige Standort-Datei."_s.arg(QFileInfo(FileName).fileName()));
    auto site = std::make_unique<TSite>();
    TTextReading reading{site->PackedTexts().get(), Known ? Known->PackedTexts().get() : nullptr,
                         SiteUnpackedLimitBytes(), &site->LoadNotes};
    LongStrings = &longStrings;
    TextReading = &reading;
    try {
        FillSite(*site, doc.object());
    } catch (...) {
        LongStrings = nullptr;
        TextReading = nullptr;
        throw;
    }
    LongStrings = nullptr;
    TextReading = nullptr;
    site->FileName = FileName;
    site->MarkUnmodified();
    return site;
}

void TSite::SaveToFile(const QString &AFileName)
{
    // Without a name the temporary file would land in the current folder and stay there.
    if (AFileName.trimmed().isEmpty())
        throw ESiteError(u"Der Standort hat keinen Dateinamen und kann nicht gespeichert werden."_s);
    const QString user = SavedUser, machine = SavedMachine;
    const TDateTime savedTime = SavedTime;
    SavedUser = CurrentUserName();
    SavedMachine = CurrentMachineName();
    SavedTime = NowDateTime();
    qint64 unpacked = 0;
    const TWrittenStacks written{FBase.get(), &FBaseData, &FStackBytes, FStackBytesPacked};
    QHash<QString, TStackBytes> stacks;
    const QByteArray data = SiteJson(*this, SavedTime, unpacked, FBase && !FStackBytes.isEmpty() ? &written : nullptr,
                                     &stacks);
    // A failed save leaves the site as it was, the record of who saved last included.
    struct TRestore {
        TSite &S;
        QString U, M;
        TDateTime T;
        bool Armed = true;
        ~TRestore()
        {
            if (Armed) {
                S.SavedUser = U;
                S.SavedMachine = M;
                S.SavedTime = T;
            }
        }
    } restore{*this, user, machine, savedTime};
    RequireLoadableSize(*this, data.size(), unpacked);
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    RemoveLeftoverSiteTemps(AFileName);
    try {
        WriteFileAtomically(AFileName, data, {.TempFileName = NewSiteTempName(AFileName)});
    } catch (const EReplaceError &e) {
        const QString shown = QDir::toNativeSeparators(AFileName);
        if (e.TargetRefused)
            throw ESiteError(u"Die Standort-Datei \"%1\" kann nicht ersetzt werden (geöffnet?)."_s.arg(shown));
        throw ESiteError(u"Die Standort-Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(shown, e.Reason));
    }
    restore.Armed = false;
    FileName = AFileName;
    SetBase(data, SiteRevisionOf(data, AFileName));
    FStackBytes = std::move(stacks);
    FStackBytesPacked = PacksReadings(*this);
}

void TSite::SetBase(QByteArray Data, const TSiteRevision &Revision)
{
    FBaseData = std::move(Data);
    FRevision = Revision;
    FBase = CopyOfContent();
    FSaved = FBase;
    FSavedFile = FileName;
    FStackBytes.clear();
}

const std::shared_ptr<TPackedTexts> &TSite::PackedTexts() const
{
    if (!FPacked)
        FPacked = std::make_shared<TPackedTexts>();
    return FPacked;
}

bool TSite::Modified() const { return !FSaved || FileName != FSavedFile || !SameContent(*FSaved); }

void TSite::MarkUnmodified()
{
    FSaved = CopyOfContent();
    FSavedFile = FileName;
}

std::unique_ptr<TSite> TSite::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(AFileName, file.errorString()));
    RequireSaneSize(file.size(), AFileName); // before a single byte is read
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(AFileName, file.errorString()));
    auto site = SiteFromJson(data, AFileName);
    site->SetBase(data, SiteRevisionOf(data, AFileName));
    return site;
}

QList<TSiteEntry> ListSites(const QString &Folder)
{
    static const QRegularExpression idPattern(QuickFieldPattern(u"id"));
    static const QRegularExpression namePattern(QuickFieldPattern(u"name"));
    static const QRegularExpression savedPattern(QuickFieldPattern(u"saved"));
    QList<TSiteEntry> entries;
    QHash<QString, std::pair<qsizetype, TDateTime>> byId; // site id -> entry and its "saved" time
    const QDir dir(Folder);
    if (Folder.isEmpty() || !dir.exists())
        return entries;
    const QFileInfoList files =
        dir.entryInfoList(QStringList{u"*"_s + SiteFileExtension}, QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = file.read(SiteListHeadBytes);
        if (file.error() != QFileDevice::NoError)
            continue;
        const QString text = QString::fromUtf8(head.constData(), CompleteUtf8Length(head.constData(), head.size()));
        if (!text.contains(SiteFormatTag))
            continue;
        TSiteEntry entry;
        if (!QuickField(text, idPattern, entry.Id) || !QuickField(text, namePattern, entry.Name))
            continue;
        if (entry.Name.isEmpty())
            entry.Name = info.completeBaseName();
        entry.FileName = info.absoluteFilePath();
        // Two files of one site (a renamed site whose old file could not be deleted): the
        // list shows it once, from the file saved last.
        QString savedText;
        const TDateTime saved = QuickField(text, savedPattern, savedText) ? IsoToDateTime(savedText) : 0;
        const auto seen = entry.Id.isEmpty() ? byId.end() : byId.find(entry.Id);
        if (seen != byId.end()) {
            if (saved > seen->second) {
                entries[seen->first] = entry;
                seen->second = saved;
            }
            continue;
        }
        if (!entry.Id.isEmpty())
            byId.insert(entry.Id, {entries.size(), saved});
        entries.append(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TSiteEntry &a, const TSiteEntry &b) { return NaturalCompare(a.Name, b.Name) < 0; });
    return entries;
}

QString SiteFileName(const QString &Folder, const QString &SiteName, const QString &PresentFileName)
{
    QString name = TrimControl(SiteName);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || u"\"*/:<>?\\|"_s.contains(c))
            c = u'_';
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && (name.at(first) == u' ' || name.at(first) == u'.'))
        ++first;
    while (last > first && (name.at(last - 1) == u' ' || name.at(last - 1) == u'.'))
        --last;
    name = name.mid(first, last - first);
    if (name.isEmpty())
        name = u"Standort"_s;

    const QDir dir(Folder);
    QString candidate = dir.filePath(name + SiteFileExtension);
    for (int n = 2; QFileInfo::exists(candidate) && !SamePath(candidate, PresentFileName); ++n)
        candidate = dir.filePath(name + u" ("_s + QString::number(n) + u')' + SiteFileExtension);
    return candidate;
}

int NaturalCompare(const QString &A, const QString &B)
{
    const auto isDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    const auto upper = [](char16_t c) { return char16_t(c >= u'a' && c <= u'z' ? c - 32 : c); };
    // The value of the first at most 18 digits of the run at Pos; Pos moves behind the whole run.
    const auto runValue = [&](const QString &S, qsizetype &Pos) {
        qint64 value = 0;
        for (int digits = 0; Pos < S.size() && isDigit(S.at(Pos)); ++Pos, ++digits)
            if (digits < 18)
                value = value * 10 + (S.at(Pos).unicode() - u'0');
        return value;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < A.size() && j < B.size()) {
        if (isDigit(A.at(i)) && isDigit(B.at(j))) {
            const qint64 a = runValue(A, i);
            const qint64 b = runValue(B, j);
            if (a != b)
                return a < b ? -1 : 1;
            continue;
        }
        const int a = upper(A.at(i).unicode());
        const int b = upper(B.at(j).unicode());
        if (a != b)
            return a - b;
        ++i;
        ++j;
    }
    const qsizetype restA = A.size() - i;
    const qsizetype restB = B.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

} // namespace Kelmar
