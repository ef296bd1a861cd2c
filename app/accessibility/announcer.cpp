#include "app/accessibility/announcer.h"

#include "app/accessibility/accessible_factory.h"

#include <QAccessible>

Announcer::Announcer(QWidget *window) : QWidget(window)
{
    installAccessibleFactory();
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    // Shown with its window, so that the bus counts it among the window's objects.
    show();
}

void Announcer::say(const QString &text)
{
    // A reader reads the name when it gets to the news, after the handler that made it: what one
    // handler says goes out once, as one text, or the last part would be all it heard.
    if (m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &Announcer::tell, Qt::QueuedConnection);
    m_pending << text;
}

void Announcer::tell()
{
    // The name is what was said, read through the object's interface: said again, the text
    // is told all the same, and forgetting it later tells nothing.
    m_said = m_pending.join(QStringLiteral(". "));
    m_pending.clear();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // Over the desktop's bus a notification is presented when it shows.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void Announcer::forget()
{
    m_said.clear();
}

void forgetAnnouncement(QWidget *near)
{
    if (!near)
        return;
    if (auto *announcer =
            near->window()->findChild<Announcer *>(QString(), Qt::FindDirectChildrenOnly))
        announcer->forget();
}

void announce(QWidget *near, const QString &text)
{
    if (!near || text.isEmpty())
        return;
    // A window not on screen has nobody to tell: the look it is built with is no news.
    QWidget *window = near->window();
    if (!window->isVisible())
        return;
    auto *announcer = window->findChild<Announcer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcer)
        announcer = new Announcer(window);
    announcer->say(text);
}
