#pragma once

#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in.h"
#include "tests/support/wave_in_collector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

    // A buffer for the device that lives until TearDown has reset the device: one still
    // queued there is written to as the reset hands it back.
    OwnedBuffer &ownBuffer(int size)
    {
        return *buffers.emplace_back(std::make_unique<OwnedBuffer>(size));
    }

    wavein::SimulatedDriver sim;
    WaveInCollector collector;
    wavein::Handle device = nullptr;
    std::vector<std::unique_ptr<OwnedBuffer>> buffers;
};
