// Row activation of the tables.
#include "ui/widgets/rowactivation.h"

#include <QAbstractItemView>
#include <QShortcut>

namespace Kelmar {

void OnRowActivated(QAbstractItemView *View, QObject *Context, const std::function<void(const QModelIndex &)> &Action)
{
    // The view's own "activated" covers a double click and Enter, each once.
    QObject::connect(View, &QAbstractItemView::activated, Context, Action);
    auto *edit = new QShortcut(QKeySequence(Qt::Key_F2), View);
    edit->setContext(Qt::WidgetShortcut);
    QObject::connect(edit, &QShortcut::activated, Context, [View, Action] {
        if (View->currentIndex().isValid())
            Action(View->currentIndex());
    });
}

} // namespace Kelmar
