#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// The outline of a call's sound, for drawing it along the playback slider: the call's frames cut
// into equal spans, and for each span the lowest and the highest sample of the channels mixed,
// so both polarities show. Read off the GUI thread; nothing here touches a widget.
namespace shape {

struct CallShape
{
    std::int64_t frames = 0;
    int sampleRate = 0;
    // One entry per span, in the file's order; -32768..32767 whatever the file's resolution.
    std::vector<std::int16_t> low;
    std::vector<std::int16_t> high;

    int spans() const { return int(low.size()); }
};

// How finely a call is cut: enough spans that every pixel of a slider as wide as a screen gets
// its own, so the drawing takes each pixel's peak from spans that lie within it.
inline constexpr int ShapeSpans = 4096;

// Reads the call at path through the player's reader (libsndfile) and cuts it into `spans`
// spans, or one per frame for a shorter call. None when the file cannot be read, with the
// reason in *error (and on the log), or when `cancelled` turns true: it is asked between blocks,
// so a cancelled read ends within one block.
std::optional<CallShape> readCallShape(const QString &path, int spans,
                                       const std::atomic<bool> &cancelled, QString *error);

} // namespace shape
