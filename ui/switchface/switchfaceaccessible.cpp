// Accessible interfaces of the front panel and its ports.
#include "ui/switchface/switchfaceaccessible.h"

#include "ui/switchface/switchface.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Presents the panel to assistive technology as a list whose items are the clickable ports. Qt
// calls SwitchFaceFactory for a widget and gets a TSwitchFaceAccessible, which creates a
// TFacePortAccessible for a port when it is first asked for. Both read the live TSwitchFace on
// each call, so they hold no copy of port data. Two numberings meet here: child numbers count
// clickable ports only, while Ports(), Cells() and Current() use indexes into the whole port
// array, and Clickable() translates between them.
QString LinkText(const TFacePort &Port)
{
    switch (Port.Link) {
    case TFaceLink::flUp:
        return Port.SpeedMbit > 0 ? u"Link aktiv, %1 Mbit/s"_s.arg(Port.SpeedMbit) : u"Link aktiv"_s;
    case TFaceLink::flDown:
        return u"kein Link"_s;
    case TFaceLink::flDisabled:
        return u"deaktiviert"_s;
    case TFaceLink::flError:
        return u"Fehler"_s;
    case TFaceLink::flUnknown:
        break;
    }
    return u"Status unbekannt"_s;
}

// One port, found again by its key, so an interface outlives a refresh of the ports.
class TFacePortAccessible : public QAccessibleInterface {
public:
    TFacePortAccessible(TSwitchFace *Face, TPortKey Key) : FFace(Face), FKey(Key) {}

    // Searched anew on each call, because a refresh can move or remove the port. The result is -1
    // when the port is gone, has become a placeholder or the widget was destroyed, and the other
    // methods treat that as an invalid item.
    int Index() const
    {
        if (!FFace)
            return -1;
        const TFacePorts &ports = FFace->Ports();
        for (int i = 0; i < ports.size(); ++i) {
            if (ports[i].Key == FKey && !ports[i].Placeholder)
                return i;
        }
        return -1;
    }
    bool isValid() const override { return Index() >= 0; }
    // A port is no QObject, so Qt cannot find its interface through an object; the parent keeps it
    // by id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FFace ? FFace->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return FFace ? QAccessible::queryAccessibleInterface(FFace) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text Kind) const override
    {
        const int i = Index();
        if (i < 0)
            return QString();
        const TFacePort &port = FFace->Ports()[i];
        if (Kind == QAccessible::Name)
            return u"Port "_s + PortToStr(port.Key);
        if (Kind == QAccessible::Description) {
            QStringList parts{LinkText(port)};
            if (port.Tagged)
                parts << u"mit Tagged-VLANs"_s;
            if (port.Pending)
                parts << u"Änderung geplant"_s;
            return parts.join(u", "_s);
        }
        return QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = Index();
        if (i < 0) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = FFace->Selection().contains(FKey);
        s.focused = FFace->hasFocus() && FFace->Current() == i;
        return s;
    }

    QRect rect() const override
    {
        const int i = Index();
        // Without a face the loop runs over an empty list. Cells are in widget coordinates, so the
        // corner is mapped to the screen, while a port that has not been painted gets an empty
        // rectangle.
        for (const TSwitchFace::TCell &c : FFace ? FFace->Cells() : QList<TSwitchFace::TCell>()) {
            if (c.Index == i)
                return QRect(FFace->mapToGlobal(c.R.topLeft().toPoint()), c.R.size().toSize());
        }
        return QRect();
    }

private:
    QPointer<TSwitchFace> FFace;
    TPortKey FKey;
};

// The unit: its clickable ports as children, in the order they are drawn.
class TSwitchFaceAccessible : public QAccessibleWidget {
public:
    explicit TSwitchFaceAccessible(TSwitchFace *Face) : QAccessibleWidget(Face, QAccessible::List) {}
    ~TSwitchFaceAccessible() override
    {
        // The port interfaces were registered with Qt, which owns them from then on, so they are
        // released by id and not with delete.
        for (QAccessible::Id id : std::as_const(FChildren))
            QAccessible::deleteAccessibleInterface(id);
    }

    TSwitchFace *Face() const { return static_cast<TSwitchFace *>(widget()); }

    // Position in the result is the child number, the value is the index in Ports(). With a
    // placeholder at 0 and ports at 1 and 2 the result is [1, 2], so child 0 is port index 1.
    QList<int> Clickable() const
    {
        QList<int> indexes;
        const TFacePorts &ports = Face()->Ports();
        for (int i = 0; i < ports.size(); ++i) {
            if (!ports[i].Placeholder)
                indexes << i;
        }
        return indexes;
    }
    int childCount() const override { return int(Clickable().size()); }
    QAccessibleInterface *child(int Index) const override
    {
        const QList<int> clickable = Clickable();
        if (Index < 0 || Index >= clickable.size())
            return nullptr;
        const TPortKey key = Face()->Ports()[clickable[Index]].Key;
        // Cached by port key and not by child number, so a client keeps the same interface for a
        // port even when a refresh changes its position. Entries of vanished ports stay until the
        // destructor runs and report themselves as invalid meanwhile.
        auto it = FChildren.constFind(key);
        if (it == FChildren.constEnd())
            it = FChildren.insert(key, QAccessible::registerAccessibleInterface(new TFacePortAccessible(Face(), key)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        const auto *port = dynamic_cast<const TFacePortAccessible *>(Child);
        // A port that is no longer shown has index -1, which is not in the list, so the answer is
        // -1 as well.
        return port ? int(Clickable().indexOf(port->Index())) : -1;
    }
    QAccessibleInterface *childAt(int X, int Y) const override
    {
        // Qt passes screen coordinates, whereas PortAt expects widget coordinates.
        const int index = Face()->PortAt(QPointF(Face()->mapFromGlobal(QPoint(X, Y))));
        return index >= 0 ? child(int(Clickable().indexOf(index))) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        return Face()->hasFocus() && Face()->Current() >= 0 ? child(int(Clickable().indexOf(Face()->Current())))
                                                             : nullptr;
    }
    QString text(QAccessible::Text Kind) const override
    {
        QString own = QAccessibleWidget::text(Kind);
        // A name found by the base class, such as one set with setAccessibleName, takes precedence
        // over the panel title.
        if (Kind == QAccessible::Name && own.isEmpty())
            return Face()->Title().isEmpty() ? u"Frontansicht"_s : u"Frontansicht "_s + Face()->Title();
        return own;
    }

private:
    // Mutable because the const method child() fills it on demand.
    mutable QHash<TPortKey, QAccessible::Id> FChildren;
};

QAccessibleInterface *SwitchFaceFactory(const QString &ClassName, QObject *Object)
{
    // Qt tries the class names of an object from the most derived upwards, so subclasses of
    // TSwitchFace match here too. The null result lets other factories have their turn.
    if (ClassName == QLatin1StringView(TSwitchFace::staticMetaObject.className()) && Object && Object->isWidgetType())
        return new TSwitchFaceAccessible(static_cast<TSwitchFace *>(Object));
    return nullptr;
}

} // namespace

void InstallSwitchFaceAccessibility()
{
    // The initialiser of a local static runs once, so later calls do not install the factory
    // again. Qt caches an object's interface, so this has to run before a panel is first queried.
    static const bool installed = [] {
        QAccessible::installFactory(SwitchFaceFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Kelmar
