#pragma once

#include <QWidget>

class QTextBrowser;

// The help document in a window of the program's own, for a desktop that has no viewer for it.
// Links inside the document are followed in the window; links to the web go to the desktop.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(const QString &document, QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
