// The port group dialog: VLANs of the group on the left, its members on any stack on the right.
#include "ui/dialogs/groupdialog.h"

#include "core/errors.h"
#include "core/namerules.h"
#include "sites/sitemodel.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/hintlabel.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString NoUntaggedEntry = u"(nicht festgelegt – Ports bleiben unverändert)"_s;

// A row of a column: fixed height below a top margin.
void AddColumnRow(QVBoxLayout *Column, QWidget *Control, int Height, int TopMargin)
{
    Column->addSpacing(TopMargin);
    Control->setFixedHeight(Height);
    Column->addWidget(Control);
}

QVBoxLayout *NewColumn(QWidget *Owner)
{
    auto *column = new QVBoxLayout(Owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

TGroupDialog::TGroupDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                           const QStringList &StackNames, int PreselectedStack, const QStringList &UsedNames,
                           const TDescribePort &Describe, const TGroupEdit &Edit, QWidget *Parent)
    : TBaseDialog(User, Title, 1120, 740, Parent), FStackNames(StackNames), FUsed(UsedNames), FDescribe(Describe)
{
    auto *columns = new QWidget;
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget *left = BuildLeftColumn(Vlans, Edit);
    left->setFixedWidth(400);
    row->addWidget(left);
    row->addSpacing(16);
    row->addWidget(BuildRightColumn(PreselectedStack), 1);
    AddFill(columns, 0);

    FTagged->SetItems(Vlans, Edit.Tagged);
    UntaggedChanged();
    connect(FUntagged, &QComboBox::currentIndexChanged, this, [this] { UntaggedChanged(); });

    FItems = Edit.Members;
    FillMembers({});
}

QWidget *TGroupDialog::BuildLeftColumn(const QList<TVlanItem> &Vlans, const TGroupEdit &Edit)
{
    auto *left = new QWidget;
    QVBoxLayout *column = NewColumn(left);
    AddColumnRow(column, new QLabel(u"Name der Gruppe:"_s), 20, 8);
    FNameEdit = new QLineEdit(Edit.Name);
    FNameEdit->setObjectName(u"edGroupName"_s);
    FNameEdit->setMaxLength(GroupNameMaxLength);
    AddColumnRow(column, FNameEdit, 26, 2);
    AddColumnRow(column, new QLabel(u"Untagged-VLAN (native) der Ports:"_s), 20, 8);
    FUntagged = new QComboBox;
    FUntagged->setObjectName(u"cbUntagged"_s);
    FUntagged->addItem(NoUntaggedEntry);
    for (const TVlanItem &vlan : Vlans) {
        FUntagged->addItem(VlanItemCaption(vlan));
        FIds.append(vlan.Id);
    }
    FUntagged->setCurrentIndex(0);
    if (const qsizetype at = FIds.indexOf(Edit.Untagged); Edit.Untagged > 0 && at >= 0)
        FUntagged->setCurrentIndex(int(at) + 1);
    AddColumnRow(column, FUntagged, 26, 2);
    AddColumnRow(column, new QLabel(u"Tagged-VLANs der Ports:"_s), 20, 8);
    FTagged = new TVlanCheckList;
    FTagged->setObjectName(u"clTagged"_s);
    column->addSpacing(2);
    column->addWidget(FTagged, 1);

    auto *notes = new QWidget;
    QVBoxLayout *notesBox = NewColumn(notes);
    AddColumnRow(notesBox, new QLabel(u"Notiz:"_s), 22, 6);
    FNotes = new QLineEdit(Edit.Notes);
    FNotes->setObjectName(u"edNotes"_s);
    notesBox->addWidget(FNotes);
    notes->setFixedHeight(56);
    column->addWidget(notes);
    return left;
}

QWidget *TGroupDialog::BuildRightColumn(int PreselectedStack)
{
    auto *right = new QWidget;
    QVBoxLayout *column = NewColumn(right);
    auto *caption = new QLabel(u"Ports der Gruppe"_s);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    AddColumnRow(column, caption, 20, 8);
    QLabel *hint = NewHintLabel(u"Die Ports können zu verschiedenen Stacks dieses Standorts gehören. Haken entfernen = Port "
                            u"aus der Gruppe nehmen (seine VLANs auf dem Switch bleiben). Ein Port gehört höchstens "
                            u"einer Gruppe an – ein Port einer anderen Gruppe wird hierher verschoben."_s);
    AddColumnRow(column, hint, 50, 2);

    auto *line = new QWidget;
    auto *lineBox = new QHBoxLayout(line);
    lineBox->setContentsMargins(0, 0, 0, 0);
    lineBox->setSpacing(0);
    FStackCombo = new QComboBox;
    FStackCombo->setObjectName(u"cbStack"_s);
    FStackCombo->setFixedWidth(190);
    FStackCombo->addItems(FStackNames);
    if (PreselectedStack >= 0 && PreselectedStack < FStackNames.size())
        FStackCombo->setCurrentIndex(PreselectedStack);
    else if (!FStackNames.isEmpty())
        FStackCombo->setCurrentIndex(0);
    lineBox->addWidget(FStackCombo);
    lineBox->addSpacing(6);
    FSpec = new QLineEdit;
    FSpec->setObjectName(u"edSpec"_s);
    FSpec->setPlaceholderText(u"Ports, z.B. 1/1/1-24, 2/1/5"_s);
    lineBox->addWidget(FSpec, 1);
    lineBox->addSpacing(6);
    FAdd = new QPushButton(u"Hinzufügen"_s);
    FAdd->setObjectName(u"btnAdd"_s);
    FAdd->setFixedWidth(110);
    FAdd->setAutoDefault(false);
    lineBox->addWidget(FAdd);
    AddColumnRow(column, line, 28, 8);
    connect(FAdd, &QPushButton::clicked, this, [this] { AddClicked(); });

    FMembers = new TCheckList;
    FMembers->setObjectName(u"clMembers"_s);
    FMembers->SetFilterPrompt(u"Filter: Stack, Port, Name oder VLAN"_s);
    column->addSpacing(6);
    column->addWidget(FMembers, 1);
    return right;
}

void TGroupDialog::UntaggedChanged()
{
    const int index = FUntagged->currentIndex();
    const int vid = index >= 1 ? FIds.value(index - 1) : 0;
    FTagged->SetDisabled(vid);
    FTagged->setEnabled(vid > 0);
}

QList<bool> TGroupDialog::CheckStates() const
{
    QList<bool> states;
    for (int i = 0; i < FMembers->Count(); ++i)
        states.append(FMembers->Checked(i));
    return states;
}

void TGroupDialog::FillMembers(const QList<bool> &States)
{
    QList<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const TGroupMemberItem &x = FItems[a], &y = FItems[b];
        return x.Stack != y.Stack ? x.Stack < y.Stack : x.Port < y.Port;
    });
    QList<TGroupMemberItem> items;
    QStringList captions;
    QList<bool> checked;
    for (int old : order) {
        const TGroupMemberItem &item = FItems[old];
        items.append(item);
        checked.append(old < States.size() ? States[old] : true);
        QString caption = FStackNames.value(item.Stack) + u"   "_s + PortToStr(item.Port);
        if (FDescribe) {
            const QString text = FDescribe(item.Stack, item.Port);
            if (!text.isEmpty())
                caption += u"   "_s + text;
        }
        captions.append(caption);
    }
    FItems = items;
    FMembers->SetCaptions(captions, checked);
}

bool TGroupDialog::AddMembers()
{
    TPortKeys ports;
    try {
        ports = ParsePortList(FSpec->text());
    } catch (const EKelmarError &e) {
        return Refuse(e.Message());
    }
    const int stack = FStackCombo->currentIndex();
    if (stack < 0)
        return false;
    QList<bool> states = CheckStates();
    for (TPortKey port : ports) {
        const qsizetype at = FItems.indexOf(TGroupMemberItem{stack, port});
        if (at >= 0) {
            states[at] = true;
        } else {
            FItems.append(TGroupMemberItem{stack, port});
            states.append(true);
        }
    }
    FillMembers(states);
    FSpec->clear();
    return true;
}

void TGroupDialog::AddClicked()
{
    if (FSpec->text().trimmed().isEmpty())
        Refuse(u"Bitte Ports angeben, z.B. 1/1/1-24, 2/1/5."_s);
    else
        AddMembers();
}

bool TGroupDialog::Validate()
{
    const QString name = FNameEdit->text().trimmed();
    if (name.isEmpty())
        return Refuse(u"Bitte einen Namen für die Gruppe eingeben."_s);
    if (const QString problem = GroupNameProblem(name); !problem.isEmpty())
        return Refuse(problem);
    for (const QString &used : std::as_const(FUsed)) {
        if (SameTextAscii(used.trimmed(), name))
            return Refuse(u"Eine Gruppe \"%1\" gibt es an diesem Standort bereits."_s.arg(name));
    }
    if (!FSpec->text().trimmed().isEmpty())
        return AddMembers();
    return true;
}

TGroupEdit TGroupDialog::Result() const
{
    TGroupEdit edit;
    edit.Name = FNameEdit->text().trimmed();
    edit.Notes = FNotes->text().trimmed();
    const int index = FUntagged->currentIndex();
    edit.Untagged = index >= 1 ? FIds.value(index - 1) : 0;
    if (edit.Untagged >= 1)
        edit.Tagged = FTagged->Selected();
    for (int i = 0; i < FItems.size(); ++i) {
        if (FMembers->Checked(i))
            edit.Members.append(FItems[i]);
    }
    return edit;
}

bool ShowGroupDialog(IUserInteraction &User, const QString &Title, const QList<TVlanItem> &Vlans,
                     const QStringList &StackNames, int PreselectedStack, const QStringList &UsedNames,
                     const TDescribePort &Describe, TGroupEdit &Edit, QWidget *Parent)
{
    TGroupDialog dialog(User, Title, Vlans, StackNames, PreselectedStack, UsedNames, Describe, Edit, Parent);
    if (!dialog.Execute())
        return false;
    Edit = dialog.Result();
    return true;
}

} // namespace Kelmar
