#pragma once

// What the program tells assistive technology, recorded in place of the desktop's bridge: each
// event with the name and role its object had when it went out.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

struct HeardEvent
{
    QAccessible::Event type;
    QPointer<QObject> object;
    QAccessible::Role role;
    QString name;
};

class AccessibleEvents
{
public:
    AccessibleEvents()
    {
        heard().clear();
        // As the desktop's bridge does when a screen reader is listening: events go out only
        // while accessibility is on.
        if (QPlatformAccessibility *platform =
                QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
        m_previous = QAccessible::installUpdateHandler(&record);
    }
    ~AccessibleEvents()
    {
        QAccessible::installUpdateHandler(m_previous);
        heard().clear();
    }
    AccessibleEvents(const AccessibleEvents &) = delete;
    AccessibleEvents &operator=(const AccessibleEvents &) = delete;

    // The names the notification objects were given or said again, in order.
    std::vector<QString> announced() const
    {
        std::vector<QString> texts;
        for (const HeardEvent &e : heard())
            if (e.type == QAccessible::NameChanged && e.role == QAccessible::Notification)
                texts.push_back(e.name);
        return texts;
    }
    // The events of a kind that went out for an object.
    int count(QObject *object, QAccessible::Event type) const
    {
        int n = 0;
        for (const HeardEvent &e : heard())
            n += e.object == object && e.type == type;
        return n;
    }
    void clear() { heard().clear(); }

    static std::vector<HeardEvent> &heard()
    {
        static std::vector<HeardEvent> events;
        return events;
    }

private:
    static void record(QAccessibleEvent *event)
    {
        QAccessibleInterface *iface = event->accessibleInterface();
        heard().push_back(HeardEvent{event->type(), event->object(),
                                     iface ? iface->role() : QAccessible::NoRole,
                                     iface ? iface->text(QAccessible::Name) : QString()});
    }

    QAccessible::UpdateHandler m_previous = nullptr;
};

// The interface of an object, asserted to be there.
inline QAccessibleInterface *accessibleOf(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}
