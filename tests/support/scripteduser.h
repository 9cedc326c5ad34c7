// A scripted user for window tests: records every box, answers questions and file choosers
// from queues, and runs one script per dialog against the real dialog object. An answer or
// script still queued when the user goes fails the running test: the window did not ask what
// the test expected it to ask.
#pragma once

#include "ui/userinteraction.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTest>
#include <functional>

namespace KelmarTest {

using namespace Qt::StringLiterals;

class TScriptedUser : public Kelmar::IUserInteraction {
public:
    QStringList Messages; // every box, "info: ", "error: ", "confirm: ", "ask: " + text
    QList<bool> ConfirmAnswers;
    QList<Kelmar::TAnswer> AskAnswers;
    QStringList Files;

    TScriptedUser() = default;
    TScriptedUser(const TScriptedUser &) = delete;
    TScriptedUser &operator=(const TScriptedUser &) = delete;
    ~TScriptedUser() override
    {
        const QString unused = Unused();
        // A test that failed already left its answers for that reason; only a test function
        // can be failed.
        if (!unused.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(u"The scripted user was never asked for: "_s + unused), __FILE__, __LINE__);
    }
    // What is queued and was not asked for, in words (empty when every answer was used).
    QString Unused() const
    {
        QStringList left;
        if (!ConfirmAnswers.isEmpty())
            left << u"%1 confirmation(s)"_s.arg(ConfirmAnswers.size());
        if (!AskAnswers.isEmpty())
            left << u"%1 yes/no/cancel answer(s)"_s.arg(AskAnswers.size());
        if (!ChoiceAnswers.isEmpty())
            left << u"%1 choice(s)"_s.arg(ChoiceAnswers.size());
        if (!Files.isEmpty())
            left << u"file or folder choice(s) "_s + Files.join(u", "_s);
        if (!DialogScripts.isEmpty())
            left << u"%1 dialog script(s)"_s.arg(DialogScripts.size());
        return left.join(u"; "_s);
    }

    void ShowMessage(const QString &Text) override { Messages << u"info: "_s + Text; }
    void ShowError(const QString &Text) override { Messages << u"error: "_s + Text; }
    bool Confirm(const QString &Text, bool) override
    {
        Messages << u"confirm: "_s + Text;
        return ConfirmAnswers.isEmpty() ? false : ConfirmAnswers.takeFirst();
    }
    Kelmar::TAnswer AskYesNoCancel(const QString &Text) override
    {
        Messages << u"ask: "_s + Text;
        return AskAnswers.isEmpty() ? Kelmar::TAnswer::Cancel : AskAnswers.takeFirst();
    }
    // Answers of AskChoice as button indexes; without one the last (cancelling) button.
    QList<int> ChoiceAnswers;
    int AskChoice(const QString &Text, const QStringList &Buttons) override
    {
        Messages << u"choice: "_s + Text + u" ["_s + Buttons.join(u" | "_s) + u']';
        return ChoiceAnswers.isEmpty() ? int(Buttons.size()) - 1 : ChoiceAnswers.takeFirst();
    }
    QString OpenFile(const QString &, const QString &, const QString &) override { return NextFile(); }
    QString SaveFile(const QString &, const QString &, const QString &) override { return NextFile(); }
    QString ChooseFolder(const QString &, const QString &) override { return NextFile(); }

    // One script per expected dialog, in order: it fills the real dialog's widgets and
    // accepts (through the dialog's own OK path, so its checks run) or cancels. A dialog
    // without a script is cancelled. The answer is whether the dialog ended accepted.
    QList<std::function<void(QDialog &)>> DialogScripts;
    bool ExecDialog(QDialog &Dialog) override
    {
        Messages << u"dialog: "_s + Dialog.windowTitle();
        Dialog.setResult(QDialog::Rejected);
        if (!DialogScripts.isEmpty())
            DialogScripts.takeFirst()(Dialog);
        return Dialog.result() == QDialog::Accepted;
    }

private:
    QString NextFile() { return Files.isEmpty() ? QString() : Files.takeFirst(); }
};

} // namespace KelmarTest
