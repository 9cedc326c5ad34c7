// Cells, tints, sort keys and row comparison of the port table.
#include "ui/models/porttablemodel.h"

#include "core/namerules.h"
#include "core/textutil.h"
#include "devices/devicetext.h"
#include "sites/sitefile.h"
#include "sites/sitemodel.h"
#include "ui/theme/themecolors.h"

#include <QBrush>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &PortColumnDef(int Column)
{
    static const std::array<TColumnDef, PortColumnCount> defs{{
        {u"Port"_s, u"Port"_s, 75},
        {u"Link"_s, u"Link (Status)"_s, 70},
        {u"Speed"_s, u"Speed"_s, 60},
        {u"Ist untagged"_s, u"Ist untagged"_s, 150},
        {u"Ist tagged"_s, u"Ist tagged"_s, 170},
        {u"Ist Name"_s, u"Ist Name"_s, 140},
        {u"Soll untagged"_s, u"Soll untagged"_s, 150},
        {u"Soll tagged"_s, u"Soll tagged"_s, 190},
        {u"Soll Name"_s, u"Soll Name"_s, 150},
        {u"Änd."_s, u"Änderung (*)"_s, 45},
        {u"Gerät"_s, u"Gerät (LLDP-Name)"_s, 160},
        {u"IP"_s, u"IP-Adresse"_s, 120},
        {u"MAC"_s, u"MAC-Adresse"_s, 160},
        {u"Gruppe"_s, u"Portgruppe"_s, 140},
        {u"Uplink"_s, u"Uplink"_s, 150},
    }};
    return defs.at(Column);
}

int LinkRank(const TPortStatus *Status)
{
    if (!Status)
        return 4;
    if (Status->IsUp())
        return 0;
    if (Status->IsError())
        return 1;
    if (Status->IsDisabled())
        return 3;
    return 2;
}

double SpeedMbit(const TPortStatus &Status)
{
    if (!Status.IsUp())
        return 0;
    const QString text = Status.Speed.trimmed().toUpper();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(QStringView(text).chopped(1), &ok);
    if (!ok)
        return 0;
    if (text.endsWith(u'G'))
        return value * 1000;
    if (text.endsWith(u'M'))
        return value;
    return 0;
}

bool SameSpeed(double A, double B)
{
    return std::abs(A - B) <= std::max(1e-12, 1e-12 * std::max(std::abs(A), std::abs(B)));
}

QString NoUntaggedText()
{
    return u"nur tagged"_s;
}

QString PortMarks(const TSwitchState &State, TPortKey Port)
{
    QStringList marks;
    const int lag = State.LagOf(Port);
    if (lag >= 0) {
        const TLagInfo info = State.Lags.value(lag);
        marks << (info.Deployed ? u"lag%1"_s.arg(lag) : u"lag%1, nicht aktiv"_s.arg(lag));
    }
    if (State.IsDualMode(Port))
        marks << u"Dual-Mode"_s;
    return marks.join(u", "_s);
}

namespace {

template <typename T> int Cmp(const T &A, const T &B) { return A < B ? -1 : (B < A ? 1 : 0); }

// Element-wise, then the shorter list first.
int CompareVlanLists(const TVlanIds &A, const TVlanIds &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (A[i] != B[i])
            return A[i] < B[i] ? -1 : 1;
    }
    return Cmp(A.size(), B.size());
}

// Non-empty texts first, then the given order of the non-empty ones.
template <typename F> int NonEmptyFirst(const QString &A, const QString &B, F Then)
{
    if (A.isEmpty() != B.isEmpty())
        return A.isEmpty() ? 1 : -1;
    return A.isEmpty() ? 0 : Then(A, B);
}

int Sign(int V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); }

} // namespace

TPortTableModel::TPortTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TPortTableModel::Reset(const TPortTableSource &Source, const QList<int> &Order, int SortColumn,
                            bool Descending)
{
    beginResetModel();
    FSource = Source;
    FOrder = Order;
    Sort(FOrder, SortColumn < 0 ? 0 : SortColumn, Descending);
    endResetModel();
}

void TPortTableModel::SetSortIndicator(int Column, bool Descending)
{
    FSortColumn = Column;
    FSortDesc = Descending;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, PortColumnCount - 1);
}

int TPortTableModel::TableRowOf(int RowIndex) const
{
    return int(FOrder.indexOf(RowIndex));
}

const TPortStatus *TPortTableModel::StatusOf(const TPortRow &Row) const
{
    if (!FSource.State)
        return nullptr;
    const auto it = FSource.State->PortStatus.constFind(Row.Port);
    return it == FSource.State->PortStatus.cend() ? nullptr : &*it;
}

const TPortDevices *TPortTableModel::DevicesOf(const TPortRow &Row) const
{
    if (!FSource.Devices)
        return nullptr;
    const auto it = FSource.Devices->constFind(Row.Port);
    return it == FSource.Devices->cend() || it->IsEmpty() ? nullptr : &*it;
}

QString TPortTableModel::GroupName(const TPortRow &Row) const
{
    const TSiteGroup *g = FSource.GroupOf ? FSource.GroupOf(Row.Port) : nullptr;
    return g ? g->Name : QString();
}

QString TPortTableModel::UplinkOf(const TPortRow &Row) const
{
    return FSource.Uplinks ? FSource.Uplinks->value(Row.Port) : QString();
}

QString TPortTableModel::CellText(int RowIndex, int Column) const
{
    const TPortRow &row = FSource.Rows->at(RowIndex);
    switch (Column) {
    case pcPort: {
        const QString marks = FSource.State ? PortMarks(*FSource.State, row.Port) : QString();
        return marks.isEmpty() ? PortToStr(row.Port) : u"%1 (%2)"_s.arg(PortToStr(row.Port), marks);
    }
    case pcLink: {
        const TPortStatus *s = StatusOf(row);
        return s ? s->Link : QString();
    }
    case pcSpeed: {
        const TPortStatus *s = StatusOf(row);
        return s ? s->SpeedText() : QString();
    }
    case pcIstU: {
        if (row.IstU < 1)
            return NoUntaggedText();
        const QString name = FSource.State ? FSource.State->VlanName(row.IstU) : QString();
        return name.isEmpty() ? QString::number(row.IstU) : u"%1 (%2)"_s.arg(row.IstU).arg(name);
    }
    case pcIstT:
        return VlanListToStr(row.IstT);
    case pcIstName: // a name that breaks the name rule shows what it holds
        return VisibleName(row.IstName);
    case pcSollU:
        if (row.SollU < 1)
            return NoUntaggedText();
        return FSource.VlanLabel ? FSource.VlanLabel(row.SollU) : QString::number(row.SollU);
    case pcSollT:
        return VlanListToStr(row.SollT);
    case pcSollName:
        return VisibleName(row.SollName);
    case pcChanged:
        return row.Changed() ? u"*"_s : QString();
    case pcDevice:
    case pcIp:
    case pcMac: {
        const TPortDevices *d = DevicesOf(row);
        if (!d)
            return {};
        return Column == pcDevice ? d->NameText() : (Column == pcIp ? d->IpText() : d->MacText());
    }
    case pcGroup: {
        const TSiteGroup *g = FSource.GroupOf ? FSource.GroupOf(row.Port) : nullptr;
        if (!g)
            return {};
        return g->Configured() ? g->Name : g->Name + u" (ohne VLANs)"_s;
    }
    case pcUplink:
        return UplinkOf(row);
    default:
        return {};
    }
}

bool TPortTableModel::Matches(int RowIndex, const QString &Filter) const
{
    if (!FSource.Rows || RowIndex < 0 || RowIndex >= FSource.Rows->size())
        return false;
    const TPortRow &row = FSource.Rows->at(RowIndex);
    QStringList texts;
    for (int column : {int(pcPort), int(pcLink), int(pcIstU), int(pcIstT), int(pcIstName), int(pcSollU), int(pcSollT),
                       int(pcSollName)})
        texts << CellText(RowIndex, column);
    if (FSource.VlanLabel) { // the names of the tagged VLANs, which the table shows by number
        for (const TVlanIds &tagged : {row.IstT, row.SollT}) {
            for (int vid : tagged)
                texts << FSource.VlanLabel(vid);
        }
    }
    for (const QString &word : SplitWords(Filter)) {
        bool ok = false;
        const int vid = word.toInt(&ok);
        if (ok && (row.IstU == vid || row.SollU == vid || row.IstT.contains(vid) || row.SollT.contains(vid)))
            continue;
        if (std::none_of(texts.cbegin(), texts.cend(),
                         [&word](const QString &Text) { return Text.contains(word, Qt::CaseInsensitive); }))
            return false;
    }
    return true;
}

QVariant TPortTableModel::SortKey(int RowIndex, int Column) const
{
    const TPortRow &row = FSource.Rows->at(RowIndex);
    switch (Column) {
    case pcPort:
        return QVariant::fromValue<qint64>(row.Port);
    case pcLink:
        return LinkRank(StatusOf(row));
    case pcSpeed: {
        const TPortStatus *s = StatusOf(row);
        return s ? SpeedMbit(*s) : 0.0;
    }
    case pcIstU:
        return row.IstU;
    case pcIstT:
        return QVariant::fromValue(row.IstT);
    case pcSollU:
        return row.SollU;
    case pcSollT:
        return QVariant::fromValue(row.SollT);
    case pcIstName:
        return row.IstName;
    case pcSollName:
        return row.SollName;
    case pcChanged:
        return row.Changed();
    case pcIp: {
        const QString ip = CellText(RowIndex, pcIp);
        return ip.isEmpty() ? QVariant() : QVariant::fromValue<qint64>(IpToNumber(ip));
    }
    case pcGroup:
        return GroupName(row);
    default:
        return CellText(RowIndex, Column);
    }
}

int TPortTableModel::CompareByColumn(int A, int B, int Column) const
{
    const TPortRow &a = FSource.Rows->at(A);
    const TPortRow &b = FSource.Rows->at(B);
    switch (Column) {
    case pcPort:
        return 0;
    case pcLink:
        return Cmp(LinkRank(StatusOf(a)), LinkRank(StatusOf(b)));
    case pcSpeed: {
        const double sa = SortKey(A, pcSpeed).toDouble();
        const double sb = SortKey(B, pcSpeed).toDouble();
        return SameSpeed(sa, sb) ? 0 : (sa > sb ? -1 : 1); // fastest first
    }
    case pcIstU:
        return Cmp(a.IstU, b.IstU);
    case pcIstT:
        return CompareVlanLists(a.IstT, b.IstT);
    case pcIstName:
        return Sign(a.IstName.compare(b.IstName, Qt::CaseInsensitive));
    case pcSollU:
        return Cmp(a.SollU, b.SollU);
    case pcSollT:
        return CompareVlanLists(a.SollT, b.SollT);
    case pcSollName:
        return Sign(a.SollName.compare(b.SollName, Qt::CaseInsensitive));
    case pcChanged:
        return Cmp(!a.Changed(), !b.Changed());
    case pcDevice:
    case pcMac:
        return NonEmptyFirst(CellText(A, Column), CellText(B, Column),
                             [](const QString &x, const QString &y) { return Sign(NaturalCompare(x, y)); });
    case pcIp:
        return NonEmptyFirst(CellText(A, pcIp), CellText(B, pcIp), [](const QString &x, const QString &y) {
            return Cmp(IpToNumber(x), IpToNumber(y));
        });
    case pcGroup:
        return NonEmptyFirst(GroupName(a), GroupName(b),
                             [](const QString &x, const QString &y) { return Sign(NaturalCompare(x, y)); });
    case pcUplink:
        return NonEmptyFirst(UplinkOf(a), UplinkOf(b),
                             [](const QString &x, const QString &y) { return Sign(NaturalCompare(x, y)); });
    default:
        return 0;
    }
}

void TPortTableModel::Sort(QList<int> &Order, int Column, bool Descending) const
{
    const QList<TPortRow> &rows = *FSource.Rows;
    std::sort(Order.begin(), Order.end(), [&](int A, int B) {
        int c = CompareByColumn(A, B, Column);
        if (c == 0)
            c = Cmp(rows[A].Port, rows[B].Port);
        return Descending ? c > 0 : c < 0;
    });
}

int TPortTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FOrder.size());
}

int TPortTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : PortColumnCount;
}

QVariant TPortTableModel::Tint(const TPortRow &Row, int Column) const
{
    if (Column == pcLink) {
        const TPortStatus *s = StatusOf(Row);
        if (s && s->IsUp())
            return QBrush(TintColor(TTint::Green, true));
        if (s && s->IsError())
            return QBrush(TintColor(TTint::Red, true));
        return {};
    }
    if (!Row.Changed())
        return {};
    const bool strong = (Column == pcSollU && Row.SollU != Row.IstU) || (Column == pcSollT && Row.SollT != Row.IstT)
        || (Column == pcSollName && Row.SollName != Row.IstName) || Column == pcChanged;
    return QBrush(TintColor(TTint::Amber, strong));
}

QVariant TPortTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int rowIndex = FOrder[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        return CellText(rowIndex, Index.column());
    case Qt::BackgroundRole:
        return Tint(FSource.Rows->at(rowIndex), Index.column());
    case Qt::ToolTipRole: {
        const TPortRow &row = FSource.Rows->at(rowIndex);
        const QString uplink = UplinkOf(row);
        if (uplink.isEmpty())
            return {};
        // Every piece of evidence, one a line: why the checks treat the port as an uplink.
        const QStringList evidence = FSource.UplinkEvidence ? FSource.UplinkEvidence->value(row.Port) : QStringList();
        return QVariant(u"Uplink – "_s + (evidence.isEmpty() ? uplink : evidence.join(u"\n"_s)));
    }
    case SortKeyRole:
        return SortKey(rowIndex, Index.column());
    case PortKeyRole:
        return QVariant::fromValue<qint64>(FSource.Rows->at(rowIndex).Port);
    case RowIndexRole:
        return rowIndex;
    default:
        return {};
    }
}

QVariant TPortTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= PortColumnCount)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Role == Qt::DisplayRole) {
        QString caption = PortColumnDef(Section).Header;
        if (Section == FSortColumn)
            caption += FSortDesc ? u" ▼"_s : u" ▲"_s;
        return caption;
    }
    return {};
}

} // namespace Kelmar
