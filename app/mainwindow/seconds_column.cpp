/*
 * Measures the widest length text in the grid's own font and shifts the difference between columns
 * 2 and 0.
 */
#include "app/mainwindow/seconds_column.h"

#include "app/calllog/column_texts.h"
#include "app/hosts/call_grid.h"

#include <QLocale>

#include <algorithm>

void fitSecondsColumn(CallGrid &grid, bool keptShown)
{
    const QString widest = keptShown ? widestKeptLengthText(QLocale(), grid.fontMetrics())
                                     : widestCallLengthText(QLocale(), grid.fontMetrics());
    const int width = std::max(700, grid.cellWidthFor(widest));
    G1Column seconds = grid.Column(2);
    const int was = seconds.Width();
    if (was == width)
        return;
    // Widening from 700 to 900 adds 700 - 900 here, so this column gives up 200.
    G1Column description = grid.Column(0);
    description.setWidth(description.Width() + was - width);
    seconds.setWidth(width);
}
