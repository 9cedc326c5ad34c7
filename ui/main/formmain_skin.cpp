// Skins, and the window's settings file: column visibility and sort order of both tables,
// the "write memory" check, the last site and stack.
#include "ui/main/formmain.h"

#include "ui/models/porttablemodel.h"
#include "ui/theme/appskin.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace Kelmar {

// The window object exists before its constructor applies the skin, and Qt tells existing
// widgets about a new application palette or font only while the event loop runs; so the
// window takes them over itself, and its children follow it.
void TFormMain::AdoptApplicationLook()
{
    QEvent palette(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(this, &palette);
    QEvent font(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(this, &font);
}

void TFormMain::SetSkin(TAppSkin Skin)
{
    if (Skin != CurrentSkin()) {
        ApplySkin(Skin);
        AdoptApplicationLook();
    }
    for (TAppSkin skin : AllSkins)
        FMiSkin[skin]->setChecked(skin == CurrentSkin());
    SaveSettings();
}

TTableColumns TFormMain::TableColumns(TColumnTable Table) const
{
    TTableColumns columns;
    for (int c = 0; c < FColVisible[Table].size(); ++c) {
        if (!FColVisible[Table][c])
            columns.Hidden.append(c);
    }
    columns.SortColumn = FSortCol[Table];
    columns.SortDescending = FSortDesc[Table];
    return columns;
}

void TFormMain::LoadSettings()
{
    const TLoadedSettings loaded = FSettingsFile.Load(CurrentSkin(), PortColumnCount, VlanColumnCount);
    cbWriteMem->setChecked(loaded.WriteMemory);
    const TTableColumns *columns[ColumnTableCount] = {&loaded.PortColumns, &loaded.VlanColumns};
    for (TColumnTable t : {ctPorts, ctVlans}) {
        FColVisible[t].fill(true);
        for (int c : columns[t]->Hidden)
            FColVisible[t][c] = false;
        FSortCol[t] = columns[t]->SortColumn;
        FSortDesc[t] = FSortCol[t] >= 0 && columns[t]->SortDescending;
        ApplyColumnVisibility(t);
    }
}

void TFormMain::SaveSettings()
{
    TSettingsSnapshot snapshot;
    snapshot.WriteMemory = cbWriteMem->isChecked();
    snapshot.SkinInForce = CurrentSkin();
    snapshot.SiteId = FSite ? FSite->Id : QString();
    snapshot.StackId = FSite && FStack ? FStack->Id : QString();
    snapshot.PortColumns = TableColumns(ctPorts);
    snapshot.VlanColumns = TableColumns(ctVlans);
    FSettingsFile.Save(snapshot);
}

} // namespace Kelmar
