// The data roles of the window's models, each with a value of its own, so that a view or test
// asking one model for another model's role gets nothing instead of a wrong value.
#pragma once

#include <Qt>

namespace Kelmar {

enum TModelRole : int {
    SortKeyRole = Qt::UserRole + 1, // raw value of a cell for sorting (QVariant of the column's key type)
    PortKeyRole,                    // port key of a port row
    RowIndexRole,                   // index of a port row into the window's rows
    VlanIdRole,                     // VLAN id of a VLAN row
    GroupIdRole,                    // group id of a group row
    UnitRole,                       // unit number of an entry in the unit list
};

} // namespace Kelmar
