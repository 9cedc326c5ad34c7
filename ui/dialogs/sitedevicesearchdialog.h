// TSiteDeviceSearchDialog and ShowSiteDeviceSearchDialog: "Gerät im Standort suchen …". A MAC
// address in any notation, an IP address or a part of a MAC address is looked up in the
// device tables of every stack of the site; the results name stack, port, VLAN, address, port
// name, LLDP neighbour, the age of the table and whether the port is the device's own
// ("Endgerät-Port", listed first) or an uplink. Double click (or "Port zeigen") picks a result.
#pragma once

#include "devices/sitedevicesearch.h"
#include "ui/dialogs/basedialog.h"

#include <QDateTime>

class QLabel;
class QTableView;

namespace Kelmar {

class TSiteDeviceTableModel;

class TSiteDeviceSearchDialog : public TBaseDialog {
    Q_OBJECT
public:
    // Index: the site's device tables; Now: the moment the ages are counted to; Text: searched
    // at once when not empty.
    TSiteDeviceSearchDialog(IUserInteraction &User, const TSiteDeviceIndex &Index, const QDateTime &Now,
                            const QString &Text, QWidget *Parent = nullptr);

    // Searches the field's text and shows the results, the first one selected.
    void Search();
    // The selected result; null for none.
    const TSiteDeviceHit *Chosen() const;

    QLineEdit *SearchEdit() const { return FEdit; }
    QPushButton *SearchButton() const { return FSearch; }
    QLabel *SummaryLabel() const { return FSummary; }
    QTableView *Table() const { return FTable; }
    TSiteDeviceTableModel *Model() const { return FModel; }

protected:
    bool Validate() override;

private:
    QString TablesNote() const;

    const TSiteDeviceIndex &FIndex;
    QDateTime FNow;
    QLineEdit *FEdit = nullptr;
    QPushButton *FSearch = nullptr;
    QLabel *FSummary = nullptr;
    QTableView *FTable = nullptr;
    TSiteDeviceTableModel *FModel = nullptr;
};

// True when a result was picked; then Chosen holds it. Text holds the last searched text
// either way (for the next call).
bool ShowSiteDeviceSearchDialog(IUserInteraction &User, const TSiteDeviceIndex &Index, const QDateTime &Now,
                                QString &Text, TSiteDeviceHit &Chosen, QWidget *Parent = nullptr);

} // namespace Kelmar
