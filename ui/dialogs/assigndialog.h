// TAssignDialog and ShowAssignDialog: ports of the selected stack typed in list notation are
// put into an existing port group, into a new group given by name, or out of their groups.
#pragma once

#include "ui/dialogs/basedialog.h"

#include <QStringList>

class QListWidget;

namespace Kelmar {

class TAssignDialog : public TBaseDialog {
    Q_OBJECT
public:
    // Captions: one per group; Preselected: index into them, -1 for "no group".
    TAssignDialog(IUserInteraction &User, const QStringList &Captions, int Preselected, const QString &PortList,
                  QWidget *Parent = nullptr);

    QLineEdit *SpecEdit() const { return FSpec; }
    QLineEdit *NewEdit() const { return FNew; }
    QListWidget *GroupList() const { return FList; }

    QString PortList() const;
    QString NewName() const;
    // -1 for a new name or "no group", else the index of the chosen group caption.
    int ChosenIndex() const;

protected:
    bool Validate() override;

private:
    QLineEdit *FSpec = nullptr;
    QLineEdit *FNew = nullptr;
    QListWidget *FList = nullptr;
};

// True on "OK"; only then are PortList, Chosen and NewName written.
bool ShowAssignDialog(IUserInteraction &User, const QStringList &Captions, int Preselected, QString &PortList,
                      int &Chosen, QString &NewName, QWidget *Parent = nullptr);

} // namespace Kelmar
