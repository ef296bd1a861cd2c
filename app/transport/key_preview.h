#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWindow;
class QWidget;

// The key preview of a window: it hears each key pressed in the window, whichever of its
// controls has the focus, before that control does, and the key then goes on to the control
// as usual. It hears keys of that window only: a dialog or another window over it has keys of
// its own. Key presses that a key held down repeats are heard each time.
//
// It listens on the window's native window, which takes every key before handing it to the
// focused control; the native window is made when the window is first shown, and again should
// it be made anew.
class KeyPreview : public QObject
{
public:
    // keyDown gets the Qt key code; the modifiers held are not given.
    KeyPreview(QWidget *window, std::function<void(int key)> keyDown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listen();

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    std::function<void(int key)> m_keyDown;
};
