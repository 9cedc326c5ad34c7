// Everything the main window asks the user goes through this interface: message boxes,
// Yes/No(/Cancel) questions and file and folder choosers. The program passes the Qt
// implementation below; tests pass a scripted one, so every flow of the window runs headless.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace Kelmar {

enum class TAnswer { Yes, No, Cancel };

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;

    // Information box with only OK.
    virtual void ShowMessage(const QString &Text) = 0;
    // Error box with only OK (the message of a refused or failed command).
    virtual void ShowError(const QString &Text) = 0;
    // Yes/No with No as the default button; Warning picks the warning icon.
    virtual bool Confirm(const QString &Text, bool Warning) = 0;
    // Yes/No/Cancel with Cancel as the default button; closing the box answers Cancel.
    virtual TAnswer AskYesNoCancel(const QString &Text) = 0;
    // A question with the given buttons, the last one the cancelling default; returns the index
    // of the button chosen (closing the box chooses the last). Without an implementation of its
    // own the question goes to AskYesNoCancel: Yes chooses the first button, No the second.
    virtual int AskChoice(const QString &Text, const QStringList &Buttons)
    {
        const int last = int(Buttons.size()) - 1;
        switch (AskYesNoCancel(Text + QStringLiteral("\r\n\r\n") + Buttons.join(QStringLiteral(" / ")))) {
        case TAnswer::Yes:
            return last > 0 ? 0 : last;
        case TAnswer::No:
            return last > 1 ? 1 : last;
        case TAnswer::Cancel:
            break;
        }
        return last;
    }
    // Filter in Qt's form ("Konfiguration (*.cfg *.txt);;Alle Dateien (*)"); empty when cancelled.
    virtual QString OpenFile(const QString &Title, const QString &Filter, const QString &Folder) = 0;
    virtual QString SaveFile(const QString &Title, const QString &Filter, const QString &FileName) = 0;
    virtual QString ChooseFolder(const QString &Title, const QString &Folder) = 0;
    // Runs a fully built modal dialog; true when the user accepted it. Every dialog of the
    // window goes through here, so tests fill the real dialog's widgets instead of blocking.
    virtual bool ExecDialog(QDialog &Dialog) = 0;
};

// Modal Qt message boxes and file dialogs over the given parent window. A file dialog
// without a folder of its own opens in the folder last used for its kind of file (see
// TRecentFolders), remembered in the settings file.
class TQtUserInteraction : public IUserInteraction {
public:
    explicit TQtUserInteraction(QWidget *Parent = nullptr);
    void SetParent(QWidget *Parent) { FParent = Parent; }
    // The settings file holding the remembered folders; SettingsFileName() unless set.
    void SetFoldersFile(const QString &FileName) { FFoldersFile = FileName; }

    void ShowMessage(const QString &Text) override;
    void ShowError(const QString &Text) override;
    bool Confirm(const QString &Text, bool Warning) override;
    TAnswer AskYesNoCancel(const QString &Text) override;
    int AskChoice(const QString &Text, const QStringList &Buttons) override;
    QString OpenFile(const QString &Title, const QString &Filter, const QString &Folder) override;
    QString SaveFile(const QString &Title, const QString &Filter, const QString &FileName) override;
    QString ChooseFolder(const QString &Title, const QString &Folder) override;
    bool ExecDialog(QDialog &Dialog) override;

private:
    QWidget *FParent;
    QString FFoldersFile;
};

} // namespace Kelmar
