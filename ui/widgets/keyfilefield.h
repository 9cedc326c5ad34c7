// The row of a dialog where an SSH key file is entered: the path and "..." to choose it.
#pragma once

#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace Kelmar {

class IUserInteraction;

struct TKeyFileField {
    QWidget *Row = nullptr;
    QLineEdit *Edit = nullptr;
    QPushButton *Choose = nullptr;
};

// The row, not yet placed; "..." asks User for a file and puts it into the edit.
TKeyFileField MakeKeyFileField(IUserInteraction &User, const QString &Path);

} // namespace Kelmar
