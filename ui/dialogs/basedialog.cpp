// The dialog frame: window, body rows, button bar and the OK path through Validate.
#include "ui/dialogs/basedialog.h"

#include "ui/userinteraction.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

using namespace Qt::StringLiterals;

namespace Kelmar {

TBaseDialog::TBaseDialog(IUserInteraction &User, const QString &ATitle, int W, int H, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FUser(User)
{
    setWindowTitle(ATitle);
    setModal(true);
    resize(W, H);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FBody = new QWidget(this);
    FBody->setObjectName(u"Body"_s);
    FRows = new QVBoxLayout(FBody);
    FRows->setContentsMargins(12, 10, 12, 0);
    FRows->setSpacing(0);
    // Keeps the rows at the top while nothing fills the rest of the body.
    FRows->addStretch(0);
    outer->addWidget(FBody, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"ButtonBar"_s);
    bar->setFixedHeight(46);
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 9, 12, 9);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    FOk = new QPushButton(u"OK"_s, bar);
    FOk->setObjectName(u"btnOk"_s);
    FOk->setFixedWidth(100);
    FCancel = new QPushButton(u"Abbrechen"_s, bar);
    FCancel->setObjectName(u"btnCancel"_s);
    FCancel->setFixedWidth(100);
    // Enter always means "OK", whichever button last had the focus.
    FCancel->setAutoDefault(false);
    FOk->setAutoDefault(false);
    FOk->setDefault(true);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    outer->addWidget(bar);

    connect(FOk, &QPushButton::clicked, this, &TBaseDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &TBaseDialog::reject);
}

bool TBaseDialog::Execute()
{
    return FUser.ExecDialog(*this);
}

QWidget *TBaseDialog::AddRow(QWidget *Control, int Height, int TopMargin)
{
    Control->setParent(FBody);
    NameByLabel(Control);
    Control->setFixedHeight(Height);
    const int at = FRows->count() - 1; // before the closing stretch
    FRows->insertSpacing(at, TopMargin);
    FRows->insertWidget(at + 1, Control);
    FNextY += Height + TopMargin + 1;
    return Control;
}

QLabel *TBaseDialog::AddLabel(const QString &Text)
{
    auto *label = new QLabel(Text);
    AddRow(label, 20, 8);
    FPendingLabel = label;
    return label;
}

QLineEdit *TBaseDialog::AddEdit(const QString &Text, int MaxLength)
{
    auto *edit = new QLineEdit;
    if (MaxLength > 0)
        edit->setMaxLength(MaxLength);
    edit->setText(Text);
    AddRow(edit, 26, 2);
    return edit;
}

QPlainTextEdit *TBaseDialog::AddMemo(const QString &Text)
{
    auto *memo = new QPlainTextEdit;
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setPlainText(Text);
    AddFill(memo, 2, 4);
    return memo;
}

QWidget *TBaseDialog::AddFill(QWidget *Control, int TopMargin, int BottomMargin)
{
    Control->setParent(FBody);
    NameByLabel(Control);
    const int at = FRows->count() - 1;
    FRows->insertSpacing(at, TopMargin);
    FRows->insertWidget(at + 1, Control, 1);
    FRows->insertSpacing(at + 2, BottomMargin);
    return Control;
}

void TBaseDialog::NameByLabel(QWidget *Control)
{
    QLabel *label = std::exchange(FPendingLabel, nullptr);
    if (!label || qobject_cast<QLabel *>(Control))
        return;
    label->setBuddy(Control);
    if (Control->accessibleName().isEmpty()) {
        QString name = label->text();
        name.remove(u'&');
        while (name.endsWith(u':') || name.endsWith(u' '))
            name.chop(1);
        Control->setAccessibleName(name);
    }
}

void TBaseDialog::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (std::exchange(FFocusPlaced, true))
        return;
    QList<QWidget *> fields;
    for (QWidget *w = FBody->nextInFocusChain(); w && w != FBody; w = w->nextInFocusChain()) {
        if (fields.contains(w))
            break;
        if (FBody->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            fields << w;
    }
    QWidget *previous = nullptr;
    for (QWidget *w : fields) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    if (previous)
        setTabOrder(previous, FOk);
    setTabOrder(FOk, FCancel);
    for (QWidget *w : fields) {
        if (w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void TBaseDialog::accept()
{
    if (Validate())
        QDialog::accept();
}

bool TBaseDialog::Validate()
{
    return true;
}

bool TBaseDialog::Refuse(const QString &Text)
{
    FUser.ShowMessage(Text);
    return false;
}

} // namespace Kelmar
