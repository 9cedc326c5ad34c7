// Saving and loading a large site (20 stacks, 200 KB configurations, 10 backups each with who
// took them, about 45 MB of texts) against plain writing and reading of its file, and
// listing a folder of 500 site files against plainly reading the same file heads. Saving and
// loading also at 1, 4 and 16 of those stacks, for the growth. Loading the big site with its
// change record of 5000 applies against plainly reading both files. The site of 100 stacks of
// 8 units with ten backups each (each backup a text of its own, over 300 MB of texts, past
// what a site file may hold as plain text) saved, loaded and merged with a colleague's save.
// Every big buffer is a fresh mapping in the baselines and the measured alike (a fixed mmap
// threshold), so that no figure depends on which benchmark ran before it.
#include "benchdata.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "sites/changerecord.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <map>
#include <string>

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace KelmarBench;
using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

const QString &BenchFolder()
{
    static const QString folder = [] {
        const QString f = QDir::temp().filePath(u"kelmar-bench-sites"_s);
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// Status and device outputs as the switch would print them, about Size characters each.
QString Filler(const QString &Line, qsizetype Size)
{
    QString text;
    text.reserve(Size + Line.size() + 16);
    for (int i = 0; text.size() < Size; ++i)
        text += Line.arg(i % 48 + 1).arg(i);
    return text;
}

std::unique_ptr<TSite> MakeSite(qsizetype ConfigSize, int Backups, int Stacks = 20)
{
    const QString config = GenerateRunningConfig(ScaledShape(1)).left(ConfigSize);
    auto site = std::make_unique<TSite>();
    site->Name = u"Werk Süd"_s;
    site->Notes = u"Erzeugt für den Benchmark"_s;
    for (int s = 1; s <= Stacks; ++s) {
        TSiteStack *stack = site->AddStack(u"Stack %1 Gebäude Ü"_s.arg(s));
        stack->Host = u"10.1.%1.1"_s.arg(s);
        stack->ConfigText = config + u"hostname stack-%1\n"_s.arg(s);
        stack->ConfigSource = u"Switch %1"_s.arg(stack->Host);
        stack->ConfigTime = NowDateTime();
        stack->StatusText = Filler(u"1/1/%1      Up      Forward Full  1G    None  No  %2   0   748e.f8a1.0001  Büro\n"_s, 20000);
        stack->StatusTime = stack->ConfigTime;
        stack->MacText = Filler(u"0011.2233.%2  1/1/%1  Dynamic  %2\n"_s, 20000);
        stack->ArpText = Filler(u"%2  10.1.1.%1  0011.2233.4455  Dynamic  0  1/1/%1  10\n"_s, 10000);
        stack->LldpText = Filler(u"Local port: 1/1/%1\n  Neighbor: 748e.f8a1.%2, TTL 113 seconds\n  + System name : \"ap-%2\"\n"_s, 20000);
        stack->DevicesTime = stack->ConfigTime;
        for (int b = 0; b < Backups; ++b)
            stack->AddBackup(TConfigBackup{stack->ConfigTime - b, stack->ConfigText, u"anna"_s, u"PC-Büro-7"_s,
                                           u"10.1.%1.1_20260314-0926%2.cfg"_s.arg(s).arg(b, 2, 10, QChar(u'0'))});
        stack->PendingPorts.append(TPendingPort{1001001, true, 10, {20, 30}, true, u"Drucker"_s});
    }
    TSiteGroup *g = site->AddGroup(u"Kameras"_s);
    g->Untagged = 40;
    site->SetPortGroup(site->Stacks.front()->Id, 1001005, g);
    return site;
}

// 100 stacks of 8 units (448 ports, 1000 VLANs: a configuration of about 290 KB), status and
// device tables, and ten backups per stack, each a text of its own (taken before ten applies).
std::unique_ptr<TSite> MakeManyUnitsSite()
{
    TConfigShape shape;
    shape.Units = 8;
    shape.Vlans = 1000;
    const QString config = GenerateRunningConfig(shape);
    auto site = std::make_unique<TSite>();
    site->Name = u"Campus"_s;
    for (int s = 1; s <= 100; ++s) {
        TSiteStack *stack = site->AddStack(u"Stack %1"_s.arg(s));
        stack->Host = u"10.2.%1.1"_s.arg(s);
        stack->ConfigText = config + u"hostname campus-%1\n"_s.arg(s);
        stack->ConfigTime = NowDateTime();
        stack->StatusText = Filler(u"1/1/%1      Up      Forward Full  1G    None  No  %2   0   748e.f8a1.0001  Büro\n"_s, 40000);
        stack->StatusTime = stack->ConfigTime;
        stack->MacText = Filler(u"0011.2233.%2  1/1/%1  Dynamic  %2\n"_s, 20000);
        stack->ArpText = Filler(u"%2  10.1.1.%1  0011.2233.4455  Dynamic  0  1/1/%1  10\n"_s, 10000);
        stack->LldpText = Filler(u"Local port: 1/1/%1\n  Neighbor: 748e.f8a1.%2, TTL 113 seconds\n"_s, 20000);
        stack->DevicesTime = stack->ConfigTime;
        for (int b = 1; b <= MaxStackBackups; ++b)
            stack->AddBackup(TConfigBackup{stack->ConfigTime - b, u"! vor Änderung %1\n"_s.arg(b) + config
                                               + u"hostname campus-%1\nvlan %2 name alt-%2 by port\n!\n"_s.arg(s).arg(b),
                                           u"anna"_s, u"PC-Büro-7"_s, u"10.2.%1.1_20260314-0926%2.cfg"_s.arg(s).arg(b)});
    }
    return site;
}

// Arg 0: the big site (20 stacks, about 45 MB); 1, 4, 16: that many of its stacks, for the
// growth; 100: the site of 100 stacks of 8 units.
TSite &SiteOf(int Arg)
{
    static std::map<int, std::unique_ptr<TSite>> sites;
    auto &site = sites[Arg];
    if (!site)
        site = Arg == 100 ? MakeManyUnitsSite() : MakeSite(200000, 10, Arg == 0 ? 20 : Arg);
    return *site;
}

TSite &BigSite() { return SiteOf(0); }

// Each site saved once, for the reading benchmarks.
const QString &SiteFile(int Arg)
{
    static std::map<int, QString> files;
    QString &file = files[Arg];
    if (file.isEmpty()) {
        file = QDir(BenchFolder()).filePath(u"site-%1.kmsite"_s.arg(Arg));
        SiteOf(Arg).SaveToFile(file);
    }
    return file;
}

const QString &BigSiteFile() { return SiteFile(0); }

const QByteArray &SiteBytes(int Arg)
{
    static std::map<int, QByteArray> bytes;
    QByteArray &data = bytes[Arg];
    if (data.isEmpty()) {
        QFile f(SiteFile(Arg));
        f.open(QIODevice::ReadOnly);
        data = f.readAll();
    }
    return data;
}

const QByteArray &BigSiteBytes() { return SiteBytes(0); }

// The big site's change record: 5000 applies spread over its stacks, 12 command lines each.
const QString &RecordFile()
{
    static QString file;
    if (file.isEmpty()) {
        file = ChangeRecordFileName(BigSiteFile(), BigSite().Id);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QByteArray data;
        for (int i = 0; i < 5000; ++i) {
            const TSiteStack &stack = *BigSite().Stacks[std::size_t(i) % BigSite().Stacks.size()];
            TChangeRecord r;
            r.Id = NewId();
            r.Time = NowDateTime() - i / 10.0;
            r.User = u"anna"_s;
            r.Machine = u"PC-Büro-7"_s;
            r.StackId = stack.Id;
            r.StackName = stack.Name;
            r.Host = stack.Host;
            r.Via = u"Fenster"_s;
            for (int c = 0; c < 4; ++c)
                r.Commands << u"vlan %1"_s.arg(100 + c) << u"untagged ethe 1/1/%1 to 1/1/%2"_s.arg(c + 1).arg(c + 8)
                           << u"exit"_s;
            r.Result = i % 17 == 0 ? TChangeResult::Failed : TChangeResult::Saved;
            r.Backup = u"%1_20260314-092653.cfg"_s.arg(stack.Host);
            data += ChangeRecordToJson(r) + '\n';
        }
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
            std::abort();
    }
    return file;
}

// Before each timed round of the file benchmarks, measured and baselines alike: the heap
// memory freed before is given back, so that every round reads and writes into fresh pages.
// Without it a plain read after a load reused the load's warm heap and took a tenth of the
// same read run alone, and the printed ratio depended on the order of the run.
void FreshHeap(benchmark::State &State)
{
    State.PauseTiming();
    malloc_trim(0);
    State.ResumeTiming();
}

void WritePlain(const QString &File, const QByteArray &Data, bool Sync)
{
    QFile f(File);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Data) != Data.size() || !f.flush())
        std::abort();
    if (Sync)
        ::fsync(f.handle());
}

// Arg 0/1: the big site's bytes without/with fsync; Arg 101, 104, 116, 200: the bytes of the
// site of 1, 4, 16, 100 stacks, with fsync.
void BM_PlainWrite(benchmark::State &state)
{
    const int arg = int(state.range(0));
    const QByteArray &data = arg > 100 ? SiteBytes(arg - 100) : BigSiteBytes();
    const QString file = QDir(BenchFolder()).filePath(u"plain.bin"_s);
    for (auto _ : state) {
        FreshHeap(state);
        WritePlain(file, data, arg != 0);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["MB"] = double(data.size()) / 1e6;
}

void BM_SaveToFile(benchmark::State &state)
{
    TSite &site = SiteOf(int(state.range(0)));
    const QString file = QDir(BenchFolder()).filePath(u"save.kmsite"_s);
    for (auto _ : state) {
        FreshHeap(state);
        site.SaveToFile(file);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

// A save after one stack changed (its notes, a new reading of it each round): that stack is
// written, the others are copied from the bytes of the save before.
void BM_SaveAfterChange(benchmark::State &state)
{
    TSite &site = SiteOf(int(state.range(0)));
    const QString file = QDir(BenchFolder()).filePath(u"change.kmsite"_s);
    site.SaveToFile(file);
    int round = 0;
    for (auto _ : state) {
        FreshHeap(state);
        TSiteStack &stack = *site.Stacks[std::size_t(round) % site.Stacks.size()];
        stack.Notes = u"Runde %1"_s.arg(++round);
        stack.ConfigText.detach(); // as a new read brings a text of its own
        site.SaveToFile(file);
    }
}

void BM_SiteToJson(benchmark::State &state)
{
    TSite &site = BigSite();
    qsizetype size = 0;
    for (auto _ : state) {
        FreshHeap(state);
        const QByteArray json = SiteToJson(site, NowDateTime());
        size = json.size();
        benchmark::DoNotOptimize(json.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_PlainRead(benchmark::State &state)
{
    const QString &file = SiteFile(int(state.range(0)));
    for (auto _ : state) {
        FreshHeap(state);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

void BM_LoadFromFile(benchmark::State &state)
{
    const QString &file = SiteFile(int(state.range(0)));
    for (auto _ : state) {
        FreshHeap(state);
        auto site = TSite::LoadFromFile(file);
        benchmark::DoNotOptimize(site.get());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

void BM_SiteFromJson(benchmark::State &state)
{
    const QByteArray &data = BigSiteBytes();
    for (auto _ : state) {
        FreshHeap(state);
        auto site = SiteFromJson(data, u"big.kmsite"_s);
        benchmark::DoNotOptimize(site.get());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Opening the big site and showing its change record: both files read and filled.
void BM_LoadSiteAndRecords(benchmark::State &state)
{
    const QString &site = BigSiteFile();
    const QString &records = RecordFile();
    qsizetype count = 0;
    for (auto _ : state) {
        FreshHeap(state);
        auto loaded = TSite::LoadFromFile(site);
        const QList<TChangeRecord> list = LoadChangeRecords(records);
        count = list.size();
        benchmark::DoNotOptimize(loaded.get());
    }
    state.counters["records"] = double(count);
    state.counters["MB"] = double(QFileInfo(site).size() + QFileInfo(records).size()) / 1e6;
}

void BM_PlainReadSiteAndRecords(benchmark::State &state)
{
    for (auto _ : state) {
        FreshHeap(state);
        for (const QString &file : {BigSiteFile(), RecordFile()}) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QByteArray data = f.readAll();
            benchmark::DoNotOptimize(data.constData());
        }
    }
}

// The JSON parser alone, without filling a site.
void BM_JsonParseOnly(benchmark::State &state)
{
    const QByteArray &data = BigSiteBytes();
    for (auto _ : state) {
        FreshHeap(state);
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        benchmark::DoNotOptimize(doc.isObject());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Folder of 500 site files. Arg 0: 500 different sites of about 2 MB each (1 GB on disk);
// arg 1: 500 hard links to the 45 MB site (one file's space on disk, same bytes in every entry).
const QString &ListFolder(int Kind)
{
    static QString folders[2];
    if (!folders[Kind].isEmpty())
        return folders[Kind];
    const QDir dir(QDir(BenchFolder()).filePath(Kind == 0 ? u"list500"_s : u"links500"_s));
    QDir().mkpath(dir.path());
    if (dir.entryList({u"*.kmsite"_s}, QDir::Files).size() != 500) {
        auto small = Kind == 0 ? MakeSite(100000, 0) : nullptr;
        for (int i = 1; i <= 500; ++i) {
            const QString file = dir.filePath(u"standort-%1.kmsite"_s.arg(i));
            QFile::remove(file);
            if (Kind == 0) {
                small->Id = NewId();
                small->Name = u"Standort %1 Süd"_s.arg(501 - i);
                WritePlain(file, SiteToJson(*small, NowDateTime()), false);
            } else if (::link(QFile::encodeName(BigSiteFile()).constData(), QFile::encodeName(file).constData()) != 0) {
                std::abort();
            }
        }
    }
    folders[Kind] = dir.path();
    return folders[Kind];
}

void BM_PlainReadHeads(benchmark::State &state)
{
    const QString &folder = ListFolder(int(state.range(0)));
    for (auto _ : state) {
        const QFileInfoList files = QDir(folder).entryInfoList({u"*.kmsite"_s}, QDir::Files, QDir::NoSort);
        qsizetype total = 0;
        for (const QFileInfo &info : files) {
            QFile f(info.absoluteFilePath());
            f.open(QIODevice::ReadOnly);
            total += f.read(SiteListHeadBytes).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_ListSites(benchmark::State &state)
{
    const QString &folder = ListFolder(int(state.range(0)));
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<TSiteEntry> entries = ListSites(folder);
        count = entries.size();
        benchmark::DoNotOptimize(entries.constData());
    }
    state.counters["sites"] = double(count);
}

// The site of 100 stacks of 8 units merged and saved: a colleague saved the file with a newer
// reading of one stack, this side planned a port change on another; SaveSiteChecked reads
// the file, merges and writes. Baseline: plainly reading the file and writing it with fsync.
void BM_MergeSave(benchmark::State &state)
{
    const QString file = QDir(BenchFolder()).filePath(u"merge.kmsite"_s);
    static const QByteArray theirs = [] {
        auto colleague = TSite::LoadFromFile(SiteFile(100));
        TSiteStack &stack = *colleague->Stacks[1];
        stack.ConfigText += u"!\nvlan 3999 name neu by port\n!\n"_s;
        stack.ConfigTime += 60;
        return SiteToJson(*colleague, NowDateTime());
    }();
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0); // as FreshHeap does
        WritePlain(file, SiteBytes(100), false);
        auto mine = TSite::LoadFromFile(file);
        mine->Stacks[0]->PendingPorts.append(TPendingPort{1001003, true, 10, {}, false, {}});
        WritePlain(file, theirs, false);
        state.ResumeTiming();
        const TSiteSaveOutcome outcome = SaveSiteChecked(*mine, nullptr);
        if (!outcome.Merged || !outcome.Saved)
            std::abort();
        state.PauseTiming();
        mine.reset();
        state.ResumeTiming();
    }
}

void BM_PlainReadWrite(benchmark::State &state)
{
    const QString file = QDir(BenchFolder()).filePath(u"merge-plain.kmsite"_s);
    WritePlain(file, SiteBytes(100), false);
    for (auto _ : state) {
        FreshHeap(state);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        f.close();
        WritePlain(file, data, true);
    }
}

BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(1)->Arg(101)->Arg(104)->Arg(116)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SaveAfterChange)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SiteToJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadSiteAndRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadSiteAndRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SiteFromJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadHeads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListSites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A site of one stack whose texts hold lines padded with N thousand blanks (a VLAN name, a
// port name, a status line, the notes), saved once; opened as the window opens a stack:
// the file read, the configuration read, the status merged.
const QString &PaddedSiteFile(int Thousands)
{
    static std::map<int, QString> files;
    QString &file = files[Thousands];
    if (file.isEmpty()) {
        const QString blanks(Thousands * 1000, u' ');
        TSite site;
        site.Name = u"Gepolstert"_s;
        site.Notes = u"a"_s + blanks + u"b"_s;
        TSiteStack *stack = site.AddStack(u"Stack"_s);
        stack->ConfigText = u"vlan 10 name \"A"_s + blanks + u"B\" by port\n untagged ethe 1/1/1\n!\n"_s
            + u"interface ethernet 1/1/2\n port-name C"_s + blanks + u"D\n!\nend\n"_s;
        stack->StatusText = u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"_s
            + u"1/1/1      Up      Forward Full 1G    None  No  10   0   d4c1.9e8f.1108  E"_s + blanks + u"F\n"_s;
        stack->PendingPorts.append(TPendingPort{1001003, false, 0, {}, true, u"G"_s + blanks + u"H"_s});
        file = QDir(BenchFolder()).filePath(u"padded-%1.kmsite"_s.arg(Thousands));
        site.SaveToFile(file);
    }
    return file;
}

void BM_OpenPaddedSite(benchmark::State &state)
{
    const QString &file = PaddedSiteFile(int(state.range(0)));
    for (auto _ : state) {
        const auto site = TSite::LoadFromFile(file);
        const TSiteStack &stack = *site->Stacks.front();
        auto parsed = ParseRunningConfig(stack.ConfigText);
        parsed->ApplyInterfacesBrief(stack.StatusText);
        benchmark::DoNotOptimize(parsed.get());
    }
}

void BM_PlainReadPadded(benchmark::State &state)
{
    const QString &file = PaddedSiteFile(int(state.range(0)));
    for (auto _ : state) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}

BENCHMARK(BM_PlainReadPadded)->Arg(25)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPaddedSite)->Arg(25)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Big buffers are fresh mappings of small pages (see FreshHeap); left alone, glibc raises
    // its threshold after the first big free, and huge pages come or not with the alignment.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    // CPU time: the machine is shared, and wall time there mostly measures waiting. Saving's
    // fsync waits for the disk in both the save and the plain write.
    KelmarBench::TRatioPairs pairs{{"BM_SaveToFile/0/min_time:3.000/real_time", "BM_PlainWrite/1/real_time"},
                                   {"BM_SaveToFile/0/min_time:3.000/real_time", "BM_PlainWrite/0/real_time"},
                                   {"BM_LoadFromFile/0/real_time", "BM_PlainRead/0/real_time"},
                                   {"BM_SaveAfterChange/0/real_time", "BM_PlainWrite/1/real_time"},
                                   {"BM_SaveToFile/100/min_time:3.000/real_time", "BM_PlainWrite/200/real_time"},
                                   {"BM_SaveAfterChange/100/real_time", "BM_PlainWrite/200/real_time"},
                                   {"BM_LoadFromFile/100/real_time", "BM_PlainRead/100/real_time"},
                                   {"BM_MergeSave/iterations:3/real_time", "BM_PlainReadWrite/real_time"},
                                   {"BM_LoadSiteAndRecords/real_time", "BM_PlainReadSiteAndRecords/real_time"},
                                   {"BM_SiteToJson/real_time", "BM_PlainWrite/0/real_time"},
                                   {"BM_JsonParseOnly/real_time", "BM_PlainRead/0/real_time"},
                                   {"BM_ListSites/0/real_time", "BM_PlainReadHeads/0/real_time"},
                                   {"BM_ListSites/1/real_time", "BM_PlainReadHeads/1/real_time"},
                                   {"BM_OpenPaddedSite/200/real_time", "BM_PlainReadPadded/200/real_time"},
                                   // 8 times the blanks: about 8 times the time when linear (64 when quadratic).
                                   {"BM_OpenPaddedSite/200/real_time", "BM_OpenPaddedSite/25/real_time"}};
    for (const int scale : {1, 4, 16}) {
        const std::string n = std::to_string(scale);
        pairs.push_back({"BM_SaveToFile/" + n + "/min_time:3.000/real_time",
                         "BM_PlainWrite/" + std::to_string(100 + scale) + "/real_time"});
        pairs.push_back({"BM_LoadFromFile/" + n + "/real_time", "BM_PlainRead/" + n + "/real_time"});
    }
    for (const int scale : {4, 16}) {
        const std::string n = std::to_string(scale);
        pairs.push_back({"BM_SaveToFile/" + n + "/min_time:3.000/real_time", "BM_SaveToFile/1/min_time:3.000/real_time"});
        pairs.push_back({"BM_LoadFromFile/" + n + "/real_time", "BM_LoadFromFile/1/real_time"});
        pairs.push_back({"BM_PlainRead/" + n + "/real_time", "BM_PlainRead/1/real_time"});
    }
    return RunWithRatios(argc, argv, pairs, TRatioClock::Cpu);
}
