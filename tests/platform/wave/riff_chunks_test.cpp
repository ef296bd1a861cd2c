// The RIFF chunk walk under the headers that writers, taggers and damaged files leave.
#include "platform/wave/riff_chunks.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds chunks in memory, writes them to a temporary file and records what riff::ChunkWalk
// reports, so that each case sets bytes beside the strings expected of them. The builder takes the
// claimed size and the real body length separately, which lets a header lie about its chunk. A
// second test checks the chunk name predicates without a file.
QByteArray chunk(const char *id, std::uint32_t size, int bodyBytes)
{
    QByteArray b(id, 4);
    // Little-endian: a size of 100 becomes the bytes 64 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        b.append(char(size >> (8 * i) & 0xff));
    return b + QByteArray(bodyBytes, '\x11');
}

// What a walk from the start of `bytes` gives: each chunk as "name@at", then "end" or the
// reason it failed.
std::vector<std::string> walk(const QByteArray &bytes, int maxChunks = 10)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {"cannot write"};
    // Closing flushes QFile's buffer; the descriptor opened next could otherwise find fewer than
    // bytes.size() bytes.
    file.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::vector<std::string> seen;
    riff::ChunkWalk chunks(fd, bytes.size(), 0, false, maxChunks);
    for (;;) {
        const riff::ChunkWalk::Step step = chunks.next();
        if (step == riff::ChunkWalk::Step::Chunk) {
            seen.push_back(chunks.chunk().name().toStdString() + '@' +
                           std::to_string(chunks.chunk().at));
            continue;
        }
        seen.push_back(step == riff::ChunkWalk::Step::End ? "end" : chunks.why().toStdString());
        break;
    }
    ::close(fd);
    return seen;
}

struct WalkCase
{
    const char *name;
    QByteArray bytes;
    std::vector<std::string> seen;
};

// Offsets count the 8 header bytes: "fmt " with 4 body bytes puts "data" at 12, and a LIST of size
// 3 reaches 12 too through its pad byte. A chunk with too large a size is itself given; the
// failure comes with the step past it. 0xfffffff8 + 8 is 0 in 32 bits, so a wrapped sum would lead
// back to byte 0.
TEST(RiffChunkWalk, GivesEachChunkAndStopsWhereTheFileSaysNoMore)
{
    const std::vector<WalkCase> cases = {
        {"two chunks", chunk("fmt ", 4, 4) + chunk("data", 2, 2), {"fmt @0", "data@12", "end"}},
        {"an odd body and its pad",
         chunk("LIST", 3, 4) + chunk("data", 0, 0),
         {"LIST@0", "data@12", "end"}},
        {"a few bytes too few for a header",
         chunk("JUNK", 0, 0) + QByteArray(7, 'x'),
         {"JUNK@0", "end"}},
        {"a name that is none",
         chunk("JUNK", 0, 0) + chunk("\x01\x02\x03\x04", 0, 0),
         {"JUNK@0", "has no chunk name at byte 8"}},
        {"a chunk claiming more than the file holds",
         chunk("LIST", 100, 4) + chunk("data", 0, 0),
         {"LIST@0", "has a \"LIST\" chunk at byte 0 that claims 100 bytes; the file holds 12 "
                    "after it"}},
        {"a size that would wrap around",
         chunk("JUNK", 0xfffffff8u, 0) + chunk("data", 0, 0),
         {"JUNK@0", "has a \"JUNK\" chunk at byte 0 that claims 4294967288 bytes; the file holds "
                    "8 after it"}},
        {"more chunks than allowed",
         chunk("JUNK", 0, 0).repeated(11),
         {"JUNK@0", "JUNK@8", "JUNK@16", "JUNK@24", "JUNK@32", "JUNK@40", "JUNK@48", "JUNK@56",
          "JUNK@64", "JUNK@72", "has more than 10 chunks"}},
    };
    for (const WalkCase &c : cases)
        EXPECT_EQ(walk(c.bytes), c.seen) << c.name;
}

TEST(RiffChunkName, IsFourPrintableCharactersAndKnownNamesAreTheWaveFilesOwn)
{
    EXPECT_TRUE(riff::isChunkName("fmt "));
    EXPECT_TRUE(riff::isChunkName("zz~ "));
    // 0x7f and 0x1f lie just outside the printable range, 0x20 to 0x7e. The literal is split
    // because the hex escape would take the "a" after it as another digit.
    EXPECT_FALSE(riff::isChunkName("da\x7f"
                                   "a"));
    EXPECT_FALSE(riff::isChunkName("\x1f"
                                   "abc"));
    EXPECT_TRUE(riff::isKnownWaveChunkName("bext"));
    EXPECT_TRUE(riff::isKnownWaveChunkName("data"));
    EXPECT_FALSE(riff::isKnownWaveChunkName("zz~ "));
    EXPECT_FALSE(riff::isKnownWaveChunkName("Data"));
}

} // namespace
