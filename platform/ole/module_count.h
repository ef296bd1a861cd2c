#pragma once

#include <atomic>

// The objects and server locks alive in one module: the module may be unloaded only when
// there are none. Each module keeps its own.
class ModuleCount
{
public:
    void increment() { ++m_count; }
    void decrement() { --m_count; }
    bool idle() const { return m_count.load() == 0; }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};
