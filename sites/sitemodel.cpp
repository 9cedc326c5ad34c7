// Site model: group membership rules, backups and ids.
#include "sites/sitemodel.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

bool SameTextAscii(const QString &A, const QString &B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A.at(i).unicode();
        char16_t b = B.at(i).unicode();
        if (a >= u'a' && a <= u'z')
            a -= 32;
        if (b >= u'a' && b <= u'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

QString NewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool IsValidId(QStringView Id)
{
    if (Id.size() != 36)
        return false;
    for (qsizetype i = 0; i < Id.size(); ++i) {
        const char16_t c = Id.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

void TSiteStack::AddBackup(TDateTime T, const QString &Text)
{
    TConfigBackup backup;
    backup.Time = T;
    backup.Text = Text;
    AddBackup(backup);
}

void TSiteStack::AddBackup(const TConfigBackup &Backup)
{
    Backups.prepend(Backup);
    if (Backups.size() > MaxStackBackups)
        Backups.resize(MaxStackBackups);
}

QString TSiteStack::DisplayName() const
{
    if (!Name.isEmpty())
        return Name;
    if (!Host.isEmpty())
        return Host;
    return u"(ohne Namen)"_s;
}

int TSiteGroup::IndexOf(const QString &StackId, TPortKey Port) const
{
    for (qsizetype i = 0; i < Members.size(); ++i)
        if (Members.at(i).Port == Port && Members.at(i).StackId == StackId)
            return int(i);
    return -1;
}

TPortKeys TSiteGroup::PortsOn(const QString &StackId) const
{
    TPortKeys ports;
    for (const TGroupMember &m : Members)
        if (m.StackId == StackId)
            ports.append(m.Port);
    std::sort(ports.begin(), ports.end());
    return ports;
}

QString TSiteGroup::VlanText() const
{
    if (!Configured())
        return u"VLANs nicht festgelegt"_s;
    QString text = u"untagged "_s + QString::number(Untagged);
    if (!Tagged.isEmpty())
        text += u", tagged "_s + VlanListToStr(Tagged);
    return text;
}

TSiteStack *TSite::AddStack(const QString &AName)
{
    auto stack = std::make_unique<TSiteStack>();
    stack->Name = AName;
    Stacks.push_back(std::move(stack));
    return Stacks.back().get();
}

TSiteStack *TSite::StackById(const QString &AId) const
{
    for (const auto &s : Stacks)
        if (s->Id == AId)
            return s.get();
    return nullptr;
}

TSiteGroup *TSite::GroupById(const QString &AId) const
{
    for (const auto &g : Groups)
        if (g->Id == AId)
            return g.get();
    return nullptr;
}

TSiteGroup *TSite::GroupOf(const QString &StackId, TPortKey Port) const
{
    for (const auto &g : Groups)
        if (g->IndexOf(StackId, Port) >= 0)
            return g.get();
    return nullptr;
}

TSiteGroup *TSite::ConfiguredGroupOf(const QString &StackId, TPortKey Port) const
{
    TSiteGroup *g = GroupOf(StackId, Port);
    return g && g->Configured() ? g : nullptr;
}

bool TSite::GroupNameUsed(const QString &AName, const TSiteGroup *Skip) const
{
    const QString name = TrimControl(AName);
    for (const auto &g : Groups)
        if (g.get() != Skip && SameTextAscii(TrimControl(g->Name), name))
            return true;
    return false;
}

TSiteGroup *TSite::AddGroup(const QString &AName)
{
    const QString name = TrimControl(AName);
    if (name.isEmpty())
        throw ESiteError(u"Bitte einen Namen für die Gruppe eingeben."_s);
    if (GroupNameUsed(name, nullptr))
        throw ESiteError(u"Eine Gruppe \"%1\" gibt es an diesem Standort bereits."_s.arg(name));
    if (Groups.size() >= size_t(MaxSiteGroups))
        throw ESiteError(u"Ein Standort kann höchstens %1 Gruppen enthalten."_s.arg(MaxSiteGroups));
    auto group = std::make_unique<TSiteGroup>();
    group->Name = name;
    Groups.push_back(std::move(group));
    return Groups.back().get();
}

void TSite::SetPortGroup(const QString &StackId, TPortKey Port, TSiteGroup *G)
{
    for (const auto &g : Groups) {
        if (g.get() == G)
            continue;
        const int i = g->IndexOf(StackId, Port);
        if (i >= 0)
            g->Members.removeAt(i);
    }
    if (!G || G->IndexOf(StackId, Port) >= 0)
        return;
    G->Members.append(TGroupMember{StackId, Port});
    if (!G->Configured())
        return;
    TSiteStack *stack = StackById(StackId);
    if (!stack)
        return;
    // The group's VLANs replace a single-port VLAN plan; a planned name stays.
    for (qsizetype i = stack->PendingPorts.size() - 1; i >= 0; --i) {
        TPendingPort &p = stack->PendingPorts[i];
        if (p.Port != Port)
            continue;
        if (p.HasName)
            p.HasVlans = false;
        else
            stack->PendingPorts.removeAt(i);
    }
}

void TSite::RemoveStackMembers(const QString &StackId)
{
    for (const auto &g : Groups)
        g->Members.removeIf([&](const TGroupMember &m) { return m.StackId == StackId; });
}

void TSite::RenewIds()
{
    Id = NewId();
    QHash<QString, QString> renamed;
    for (const auto &s : Stacks) {
        const QString fresh = NewId();
        renamed.insert(s->Id, fresh);
        s->Id = fresh;
    }
    for (const auto &g : Groups) {
        g->Id = NewId();
        for (TGroupMember &m : g->Members) {
            const auto it = renamed.constFind(m.StackId);
            if (it != renamed.constEnd())
                m.StackId = *it;
        }
    }
}

void TSite::TakeContentOf(TSite &&Other)
{
    Id = Other.Id;
    Name = Other.Name;
    Notes = Other.Notes;
    FileName = Other.FileName;
    LoadNotes = Other.LoadNotes;
    User = Other.User;
    KeyFile = Other.KeyFile;
    SavedUser = Other.SavedUser;
    SavedMachine = Other.SavedMachine;
    SavedTime = Other.SavedTime;

    // The groups go first: they name stacks, never the other way round.
    std::vector<std::unique_ptr<TSiteGroup>> groups;
    for (auto &g : Other.Groups) {
        const auto own = std::find_if(Groups.begin(), Groups.end(), [&](const auto &x) { return x && x->Id == g->Id; });
        if (own != Groups.end()) {
            **own = std::move(*g);
            groups.push_back(std::move(*own));
        } else {
            groups.push_back(std::move(g));
        }
    }
    Groups = std::move(groups);
    std::vector<std::unique_ptr<TSiteStack>> stacks;
    for (auto &s : Other.Stacks) {
        const auto own = std::find_if(Stacks.begin(), Stacks.end(), [&](const auto &x) { return x && x->Id == s->Id; });
        if (own != Stacks.end()) {
            **own = std::move(*s);
            stacks.push_back(std::move(*own));
        } else {
            stacks.push_back(std::move(s));
        }
    }
    Stacks = std::move(stacks);
    Other.Groups.clear();
    Other.Stacks.clear();

    FSaved = std::move(Other.FSaved);
    FSavedFile = Other.FSavedFile;
    FBaseData = std::move(Other.FBaseData);
    FBase = std::move(Other.FBase);
    FRevision = Other.FRevision;
    FStackBytes = std::move(Other.FStackBytes);
    FStackBytesPacked = Other.FStackBytesPacked;
    if (Other.FPacked)
        FPacked = std::move(Other.FPacked);
}

bool TSite::SameContent(const TSite &Other) const
{
    if (Id != Other.Id || Name != Other.Name || Notes != Other.Notes || User != Other.User || KeyFile != Other.KeyFile
        || Stacks.size() != Other.Stacks.size() || Groups.size() != Other.Groups.size())
        return false;
    // QString and QList compare shared data by its address first, so unchanged texts cost nothing.
    for (std::size_t i = 0; i < Stacks.size(); ++i)
        if (!(*Stacks[i] == *Other.Stacks[i]))
            return false;
    for (std::size_t i = 0; i < Groups.size(); ++i)
        if (!(*Groups[i] == *Other.Groups[i]))
            return false;
    return true;
}

std::unique_ptr<TSite> TSite::CopyOfContent() const
{
    auto copy = std::make_unique<TSite>();
    copy->Id = Id;
    copy->Name = Name;
    copy->Notes = Notes;
    copy->FileName = FileName;
    copy->User = User;
    copy->KeyFile = KeyFile;
    copy->SavedUser = SavedUser;
    copy->SavedMachine = SavedMachine;
    copy->SavedTime = SavedTime;
    copy->Stacks.reserve(Stacks.size());
    for (const auto &s : Stacks)
        copy->Stacks.push_back(std::make_unique<TSiteStack>(*s));
    copy->Groups.reserve(Groups.size());
    for (const auto &g : Groups)
        copy->Groups.push_back(std::make_unique<TSiteGroup>(*g));
    return copy;
}

} // namespace Kelmar
