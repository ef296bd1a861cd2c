#pragma once

#include <QDialog>

class QLabel;

// About: the product, its version and the maker's contact lines; shown modeless.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    QLabel *lblInfo;
    QLabel *lblnumbers;
    QLabel *imgOrvaneLogo;
};
