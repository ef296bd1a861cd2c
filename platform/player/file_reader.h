#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Reads a range of a sound file ahead of the output on a thread of its own, into a ring the
// output takes frames from without ever waiting: a slow disk delays the reader, never the
// thread that feeds the sound server.
namespace player {

class SoundFile;

class FileReader
{
public:
    // The most the ring holds, whatever was asked for: a second of a file at the most any
    // output plays would be tens of megabytes.
    static constexpr std::size_t MaxRingBytes = std::size_t(8) << 20;

    // Reads frames from..to of file, keeping up to capacityFrames read ahead (no more than
    // MaxRingBytes hold). arrived is called on the reader's thread, with no lock of the reader
    // held, after each piece it has put into the ring and once more when it has finished.
    FileReader(SoundFile &file, std::int64_t from, std::int64_t to, std::size_t capacityFrames,
               std::function<void()> arrived);
    // Stops the reader and waits for its thread.
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // Moves to the start of the range and starts reading; false when the file cannot go there.
    bool start();
    // Returns once the thread has ended; no arrived call follows.
    void stop();

    // Copies up to maxFrames of the frames read so far into out and gives them up; how many.
    std::size_t take(void *out, std::size_t maxFrames);
    std::size_t available() const;
    // How many frames the ring holds at most.
    std::size_t capacityFrames() const { return m_ring.size() / m_frameBytes; }
    // The reader has stopped reading: at the end of its range, or short of it when a read
    // failed (failed() then tells).
    bool readingDone() const;
    // readingDone() and every frame read taken.
    bool finished() const;
    bool failed() const;

private:
    void run();

    SoundFile &m_file;
    const std::int64_t m_from;
    const std::int64_t m_to;
    const std::size_t m_frameBytes;
    const std::function<void()> m_arrived;

    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<char> m_ring;
    std::size_t m_head = 0; // where the next frame is taken, in bytes
    std::size_t m_used = 0; // bytes read and not taken
    bool m_readingDone = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace player
