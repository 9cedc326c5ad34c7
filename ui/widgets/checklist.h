// TCheckList, a filterable list of check boxes placed inside a dialog: a filter edit with the
// buttons "Alle" and "Keine" on top, the list, and a label counting the checked items. The
// filter hides items whose caption does not contain its text (letter case ignored, umlauts
// included); "Alle"/"Keine" act on shown and enabled items only. Every change of an item's
// check state after SetCaptions updates the count and calls OnToggle.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Kelmar {

class TCheckList : public QWidget {
    Q_OBJECT
public:
    explicit TCheckList(QWidget *AOwner = nullptr);

    // Replaces all items; item i is checked when Checked has an element i that is true.
    // OnToggle is not called.
    void SetCaptions(const QStringList &Captions, const QList<bool> &Checked);
    int Count() const;
    bool Checked(int I) const;
    void SetChecked(int I, bool Value);
    // A disabled item is dimmed and the user cannot change its check box.
    void SetItemEnabled(int I, bool Value);
    bool ItemEnabled(int I) const;
    // Checked items, hidden and disabled ones included.
    int CheckedCount() const;
    QString Caption(int I) const;
    // Whether the filter lets the item show.
    bool Shown(int I) const;
    void SetFilterPrompt(const QString &Prompt);

    // "Alle" (true) or "Keine" (false) on the shown and enabled items.
    void CheckShown(bool Value);

    QLineEdit *FilterEdit() const { return FFilter; }
    QPushButton *AllButton() const { return FAll; }
    QPushButton *NoneButton() const { return FNone; }
    QListWidget *List() const { return FList; }
    QLabel *CountLabel() const { return FCount; }

    // Called with the item's index when its check state changed.
    std::function<void(int)> OnToggle;

private:
    void ApplyFilter();
    void ItemChanged(QListWidgetItem *Item);
    void UpdateCount();

    QLineEdit *FFilter = nullptr;
    QPushButton *FAll = nullptr;
    QPushButton *FNone = nullptr;
    QListWidget *FList = nullptr;
    QLabel *FCount = nullptr;
    // The check states as last seen, so a change of other item data is not taken for a toggle.
    QList<bool> FStates;
    bool FFilling = false;
};

} // namespace Kelmar
