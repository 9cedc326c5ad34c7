// Qt message boxes and file dialogs behind IUserInteraction.
#include "ui/userinteraction.h"

#include "settings/appsettings.h"
#include "settings/recentfolders.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {
// Puts messages and questions to the user as modal Qt boxes and file choosers and turns the
// answers into plain values: a bool, a TAnswer, an index or a path. The boxes share one parent
// window and one caption, and closing a question counts as its cautious answer. The choosers for
// opening and saving a file also share a path: the filter gives a kind of file, the recent folders
// give the start path for that kind, and the chosen path is handed back to them.
QString Caption()
{
    // Qt itself falls back to the application name when no display name is set, so the literal is
    // used only when both are empty.
    return QApplication::applicationDisplayName().isEmpty() ? u"TALMERO"_s : QApplication::applicationDisplayName();
}
} // namespace

// Only the name of the settings file is kept. Each file dialog builds its own TRecentFolders from
// it, so a name given to SetFoldersFile holds from the next dialog on.
TQtUserInteraction::TQtUserInteraction(QWidget *Parent) : FParent(Parent), FFoldersFile(SettingsFileName()) {}

void TQtUserInteraction::ShowMessage(const QString &Text)
{
    QMessageBox::information(FParent, Caption(), Text, QMessageBox::Ok);
}

void TQtUserInteraction::ShowError(const QString &Text)
{
    QMessageBox::critical(FParent, Caption(), Text, QMessageBox::Ok);
}

bool TQtUserInteraction::Confirm(const QString &Text, bool Warning)
{
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    // No is the default button, so a hasty Enter refuses. Escape gives No as well, since it is the
    // only button with a refusing role.
    const auto answer = Warning ? QMessageBox::warning(FParent, Caption(), Text, buttons, QMessageBox::No)
                                : QMessageBox::question(FParent, Caption(), Text, buttons, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

TAnswer TQtUserInteraction::AskYesNoCancel(const QString &Text)
{
    const auto answer = QMessageBox::question(FParent, Caption(), Text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return TAnswer::Yes;
    if (answer == QMessageBox::No)
        return TAnswer::No;
    // Reached by the Cancel button, by Escape and by closing the box.
    return TAnswer::Cancel;
}

int TQtUserInteraction::AskChoice(const QString &Text, const QStringList &Buttons)
{
    QMessageBox box(QMessageBox::Question, Caption(), Text, QMessageBox::NoButton, FParent);
    QList<QAbstractButton *> buttons;
    // Of three buttons, 0 and 1 get the accepting role and 2 the rejecting one; a single button is
    // the rejecting one.
    for (qsizetype i = 0; i < Buttons.size(); ++i)
        buttons << box.addButton(Buttons[i], i + 1 == Buttons.size() ? QMessageBox::RejectRole
                                                                     : QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton *>(buttons.last()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    // The list keeps the order of Buttons, whatever order the platform lays them out in, so the
    // position in it is the index to return. A button not in the list gives -1 and counts as the
    // last; with empty Buttons the result is -1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? int(Buttons.size()) - 1 : int(chosen);
}

QString TQtUserInteraction::OpenFile(const QString &Title, const QString &Filter, const QString &Folder)
{
    const QString kind = FileKindOfFilter(Filter);
    TRecentFolders recent(FFoldersFile);
    const QString chosen = QFileDialog::getOpenFileName(FParent, Title, recent.StartPath(kind, Folder), Filter);
    // Runs after a cancel too, then with an empty path.
    recent.Remember(kind, chosen);
    return chosen;
}

QString TQtUserInteraction::SaveFile(const QString &Title, const QString &Filter, const QString &FileName)
{
    const QString kind = FileKindOfFilter(Filter);
    TRecentFolders recent(FFoldersFile);
    // The suggested file name goes into StartPath where OpenFile passes a folder.
    const QString chosen = QFileDialog::getSaveFileName(FParent, Title, recent.StartPath(kind, FileName), Filter);
    recent.Remember(kind, chosen);
    return chosen;
}

QString TQtUserInteraction::ChooseFolder(const QString &Title, const QString &Folder)
{
    // There is no filter and so no kind of file: the given folder is used as it is, and nothing is
    // remembered.
    return QFileDialog::getExistingDirectory(FParent, Title, Folder);
}

bool TQtUserInteraction::ExecDialog(QDialog &Dialog)
{
    return Dialog.exec() == QDialog::Accepted;
}

} // namespace Kelmar
