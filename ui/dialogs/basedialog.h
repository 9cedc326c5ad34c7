// TBaseDialog, the frame every dialog of the program is built on: a modal window with a body
// whose rows stack from top to bottom and a button bar with "OK" and "Abbrechen". "OK"
// (also Enter) runs Validate and closes only when it passes; "Abbrechen" (also Escape)
// closes without a result. Boxes a dialog raises go through the IUserInteraction it is given,
// and the dialog is run through IUserInteraction::ExecDialog, so tests drive it headless.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Kelmar {

class IUserInteraction;

class TBaseDialog : public QDialog {
    Q_OBJECT
public:
    // CreateDialog: title, outer width and height; centred over Parent.
    TBaseDialog(IUserInteraction &User, const QString &ATitle, int W, int H, QWidget *Parent = nullptr);

    // Runs the dialog modally through the user interaction; true when it closed with "OK".
    bool Execute();

    QWidget *Body() const { return FBody; }
    QPushButton *OkButton() const { return FOk; }
    QPushButton *CancelButton() const { return FCancel; }
    // Where the next row added with AddRow goes.
    int NextY() const { return FNextY; }

    // The control as the next row of the body, across its width, with the given height and top margin.
    QWidget *AddRow(QWidget *Control, int Height, int TopMargin);
    QLabel *AddLabel(const QString &Text);
    // MaxLength above 0 limits the number of characters.
    QLineEdit *AddEdit(const QString &Text, int MaxLength);
    // A word-wrapped multi-line edit filling the space left below the rows.
    QPlainTextEdit *AddMemo(const QString &Text);
    // The control fills the space left below the rows (check lists, column areas).
    QWidget *AddFill(QWidget *Control, int TopMargin, int BottomMargin = 0);

    // The OK path: closes with the result OK only when Validate passes.
    void accept() override;

protected:
    // On the first show: the body's fields come before the buttons in the tab order, and the
    // first of them has the focus.
    void showEvent(QShowEvent *Event) override;
    // Called when "OK" is pressed; false keeps the dialog open (after showing its message).
    virtual bool Validate();
    IUserInteraction &User() const { return FUser; }
    // Shows a validation message in a plain box and returns false, for `return Refuse(...)`.
    bool Refuse(const QString &Text);

private:
    IUserInteraction &FUser;
    QWidget *FBody = nullptr;
    QVBoxLayout *FRows = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
    int FNextY = 0;
    // The label added last, waiting for the field it names.
    QLabel *FPendingLabel = nullptr;
    bool FFocusPlaced = false;

    // Links the waiting label to Control: its buddy, and its text as Control's accessible name.
    void NameByLabel(QWidget *Control);
};

} // namespace Kelmar
