// The capture engine: RecordStart, RecordStop, the two queued buffers and the WAVE file they
// are written to.
#include "control/capture_engine.h"

#include "control/control_error.h"
#include "control/control_window.h"
#include "control/debug_line.h"

#include "platform/ole/automation_error.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Whether an errno value says the file has no room: the disk or the quota is full, or the file
// reached the largest size it may have.
bool isNoRoom(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

} // namespace

CaptureEngine::CaptureEngine(const TapevineProperties &properties)
    : m_properties(properties), m_window(std::make_unique<ControlWindow>(*this))
{
    // On time rather than coarse, so the part filled so far is never older than the interval.
    m_partTimer.setTimerType(Qt::PreciseTimer);
    m_partTimer.callOnTimeout([this] { onPartTimer(); });
    m_inputTimer.setSingleShot(true);
    m_inputTimer.callOnTimeout([this] { updateOpenInput(); });
}

CaptureEngine::~CaptureEngine()
{
    // A device that is still open, recording or left open by a failed start, is stopped, so it
    // never fills a buffer released below.
    if (WaveIn) {
        try {
            RecordStop();
        } catch (const AutomationError &) {
        }
    }
    RecordingFlag = false;
    FileIsOpen = false;
    closeOpenInput();
    releaseStaleBuffers();
}

std::int16_t CaptureEngine::RecordStart()
{
    const TapevineProperties &p = m_properties;
    if (p.FileName.isEmpty()) {
        debugLine(lcCapture, "No FileName\n");
        raiseControlError(ControlError::NoFileName);
    }
    // The device is busy with the running recording: a second open is refused, and the running
    // recording keeps its device, buffers and file.
    if (RecordingFlag) {
        debugLine(lcCapture, "Error opening input device\n");
        raiseControlError(ControlError::DeviceNotOpened);
    }
    // A device left open by a failed start is closed first, as the next stop would close it.
    if (WaveIn) {
        wavein::reset(WaveIn);
        if (wavein::close(WaveIn) != wavein::Ok) {
            debugLine(lcCapture, "Error opening input device\n");
            raiseControlError(ControlError::DeviceNotOpened);
        }
        WaveIn = nullptr;
    }
    releaseStaleBuffers();

    m_missingMs = 0;
    m_diskFull = false;
    // The open input records from the moment of this call, with what it kept from before.
    wavein::Handle device = takeOpenInput(p.format(), p.InputDevice);
    wavein::Result opened = wavein::Ok;
    if (!device)
        opened = wavein::open(&device, p.format(), m_window.get(), p.InputDevice.toStdString());
    if (opened != wavein::Ok) {
        debugLine(lcCapture, "Error opening input device\n");
        // A process short of memory looks to its container like a missing sound server unless
        // it is said.
        if (opened == wavein::NoMemory)
            raiseControlError(ControlError::DeviceNotOpened, "There is not enough memory.");
        raiseControlError(ControlError::DeviceNotOpened);
    }
    WaveIn = device;
    m_recordFormat = p.format();

    BufferPtr first = queueNewBuffer("Error adding wave buffer\n");
    if (!first)
        raiseControlError(ControlError::NoBufferMemory);
    CurrentBuffer = std::move(first);
    BufferPtr second = queueNewBuffer("Error adding wave buffer\n");
    if (!second)
        raiseControlError(ControlError::NoBufferMemory);
    NextBuffer = std::move(second);

    // With the input open the device listens from now on, across the stop, for the next call.
    if ((p.InputOpen && wavein::listen(WaveIn, preRollMs()) != wavein::Ok) ||
        wavein::start(WaveIn) != wavein::Ok) {
        debugLine(lcCapture, "Error Starting recording mode\n");
        raiseControlError(ControlError::StartFailed);
    }
    RecordingFlag = true;
    m_partTimer.start(PartWriteMs);

    // The file is created after the device has started; nothing is lost, since the first
    // completion is handled only after this call has returned.
    return OpenWaveFile() ? -1 : 0;
}

bool CaptureEngine::OpenWaveFile()
{
    if (FileIsOpen)
        return false;
    const TapevineProperties &p = m_properties;
    // A disk that fills up mid-write leaves the file on a whole frame of the recording.
    WaveFile.setFrameSize(p.BlockAlign > 0 ? std::uint32_t(p.BlockAlign) : 1);
    if (!WaveFile.Open(p.FileName,
                       CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite,
                       CRiffFile::fourCC("WAVE"))) {
        debugLine(lcCapture, "The output file could not be opened.\n");
        noteNotStarted("could not be created", WaveFile.openError());
        raiseControlError(ControlError::FileNotCreated);
    }
    if (!WaveFile.CreateChunk(CRiffFile::fourCC("fmt "), pcmwave::FormatRecordBytes)) {
        giveUpFile("Failed to create fmt chunk\n");
        return false;
    }
    char record[pcmwave::FormatRecordBytes];
    pcmwave::writeFormatRecord(p.format(), record);
    if (WaveFile.Write(record, sizeof record) != sizeof record) {
        giveUpFile("The WAVE file format chunk could not be written.\n");
        return false;
    }
    WaveFile.Ascend();
    if (!WaveFile.CreateChunk(CRiffFile::fourCC("data"), 0)) {
        giveUpFile("Failed to create data chunk\n");
        return false;
    }
    FileIsOpen = true;
    return true;
}

// After a failed chunk header the file is given up at once rather than held open until the
// engine goes away, and it goes with the start: nothing is recorded into it.
void CaptureEngine::giveUpFile(const char *line)
{
    debugLine(lcCapture, line);
    const int error = WaveFile.writeError();
    WaveFile.discard();
    noteNotStarted("could not be given its headers", error);
}

// A start whose file could not be had records nothing, whatever the device does: said once,
// with the system's reason, and read as DiskFull when that reason is room.
void CaptureEngine::noteNotStarted(const char *what, int error)
{
    if (isNoRoom(error))
        m_diskFull = true;
    qCWarning(lcCapture).nospace()
        << "The call file " << m_properties.FileName << " " << what << ": "
        << (error != 0 ? std::strerror(error) : "it is full") << ". The recording did not start.";
}

long CaptureEngine::OnWaveInData(wavein::Handle, wavein::Buffer *buffer)
{
    // Only a buffer of this engine's is handled, and it is released once handled.
    BufferPtr done = takeBuffer(buffer);
    if (!done)
        return 0;
    if (WaveIn) {
        // The replacement is queued before the filled buffer is written, so the device always
        // has a buffer waiting while the file is written.
        if (RecordingFlag)
            topUpBuffers();
        if (wavein::unprepareBuffer(WaveIn, buffer) != wavein::Ok)
            debugLine(lcCapture, "Error unpreparing header\n");
        writeNewBytes(*buffer, buffer->bytesRecorded);
    }
    return 0;
}

void CaptureEngine::WriteSamples(const char *data, std::uint32_t count)
{
    if (!FileIsOpen)
        return;
    WaveFile.Write(data, std::int32_t(count));
    // A recording cut off by a crash or a kill then loses only the buffer the device was
    // filling: the sizes already describe every buffer written before it.
    WaveFile.updateSizes();
    noteNoRoom();
}

// A write refused for want of room loses the rest of the call unless someone acts: it is told
// once a recording, with the system's reason, and read by containers as DiskFull. Other write
// failures are not about room, and the next buffer may well get through.
void CaptureEngine::noteNoRoom()
{
    const int error = WaveFile.writeError();
    if (m_diskFull || !isNoRoom(error))
        return;
    m_diskFull = true;
    qCWarning(lcCapture).nospace() << "The call file " << m_properties.FileName
                                   << " has no room for more audio: " << std::strerror(error)
                                   << ". The recording goes on, keeping what reached the disk.";
}

// Writes what buffer holds beyond the part of it already in the file, up to `recorded` bytes.
// The buffer's user word counts that part, so each byte reaches the file once and in order,
// whether it goes while the buffer is being filled or once it is done.
void CaptureEngine::writeNewBytes(wavein::Buffer &buffer, std::uint32_t recorded)
{
    const auto written = std::uint32_t(buffer.user);
    if (recorded <= written)
        return;
    WriteSamples(buffer.data + written, recorded - written);
    buffer.user = recorded;
}

// Every PartWriteMs while recording. A buffer of a second or more would otherwise reach the
// file only when full, and a kill would take all of it; and a device left without a buffer by
// failed replacements would otherwise wait for a completion that can no longer come.
void CaptureEngine::onPartTimer()
{
    retryReplacements();
    if (CurrentBuffer)
        writeNewBytes(CurrentBuffer->header,
                      wavein::bytesRecordedSoFar(WaveIn, &CurrentBuffer->header));
}

std::int16_t CaptureEngine::RecordStop()
{
    wavein::reset(WaveIn);
    const std::uint64_t dropped = wavein::droppedFrames(WaveIn);
    const std::int32_t missingMs = InputMissingMs();
    // The open input goes on listening on the recording's device while the format still fits.
    const bool keepOpen = WaveIn && m_properties.InputOpen && !m_openInput &&
                          m_recordFormat == m_properties.format() &&
                          wavein::listen(WaveIn, preRollMs()) == wavein::Ok;
    if (keepOpen) {
        m_openInput = WaveIn;
        m_openFormat = m_recordFormat;
    } else if (wavein::close(WaveIn) != wavein::Ok) {
        debugLine(lcCapture, "Error Closing wave device");
        raiseControlError(ControlError::StopFailed);
    }
    // A gap in a call is never silent: what the device had to drop is told when it closes.
    if (dropped != 0)
        qCWarning(lcCapture).nospace() << "The input device dropped " << dropped
                                       << " frames while no buffer was free: the recording "
                                          "has gaps.";
    m_missingMs = missingMs;
    RecordingFlag = false;
    m_partTimer.stop();
    CloseWaveFile();
    WaveIn = nullptr;
    if (!keepOpen)
        inputChanged();
    return -1;
}

void CaptureEngine::inputChanged()
{
    if (!RecordingFlag)
        m_inputTimer.start(0);
}

// Brings the open input in line with InputOpen, PreRollMs and the format. A device that cannot
// be opened is told once, with the device's reason, and tried again while it is wanted: the
// level is not shown meanwhile, and RecordStart opens its device as it always does.
void CaptureEngine::updateOpenInput()
{
    const TapevineProperties &p = m_properties;
    if (RecordingFlag)
        return;
    if (m_openInput &&
        (!p.InputOpen || !(m_openFormat == p.format()) || m_openSource != p.InputDevice))
        closeOpenInput();
    if (!p.InputOpen) {
        m_openInputFailed = false;
        return;
    }
    if (m_openInput) {
        wavein::listen(m_openInput, preRollMs());
        return;
    }
    wavein::Handle device = nullptr;
    wavein::Result r =
        wavein::open(&device, p.format(), m_window.get(), p.InputDevice.toStdString());
    if (r == wavein::Ok) {
        r = wavein::listen(device, preRollMs());
        if (r != wavein::Ok) {
            wavein::reset(device);
            wavein::close(device);
        }
    }
    if (r != wavein::Ok) {
        if (!m_openInputFailed)
            qCWarning(lcCapture).nospace()
                << "The input cannot be kept open while no call records (device result " << r
                << "): its level is not read until it opens; it is tried again every "
                << InputRetryMs / 1000 << " s, and Record opens it as before";
        m_openInputFailed = true;
        m_inputTimer.start(InputRetryMs);
        return;
    }
    if (m_openInputFailed)
        qCInfo(lcCapture) << "The input is open again";
    m_openInputFailed = false;
    m_openInput = device;
    m_openFormat = p.format();
    m_openSource = p.InputDevice;
}

// The open input, for a recording in `format` from `source`; none when there is none in that
// format from that source (one in another format, or of another source, is closed).
wavein::Handle CaptureEngine::takeOpenInput(const wavein::Format &format, const QString &source)
{
    m_inputTimer.stop();
    if (m_openInput && (!(m_openFormat == format) || m_openSource != source))
        closeOpenInput();
    return std::exchange(m_openInput, nullptr);
}

void CaptureEngine::closeOpenInput()
{
    if (!m_openInput)
        return;
    wavein::reset(m_openInput);
    wavein::close(m_openInput);
    m_openInput = nullptr;
}

unsigned CaptureEngine::preRollMs() const
{
    return unsigned(std::clamp(m_properties.PreRollMs, 0, TapevineProperties::MaxPreRollMs));
}

std::int16_t CaptureEngine::InputPeak()
{
    return std::int16_t(wavein::takePeak(WaveIn ? WaveIn : m_openInput));
}

bool CaptureEngine::InputLost()
{
    // Asked of the device when read, so a server that froze or went away, and so delivers
    // nothing at all, is noticed as surely as one that dropped input. A drop is held for a
    // while, so a container that reads a few times a second sees it.
    if (!RecordingFlag)
        return false;
    return wavein::msSinceInput(WaveIn) > InputSilenceMs ||
           wavein::msSinceMissing(WaveIn) < InputSilenceMs;
}

std::int32_t CaptureEngine::InputMissingMs()
{
    if (!WaveIn)
        return m_missingMs;
    return std::int32_t(std::min<std::uint64_t>(wavein::msMissing(WaveIn), INT32_MAX));
}

void CaptureEngine::CloseWaveFile()
{
    if (!FileIsOpen)
        return;
    // The reset has completed both queued buffers. Their completions are handled only after
    // this call, so what they hold is written here, oldest first: the one being filled, and
    // the one behind it when the handler was late.
    for (CaptureBuffer *b : {CurrentBuffer.get(), NextBuffer.get()}) {
        if (b)
            writeNewBytes(b->header, b->header.bytesRecorded);
    }
    WaveFile.Ascend();
    WaveFile.Close();
    noteNoRoom();
    FileIsOpen = false;
}

// A buffer of BufferSize bytes, or none when the memory cannot be had. A size of 0 or below
// gets no data block, and the device refuses to prepare it. The block is not cleared: the
// device fills it before anyone reads it.
CaptureEngine::BufferPtr CaptureEngine::newBuffer() const
{
    try {
        auto buffer = std::make_unique<CaptureBuffer>();
        const std::int32_t size = m_properties.BufferSize;
        if (size > 0) {
            buffer->data = std::make_unique_for_overwrite<char[]>(std::size_t(size));
            buffer->header.data = buffer->data.get();
        }
        buffer->header.length = size;
        return buffer;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Allocates, prepares and queues one buffer; on failure writes the debug line and releases it.
CaptureEngine::BufferPtr CaptureEngine::queueNewBuffer(const char *addFailureLine)
{
    BufferPtr buffer = newBuffer();
    if (!buffer || wavein::prepareBuffer(WaveIn, &buffer->header) != wavein::Ok) {
        debugLine(lcCapture, "Error preparing header\n");
        return nullptr;
    }
    if (wavein::addBuffer(WaveIn, &buffer->header) != wavein::Ok) {
        debugLine(lcCapture, addFailureLine);
        wavein::unprepareBuffer(WaveIn, &buffer->header);
        return nullptr;
    }
    return buffer;
}

// Queues fresh buffers until two are at the device again. After a replacement failed, recording
// goes on with the buffer still queued, and the next completion tries again; with none left, the
// part timer does, and the device holds its input for the buffers queued then.
void CaptureEngine::topUpBuffers()
{
    while (!NextBuffer) {
        BufferPtr fresh = queueNewBuffer("Error adding buffer\n");
        if (!fresh)
            return;
        (CurrentBuffer ? NextBuffer : CurrentBuffer) = std::move(fresh);
    }
}

// Queues the buffers that failed replacements left missing, while recording; a new BufferSize
// applies to them.
void CaptureEngine::retryReplacements()
{
    if (RecordingFlag && WaveIn)
        topUpBuffers();
}

// Takes a buffer out of the two references, keeping CurrentBuffer the older of what remains;
// none when it is neither.
CaptureEngine::BufferPtr CaptureEngine::takeBuffer(const wavein::Buffer *buffer)
{
    BufferPtr taken;
    if (CurrentBuffer && &CurrentBuffer->header == buffer) {
        taken = std::move(CurrentBuffer);
        CurrentBuffer = std::move(NextBuffer);
    } else if (NextBuffer && &NextBuffer->header == buffer) {
        taken = std::move(NextBuffer);
    }
    return taken;
}

// Buffers of a finished device whose completions are still posted: they are handled now, which
// only releases them, so none of them is taken for a buffer of the next recording.
void CaptureEngine::releaseStaleBuffers()
{
    QCoreApplication::sendPostedEvents(m_window.get(), wavein::DataEvent::eventType());
    CurrentBuffer.reset();
    NextBuffer.reset();
}
