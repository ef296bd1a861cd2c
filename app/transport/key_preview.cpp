/*
 * Reports key presses as they reach the native window, before Qt hands them to the focused widget,
 * and lets them pass on.
 */
#include "app/transport/key_preview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

KeyPreview::KeyPreview(QWidget *window, std::function<void(int key)> keyDown)
    : QObject(window), m_window(window), m_keyDown(std::move(keyDown))
{
    m_window->installEventFilter(this);
    listen();
}

void KeyPreview::listen()
{
    QWindow *handle = m_window->windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // The native window may first exist at Show and be replaced when the window id changes;
        // without listen() here the filter would miss the new one.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            listen();
    } else if (watched == m_handle && event->type() == QEvent::KeyPress) {
        m_keyDown(static_cast<QKeyEvent *>(event)->key());
    }
    // The key goes on to the focused control either way.
    return false;
}
