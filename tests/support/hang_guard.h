#pragma once

// Turns a test that hangs into a test that fails: while a guard lives, a thread of its own waits
// for it to go, and if it has not gone long after anything could take, it says what hung and
// ends the test program with a failure. Nothing is measured: the limit only stands for never.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangGuard
{
public:
    explicit HangGuard(std::string what, std::chrono::seconds never = std::chrono::seconds(60))
        : m_thread([this, what = std::move(what), never] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, never, [this] { return m_finished; })) {
                  std::fprintf(stderr, "hung: %s\n", what.c_str());
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread; // last: it uses the members above
};
