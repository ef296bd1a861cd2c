#pragma once

#include <QString>

#include "control/riff_file.h"
#include "control/tapevine_properties.h"
#include "platform/wavein/wave_in.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

// The recorder's capture engine: the wave input device, the two buffers queued at it and the
// WAVE file they are written to. It reads the control's properties when a recording starts,
// and BufferSize whenever it queues a buffer; the device reports each filled buffer to the
// engine's window, on the engine's thread. Failures of RecordStart and RecordStop are raised as
// control errors (AutomationError).
class CaptureEngine
{
public:
    explicit CaptureEngine(const TapevineProperties &properties);
    // A device still open is stopped first, as RecordStop would stop it, so it never fills a
    // buffer released here.
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine &) = delete;
    CaptureEngine &operator=(const CaptureEngine &) = delete;

    // -1 when the device runs and the file is ready for samples; 0 when the device runs but the
    // file's headers could not be written.
    std::int16_t RecordStart();
    // Stops and closes the device, writes what the buffers hold and completes the file; -1.
    std::int16_t RecordStop();
    bool recording() const { return RecordingFlag; }

    // The highest absolute input sample since the last read, 0 to 32767; reading starts it over.
    // 0 while no device is open.
    std::int16_t InputPeak();
    // Whether input is missing while recording: the device has delivered none for more than
    // InputSilenceMs (a sound server frozen or gone), or had input missing (filled with silence
    // or dropped for want of a buffer) within the last InputSilenceMs. False while not recording.
    bool InputLost();
    // The milliseconds of input that were missing since the last RecordStart; kept after
    // RecordStop until the next start.
    std::int32_t InputMissingMs();
    // Whether, since the last RecordStart, a write of the file failed for want of room.
    bool DiskFull() const { return m_diskFull; }

    static constexpr std::uint64_t InputSilenceMs = 1000;
    // How often, while recording, the part of the buffer filled so far goes to the file: a kill
    // or a crash then loses about this much, however long the buffers are.
    static constexpr int PartWriteMs = 250;

    // BufferSize was put: buffers that failed replacements left missing are queued now, at the
    // new size.
    void bufferSizeChanged() { retryReplacements(); }
    // InputOpen, PreRollMs or the format was put: while no call records, the input is opened,
    // closed or opened again in the new format as they now say, once the container's calls in
    // hand are done, so a run of puts opens it once. A call that records keeps its device; its
    // stop hands it over to the open input when the format still fits.
    void inputChanged();
    // While InputOpen holds and it could not be opened, it is tried again this often.
    static constexpr int InputRetryMs = 2000;

    // The object the device posts each filled buffer to.
    QObject *window() const { return m_window.get(); }
    // The writer, for tests that lower its size limit.
    CRiffFile &waveFile() { return WaveFile; }

    // Handles one completed buffer, posted by the device to the window.
    long OnWaveInData(wavein::Handle device, wavein::Buffer *buffer);

private:
    // A buffer as the device sees it, with the data block it points at.
    struct CaptureBuffer
    {
        wavein::Buffer header;
        std::unique_ptr<char[]> data;
    };
    using BufferPtr = std::unique_ptr<CaptureBuffer>;

    bool OpenWaveFile();
    void CloseWaveFile();
    void WriteSamples(const char *data, std::uint32_t count);
    void writeNewBytes(wavein::Buffer &buffer, std::uint32_t recorded);
    void onPartTimer();
    void noteNoRoom();
    void noteNotStarted(const char *what, int error);
    void giveUpFile(const char *line);

    void updateOpenInput();
    wavein::Handle takeOpenInput(const wavein::Format &format, const QString &source);
    void closeOpenInput();
    unsigned preRollMs() const;

    BufferPtr newBuffer() const;
    BufferPtr queueNewBuffer(const char *addFailureLine);
    void topUpBuffers();
    void retryReplacements();
    BufferPtr takeBuffer(const wavein::Buffer *buffer);
    void releaseStaleBuffers();

    const TapevineProperties &m_properties;
    std::unique_ptr<QObject> m_window;
    QTimer m_partTimer;
    QTimer m_inputTimer;

    BufferPtr NextBuffer;    // the newer queued buffer, waiting behind CurrentBuffer
    BufferPtr CurrentBuffer; // the older one: the buffer the device is filling
    wavein::Handle WaveIn = nullptr;
    CRiffFile WaveFile;
    bool FileIsOpen = false;    // the file is open with its data chunk ready for samples
    bool RecordingFlag = false; // from a successful device start until a successful stop
    // InputMissingMs as the device last told it when it was closed.
    std::int32_t m_missingMs = 0;
    bool m_diskFull = false;
    // The input kept open while no call records, listening, in the format it was opened with;
    // the format the recording's device was opened with.
    wavein::Handle m_openInput = nullptr;
    wavein::Format m_openFormat{};
    // The source the open input was opened on: another chosen opens it again.
    QString m_openSource;
    wavein::Format m_recordFormat{};
    bool m_openInputFailed = false;
};
