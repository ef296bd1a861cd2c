#include "app/accessibility/accessible_factory.h"

#include "app/accessibility/accessible_readout.h"
#include "app/accessibility/announcer.h"

#include <QAccessible>
#include <QLabel>

namespace {

// The announcer as assistive technology meets it: a notification named by what it said last.
class AccessibleAnnouncer : public QAccessibleWidget
{
public:
    explicit AccessibleAnnouncer(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Announcer *>(widget())->said();
        return QAccessibleWidget::text(t);
    }
};

// Asked for each class of an object from its own up to QObject, before Qt's own interfaces:
// none here lets the next class, or Qt, answer.
QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("Announcer"))
        return new AccessibleAnnouncer(static_cast<Announcer *>(object));
    if (className == QLatin1String("QLabel")) {
        auto *label = static_cast<QLabel *>(object);
        if (QLabel *caption = captionOf(label))
            return new AccessibleReadout(label, caption);
    }
    return nullptr;
}

} // namespace

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(programInterface);
        return true;
    }();
    (void)installed;
}

void renewAccessibleInterface(QObject *object)
{
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
