#pragma once

#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// A test on the simulated driver with one device of its own: whatever the test left open is
// reset and closed, and its last completions handled, before the driver is put away again.
class SimulatedDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { wavein::setActiveDriver(&sim); }
    void TearDown() override
    {
        if (device) {
            wavein::reset(device);
            wavein::close(device);
        }
        QCoreApplication::sendPostedEvents(&collector);
        wavein::setActiveDriver(nullptr);
    }

    wavein::SimulatedDriver sim;
    WaveInCollector collector;
    wavein::Handle device = nullptr;
};
