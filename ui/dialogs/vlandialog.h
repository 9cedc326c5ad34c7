// TVlanDialog and ShowVlanDialog: the id and name of a VLAN. The id can be typed only for a
// new VLAN, where it must not be in use yet; the name goes through CheckVlanName.
#pragma once

#include "ui/dialogs/basedialog.h"

#include <QList>

namespace Kelmar {

class TVlanDialog : public TBaseDialog {
    Q_OBJECT
public:
    TVlanDialog(IUserInteraction &User, const QString &Title, bool IsNew, const QList<int> &Used, int Vid,
                const QString &Name, QWidget *Parent = nullptr);

    QLineEdit *IdEdit() const { return FId; }
    QLineEdit *NameEdit() const { return FName; }
    // The entered id (0 when empty or not a number) and the trimmed name.
    int EnteredId() const;
    QString EnteredName() const;

protected:
    bool Validate() override;

private:
    QLineEdit *FId = nullptr;
    QLineEdit *FName = nullptr;
    QList<int> FUsed;
    bool FIsNew = false;
    QString FInitialName;
};

// True on "OK" after the checks passed; only then Vid and Name take the entered values.
bool ShowVlanDialog(IUserInteraction &User, const QString &Title, bool IsNew, const QList<int> &Used, int &Vid,
                    QString &Name, QWidget *Parent = nullptr);

} // namespace Kelmar
