#pragma once

#include <QMainWindow>

class QTextBrowser;

// The help document in a window of the program's own, for a desktop that has no viewer for it.
// Links inside the document are followed in the window; links to the web go to the desktop.
// A main window of its own, so that a screen reader meets it as a window, and Esc closes it as
// it closes the program's dialogs.
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    HelpWindow(const QString &document, QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
