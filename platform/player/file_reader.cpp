#include "platform/player/file_reader.h"

#include "platform/player/sound_file.h"

#include <pulse/sample.h>

#include <algorithm>
#include <cstring>

namespace player {
namespace {

// The reader reads in pieces of this many frames: small enough that the first sound is there
// soon after a play starts, large enough that the file is read in few calls.
constexpr std::size_t PieceFrames = 2048;
// Even the widest frame a file that opens can have (float samples on every channel the server
// plays) leaves the ring room for many pieces.
static_assert(PieceFrames * PA_CHANNELS_MAX * sizeof(float) * 8 <= FileReader::MaxRingBytes);

} // namespace

FileReader::FileReader(SoundFile &file, std::int64_t from, std::int64_t to,
                       std::size_t capacityFrames, std::function<void()> arrived)
    : m_file(file), m_from(from), m_to(std::max(from, to)),
      m_frameBytes(std::size_t(file.bytesPerFrame())), m_arrived(std::move(arrived)),
      m_ring(std::clamp(capacityFrames, PieceFrames, MaxRingBytes / m_frameBytes) * m_frameBytes)
{
}

FileReader::~FileReader()
{
    stop();
}

bool FileReader::start()
{
    if (m_thread.joinable())
        return true;
    if (!m_file.seek(m_from))
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void FileReader::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FileReader::run()
{
    std::vector<char> piece(PieceFrames * m_frameBytes);
    std::int64_t at = m_from;
    bool failed = false;
    while (at < m_to) {
        const std::size_t wanted =
            std::size_t(std::min<std::int64_t>(std::int64_t(PieceFrames), m_to - at));
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] {
                return m_stopping || m_ring.size() - m_used >= wanted * m_frameBytes;
            });
            if (m_stopping)
                return;
        }
        // The file is read with no lock held, so the output can take frames meanwhile.
        const std::int64_t got = m_file.read(piece.data(), std::int64_t(wanted));
        if (got <= 0) {
            // The file ended early, or could not be read: it changed since it was opened.
            failed = true;
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            const std::size_t bytes = std::size_t(got) * m_frameBytes;
            const std::size_t tail = (m_head + m_used) % m_ring.size();
            const std::size_t first = std::min(bytes, m_ring.size() - tail);
            std::memcpy(m_ring.data() + tail, piece.data(), first);
            std::memcpy(m_ring.data(), piece.data() + first, bytes - first);
            m_used += bytes;
        }
        at += got;
        if (m_arrived)
            m_arrived();
    }
    {
        std::lock_guard lock(m_mutex);
        m_readingDone = true;
        m_failed = failed;
    }
    if (m_arrived)
        m_arrived();
}

std::size_t FileReader::take(void *out, std::size_t maxFrames)
{
    std::size_t bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        bytes = std::min(maxFrames * m_frameBytes, m_used);
        if (bytes == 0)
            return 0;
        const std::size_t first = std::min(bytes, m_ring.size() - m_head);
        std::memcpy(out, m_ring.data() + m_head, first);
        std::memcpy(static_cast<char *>(out) + first, m_ring.data(), bytes - first);
        m_head = (m_head + bytes) % m_ring.size();
        m_used -= bytes;
    }
    if (bytes > 0)
        m_room.notify_one();
    return bytes / m_frameBytes;
}

std::size_t FileReader::available() const
{
    std::lock_guard lock(m_mutex);
    return m_used / m_frameBytes;
}

bool FileReader::readingDone() const
{
    std::lock_guard lock(m_mutex);
    return m_readingDone;
}

bool FileReader::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_readingDone && m_used == 0;
}

bool FileReader::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

} // namespace player
