#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The recorder's RIFF file: creates a WAVE file, writes its chunks and completes their sizes,
// and has a small read side (find a chunk, read it) for checking such files.
//
// Writes go through a buffer of the writer's own, like the buffered multimedia I/O it replaces,
// and produce the same bytes in the same order. A file open for writing holds an exclusive
// advisory lock, so a second opener from our own code fails. Only regular files are opened,
// and a link at the name of a file to be written is not followed. Disk space is reserved ahead
// of the samples, without changing the file's length, and what is left of it is given back
// when the file is closed.
class CRiffFile
{
public:
    // File-open flags, with the values the control passes.
    enum OpenFlag : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        modeCreate = 0x1000,
    };

    // A four-character code as a 32-bit little-endian word whose first byte is the first
    // character.
    static constexpr std::uint32_t fourCC(const char (&s)[5])
    {
        return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
               std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
    }

    // The largest file the size fields can describe.
    static constexpr std::uint64_t MaxFileSize = 0xFFFFFFFFu;

    CRiffFile() = default;
    ~CRiffFile();
    CRiffFile(const CRiffFile &) = delete;
    CRiffFile &operator=(const CRiffFile &) = delete;

    bool Open(const QString &fileName, unsigned flags, std::uint32_t formType);
    bool CreateChunk(std::uint32_t chunkId, std::uint32_t sizeHint);
    std::int32_t Write(const void *data, std::int32_t count);
    int Ascend();
    void Close();

    // Brings the RIFF and data size fields up to date with the samples written so far, in
    // place, so that a recording cut off before it is completed still describes what the file
    // holds. Buffered samples are written out first, and the sizes count only whole frames that
    // reached the file; the pad byte an odd chunk needs is written when it is completed, so
    // until then the RIFF size is the file's length less 8. A file completed afterwards is the
    // same, byte for byte, as one whose sizes were never brought up to date.
    bool updateSizes();

    // Closes the file without completing it, for a recording that never began: a file this
    // writer's Open made is taken away again, while one that stood at the name before (such as
    // the empty file a host made to hold the name) is not the writer's to remove and is left.
    void discard();

    std::int32_t Read(void *buffer, std::int32_t count);
    std::uint32_t FindChunk(std::uint32_t chunkId);
    bool Flush();

    bool isOpen() const { return m_fd >= 0; }
    // Writes that would make the file longer than this are refused, so a size field never
    // wraps; after the first refusal the file takes no more writes, so no later, shorter write
    // splices other audio onto its end. Tests lower it to reach the limit without writing
    // gigabytes.
    void setSizeLimit(std::uint64_t bytes) { m_sizeLimit = bytes; }
    // Sample data comes in frames of this many bytes (the block alignment): a write the disk
    // takes only in part keeps the whole frames that reached it, and a data chunk never ends
    // inside a frame.
    void setFrameSize(std::uint32_t bytes) { m_frameSize = bytes > 0 ? bytes : 1; }
    // Why the first write the file refused since it was opened failed, as an errno value
    // (EFBIG for one past the size limit); 0 while none failed. Kept after the file is closed,
    // until it is opened again.
    int writeError() const { return m_writeError; }
    // Why the last Open failed, as an errno value; 0 when it succeeded. A failed Open leaves no
    // file it made itself.
    int openError() const { return m_openError; }

private:
    struct Chunk
    {
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        std::uint32_t formType = 0;
        std::uint64_t dataOffset = 0; // file offset of the chunk's data (of the form type for RIFF)
        bool created = false;         // created by this writer, so ascending completes its size
    };

    std::size_t writeAtEnd(const void *data, std::size_t count);
    void noteWriteError(int error);
    bool cutBackTo(std::uint64_t end);
    bool writeThrough(const void *data, std::size_t count);
    std::size_t writeSamples(const void *data, std::size_t count);
    void reserveFor(std::size_t count);
    void releaseReserve();
    bool flushBuffer();
    bool patchSize(const Chunk &chunk, std::uint32_t size);
    bool writeSizes(std::uint32_t riffSize, std::uint32_t dataSize);
    bool writeInPlace(const char *bytes, std::size_t count, std::uint64_t at);
    int ascendOutOf(Chunk &chunk);
    void failOpen(int error);
    void removeOwnFile();
    void closeFile();
    std::uint64_t position() const { return m_committed + m_buffer.size(); }

    int m_fd = -1;
    bool m_writing = false;
    QByteArray m_path;       // the name the file was opened under
    bool m_madeHere = false; // the open made the file: nothing stood at the name before it
    int m_openError = 0;
    Chunk m_riffChunk;
    Chunk m_subChunk;
    std::vector<char> m_buffer;    // written bytes not yet handed to the file
    std::uint64_t m_committed = 0; // bytes handed to the file: its length, while writing
    std::uint64_t m_sizeLimit = MaxFileSize;
    std::uint32_t m_frameSize = 1;
    bool m_full = false; // a write was refused for the size limit
    int m_writeError = 0;
    // What the file holds in its first page, as written, so the size fields and the header
    // between them can be written again in one piece; the file's first bytes while writing.
    std::vector<char> m_head;
    // Disk space held for the file up to this offset, reserved ahead of the samples; reserving
    // stops for the file at the first refusal. Whatever was reserved is given back on closing.
    std::uint64_t m_reservedEnd = 0;
    bool m_reserving = false;
    bool m_reservedAny = false;
};
