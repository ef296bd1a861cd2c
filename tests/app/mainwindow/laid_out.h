#pragma once

#include "app/hosts/call_grid.h"
#include "app/mainwindow/main_window.h"
#include "app/transport/transport_panel.h"
#include "app/twips.h"

#include <QFrame>

#include <gtest/gtest.h>

// The list's panel, the list and the control panel where the layout rules put them for the
// height the window's client area has now, on a real X server.
inline void expectLaidOut(const MainWindow &w)
{
    const int client = w.centralWidget()->height();
    EXPECT_EQ(w.pnlMain()->height(), twipsToPixels(pixelsToTwips(client) - 2600));
    EXPECT_EQ(w.G1()->Height(), pixelsToTwips(client) - 2600 - 100);
    EXPECT_EQ(w.pnlControl()->y(), twipsToPixels(w.G1()->Height() + 130));
    // 2600 twips below the list's panel: 130 down to the control panel, 2475 of it, 95 to
    // spare.
    EXPECT_NEAR(w.pnlControl()->geometry().bottom() + 1, client - twipsToPixels(95), 1)
        << "the panel sits at the foot of the window, with no band below it";
}
