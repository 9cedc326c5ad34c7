// The filterable check list.
#include "ui/widgets/checklist.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Shows check boxes with a filter above and a count of the ticked ones below. Each item in the
// list is paired with the entry of FStates at the same row. A click, SetChecked and the two
// buttons change the item first; the list's itemChanged signal then leads to ItemChanged, which
// updates FStates, the count and the owner through OnToggle. SetCaptions refills both sides with
// that path switched off. Filtering only hides items, so rows and check states stay as they are.
TCheckList::TCheckList(QWidget *AOwner) : QWidget(AOwner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    top->setFixedHeight(28);
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    FFilter = new QLineEdit(top);
    FFilter->setObjectName(u"edFilter"_s);
    FFilter->setPlaceholderText(u"Filter"_s);
    FFilter->setClearButtonEnabled(true);
    FAll = new QPushButton(u"Alle"_s, top);
    FAll->setObjectName(u"btnAll"_s);
    FNone = new QPushButton(u"Keine"_s, top);
    FNone->setObjectName(u"btnNone"_s);
    for (QPushButton *button : {FAll, FNone}) {
        button->setFixedWidth(60);
        // Enter in the dialog stays with its "OK" button.
        button->setAutoDefault(false);
    }
    bar->addWidget(FFilter, 1);
    bar->addWidget(FAll);
    bar->addWidget(FNone);
    layout->addWidget(top);

    FList = new QListWidget(this);
    FList->setObjectName(u"lstItems"_s);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addSpacing(4);
    layout->addWidget(FList, 1);

    FCount = new QLabel(this);
    FCount->setObjectName(u"lblCount"_s);
    FCount->setFixedHeight(20);
    layout->addWidget(FCount);
    UpdateCount();

    connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(FAll, &QPushButton::clicked, this, [this] { CheckShown(true); });
    connect(FNone, &QPushButton::clicked, this, [this] { CheckShown(false); });
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) { ItemChanged(Item); });
}

void TCheckList::SetCaptions(const QStringList &Captions, const QList<bool> &Checked)
{
    // While this is set ItemChanged returns at once, so refilling neither touches FStates nor
    // reaches OnToggle.
    FFilling = true;
    FList->clear();
    FStates.clear();
    for (int i = 0; i < Captions.size(); ++i) {
        // Checked may be shorter than Captions: with three captions and only {true}, item 0 starts
        // ticked and items 1 and 2 do not.
        const bool checked = i < Checked.size() && Checked.at(i);
        auto *item = new QListWidgetItem(Captions.at(i));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        FList->addItem(item);
        FStates << checked;
    }
    FFilling = false;
    // New items start out visible, so filter text still in the edit has to be applied to them
    // again.
    ApplyFilter();
    UpdateCount();
}

int TCheckList::Count() const
{
    return FList->count();
}

// Answers from FStates, not from the item itself; an index out of range counts as not checked.
bool TCheckList::Checked(int I) const
{
    return I >= 0 && I < FStates.size() && FStates.at(I);
}

void TCheckList::SetChecked(int I, bool Value)
{
    if (I < 0 || I >= Count())
        return;
    // itemChanged does the rest when the state really changes.
    FList->item(I)->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

void TCheckList::SetItemEnabled(int I, bool Value)
{
    if (I < 0 || I >= Count())
        return;
    QListWidgetItem *item = FList->item(I);
    // Only the enabled bit changes, so a ticked item stays ticked and counted. The itemChanged
    // signals this causes end in ItemChanged, because the check state is still the one in FStates.
    item->setFlags(Value ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    // Qt's list cells do not report a missing ItemIsEnabled to assistive technology; the
    // description says it instead.
    item->setData(Qt::AccessibleDescriptionRole, Value ? QVariant() : QVariant(u"nicht wählbar"_s));
}

bool TCheckList::ItemEnabled(int I) const
{
    return I >= 0 && I < Count() && (FList->item(I)->flags() & Qt::ItemIsEnabled);
}

int TCheckList::CheckedCount() const
{
    return int(FStates.count(true));
}

QString TCheckList::Caption(int I) const
{
    return I >= 0 && I < Count() ? FList->item(I)->text() : QString();
}

bool TCheckList::Shown(int I) const
{
    return I >= 0 && I < Count() && !FList->item(I)->isHidden();
}

void TCheckList::SetFilterPrompt(const QString &Prompt)
{
    FFilter->setPlaceholderText(Prompt);
}

// Goes through SetChecked, so OnToggle runs once for each item that really changes: of three shown
// items with one disabled and one already ticked, "Alle" toggles one.
void TCheckList::CheckShown(bool Value)
{
    for (int i = 0; i < Count(); ++i) {
        if (Shown(i) && ItemEnabled(i))
            SetChecked(i, Value);
    }
    UpdateCount();
}

void TCheckList::ApplyFilter()
{
    // Blanks around the filter text are ignored; a filter of blanks alone shows every item.
    const QString text = FFilter->text().trimmed();
    for (int i = 0; i < Count(); ++i) {
        QListWidgetItem *item = FList->item(i);
        // QString's case-insensitive search folds every letter, umlauts included.
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive));
    }
}

void TCheckList::ItemChanged(QListWidgetItem *Item)
{
    if (FFilling)
        return;
    const int i = FList->row(Item);
    const bool checked = Item->checkState() == Qt::Checked;
    if (i < 0 || i >= FStates.size() || FStates.at(i) == checked)
        return;
    // Stored before the count and OnToggle, so a handler that asks Checked or CheckedCount already
    // gets the new state.
    FStates[i] = checked;
    UpdateCount();
    if (OnToggle)
        OnToggle(i);
}

void TCheckList::UpdateCount()
{
    FCount->setText(u"%1 ausgewählt"_s.arg(CheckedCount()));
}

} // namespace Kelmar
