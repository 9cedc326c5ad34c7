// Planning in a window test as a user plans: through the window's own dialogs and commands,
// filled by the scripted user, so that every plan a test sets up went through the same checks
// as a user's. Each call returns false when the window did not take the plan; the boxes and
// dialogs it opens are not kept in the user's messages.
#pragma once

#include "scripteduser.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/vlandialog.h"
#include "ui/dialogs/vlanmembersdialog.h"
#include "ui/main/formmain.h"
#include "ui/widgets/vlanchecklist.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace KelmarTest {

struct TWindowPlanning {
    Kelmar::TFormMain &Window;
    TScriptedUser &User;
    QString SitesDir; // where the open site is saved

    const Kelmar::TPortRow &Row(Kelmar::TPortKey Port) { return Window.Plan().Rows()[Window.FindOrAddRow(Port)]; }

    // The port dialog of the port: untagged VLAN (0 keeps it), the tagged VLANs ticked (all
    // others unticked) and the name.
    bool Port(Kelmar::TPortKey Port, int Untagged, const Kelmar::TVlanIds &Tagged, const QString &Name)
    {
        const qsizetype messages = User.Messages.size();
        bool offered = true;
        User.DialogScripts << [&offered, Untagged, Tagged, Name](QDialog &D) {
            auto &d = dynamic_cast<Kelmar::TPortDialog &>(D);
            if (Untagged > 0) {
                offered = offered && d.Ids().contains(Untagged);
                d.UntaggedCombo()->setCurrentIndex(int(d.Ids().indexOf(Untagged)));
            }
            for (int i = 0; i < d.TaggedList()->Ids().size(); ++i)
                d.TaggedList()->SetChecked(i, false);
            for (int vid : Tagged) {
                const int at = d.TaggedList()->IndexOf(vid);
                offered = offered && at >= 0;
                if (at >= 0)
                    d.TaggedList()->SetChecked(at, true);
            }
            d.NameEdit()->setText(Name);
            d.accept();
        };
        Window.EditPort(Window.FindOrAddRow(Port));
        const bool taken = User.DialogScripts.isEmpty() && User.Messages.size() == messages + 1;
        User.DialogScripts.clear();
        User.Messages.resize(messages);
        return offered && taken;
    }
    bool Untagged(Kelmar::TPortKey APort, int Vid)
    {
        const Kelmar::TPortRow row = Row(APort);
        return Port(APort, Vid, row.SollT, row.SollName);
    }
    bool Tagged(Kelmar::TPortKey APort, const Kelmar::TVlanIds &Vids)
    {
        const Kelmar::TPortRow row = Row(APort);
        return Port(APort, 0, Vids, row.SollName);
    }
    bool Name(Kelmar::TPortKey APort, const QString &AName)
    {
        const Kelmar::TPortRow row = Row(APort);
        return Port(APort, 0, row.SollT, AName);
    }
    // "Neues VLAN ..." with id and name; the members dialog that follows is cancelled, the
    // tab shown before is shown again.
    bool NewVlan(int Vid, const QString &AName)
    {
        const qsizetype messages = User.Messages.size();
        const int tab = Window.Tabs->currentIndex();
        User.DialogScripts << [Vid, AName](QDialog &D) {
            auto &d = dynamic_cast<Kelmar::TVlanDialog &>(D);
            d.IdEdit()->setText(QString::number(Vid));
            d.NameEdit()->setText(AName);
            d.accept();
        };
        Window.btnVlanNew->click();
        Window.Tabs->setCurrentIndex(tab);
        const bool taken = User.Messages.size() == messages + 2 && Window.Plan().Vlans().contains(Vid);
        User.DialogScripts.clear();
        User.Messages.resize(messages);
        return taken;
    }
    // The VLAN's members dialog with only the name changed.
    bool VlanName(int Vid, const QString &AName)
    {
        const qsizetype messages = User.Messages.size();
        User.DialogScripts << [AName](QDialog &D) {
            auto &d = dynamic_cast<Kelmar::TVlanMembersDialog &>(D);
            d.NameEdit()->setText(AName);
            d.accept();
        };
        Window.EditVlanMembers(Vid);
        const bool taken = User.Messages.size() == messages + 1 && Window.Plan().Vlans().value(Vid).Name == AName;
        User.DialogScripts.clear();
        User.Messages.resize(messages);
        return taken;
    }
    // "VLAN löschen" on the VLAN's row, confirmed: its ports leave it.
    bool VlanDeletion(int Vid)
    {
        const qsizetype messages = User.Messages.size();
        const int tab = Window.Tabs->currentIndex();
        if (!Window.SelectVlan(Vid))
            return false;
        User.ConfirmAnswers << true;
        Window.btnVlanDelete->click();
        Window.Tabs->setCurrentIndex(tab);
        const bool taken = User.Messages.size() == messages + 1 && User.ConfirmAnswers.isEmpty()
            && (!Window.Plan().Vlans().contains(Vid) || Window.Plan().Vlans().value(Vid).Delete);
        User.ConfirmAnswers.clear();
        User.Messages.resize(messages);
        return taken;
    }
    // Plans in the site's stored form (as another window on the shared site folder stores
    // them), taken over when the stack is loaded again, as on opening the site. A stack shown
    // without a stored configuration gets the two-unit fixture's.
    void Stored(const QList<Kelmar::TPendingPort> &Ports, const QList<Kelmar::TPendingVlan> &Vlans,
                const QString &FixtureConfig = {}, const QString &FixtureStatus = {})
    {
        Kelmar::TSiteStack *stack = Window.Stack();
        if (stack->ConfigText.isEmpty()) {
            stack->ConfigText = FixtureConfig;
            if (!Window.State()->PortStatus.isEmpty())
                stack->StatusText = FixtureStatus;
            stack->ConfigSource = Window.Source();
            stack->StatusTime = Window.StatusTime();
        }
        QDir().mkpath(SitesDir);
        Window.SaveSiteNow();
        stack->PendingPorts += Ports;
        stack->PendingVlans += Vlans;
        Window.LoadStack(stack);
    }
};

} // namespace KelmarTest
