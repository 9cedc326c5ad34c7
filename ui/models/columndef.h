// What a table model tells its view about one column: its title, its caption in a column
// menu, and its starting width.
#pragma once

#include <QString>

namespace Kelmar {

struct TColumnDef {
    QString Header; // column title
    QString Menu;   // caption of the column's item in the column menu
    int Width = 0;
};

} // namespace Kelmar
