// A table row acted on from the mouse and the keyboard alike: a double click, Enter or F2
// on the current row.
#pragma once

#include <QModelIndex>

#include <functional>

class QAbstractItemView;
class QObject;

namespace Kelmar {

// Runs Action (with Context as the connection's receiver) for the row the user activates in
// View: a double click, Enter or Return, or F2 on the current index.
void OnRowActivated(QAbstractItemView *View, QObject *Context, const std::function<void(const QModelIndex &)> &Action);

} // namespace Kelmar
