// The key file row of the stack and site dialogs.
#include "ui/widgets/keyfilefield.h"

#include "ssh/sshkeys.h"
#include "ui/userinteraction.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Builds a row with an edit for the key file's path and a button to pick the file, and returns the
// parts together. A click reads the edit, opens the chooser in the folder of that path and writes
// the choice back, so the edit alone holds the path.
TKeyFileField MakeKeyFileField(IUserInteraction &User, const QString &Path)
{
    TKeyFileField field;
    // Created without a parent, so the caller has to place it; the edit and the button become its
    // children through the layout.
    field.Row = new QWidget;
    auto *row = new QHBoxLayout(field.Row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    field.Edit = new QLineEdit(Path);
    field.Edit->setPlaceholderText(u"leer = Anmeldung mit Passwort"_s);
    field.Choose = new QPushButton(u"..."_s);
    field.Choose->setFixedWidth(34);
    field.Choose->setAutoDefault(false);
    row->addWidget(field.Edit, 1);
    row->addWidget(field.Choose);
    QLineEdit *edit = field.Edit;
    // The edit's pointer is copied because field is a local variable, while User is held by
    // reference and must outlive the row. With the row as context, the connection ends when the
    // row is destroyed.
    QObject::connect(field.Choose, &QPushButton::clicked, field.Row, [&User, edit] {
        const QString current = ExpandKeyPath(edit->text().trimmed());
        // "/keys/site.ppk" gives "/keys"; an empty edit gives an empty folder and leaves the start
        // folder to OpenFile.
        const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
        const QString chosen = User.OpenFile(u"SSH-Schlüsseldatei auswählen"_s,
                                             u"PuTTY-Schlüssel (*.ppk);;Alle Dateien (*)"_s, folder);
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return field;
}

} // namespace Kelmar
