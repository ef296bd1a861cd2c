// CTapevineCtrl, the capture engine part: RecordStart, RecordStop, the two queued buffers and the
// WAVE file they are written to.
#include "control/control_error.h"
#include "control/control_window.h"
#include "control/debug_line.h"
#include "control/tapevine_ctrl.h"

#include "platform/ole/automation_error.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

void releaseBuffer(wavein::Buffer *buffer)
{
    if (!buffer)
        return;
    delete[] buffer->data;
    buffer->data = nullptr;
    delete buffer;
}

} // namespace

CTapevineCtrl::~CTapevineCtrl()
{
    // A device that is still open, recording or left open by a failed start, is stopped, so it
    // never fills a buffer released below.
    if (WaveIn) {
        try {
            RecordStop();
        } catch (const AutomationError &) {
        }
    }
    RecordingFlag = 0;
    FileIsOpen = 0;
    releaseStaleBuffers();
    releaseBuffer(CurrentBuffer);
    releaseBuffer(NextBuffer);
}

std::int16_t CTapevineCtrl::RecordStart()
{
    const Properties &p = m_properties;
    if (p.FileName.isEmpty()) {
        debugLine(lcCapture, "No FileName\n");
        raiseControlError(ControlError::NoFileName);
    }
    // The device is busy with the running recording: a second open is refused, and the running
    // recording keeps its device, buffers and file.
    if (RecordingFlag == 1) {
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

    wavein::Format format;
    format.formatTag = std::uint16_t(p.Format);
    format.channels = std::uint16_t(p.Channels);
    format.samplesPerSec = std::uint32_t(p.SamplesPerSec);
    format.avgBytesPerSec = std::uint32_t(p.AvgBytesPerSec);
    format.blockAlign = std::uint16_t(p.BlockAlign);
    format.bitsPerSample = std::uint16_t(p.BitsPerSample);
    format.extraSize = 0;

    m_missingMs = 0;
    m_diskFull = false;
    wavein::Handle device = nullptr;
    if (wavein::open(&device, format, m_window.get()) != wavein::Ok) {
        debugLine(lcCapture, "Error opening input device\n");
        raiseControlError(ControlError::DeviceNotOpened);
    }
    WaveIn = device;

    wavein::Buffer *first = queueNewBuffer("Error adding wave buffer\n");
    if (!first)
        raiseControlError(ControlError::NoBufferMemory);
    CurrentBuffer = first;
    wavein::Buffer *second = queueNewBuffer("Error adding wave buffer\n");
    if (!second)
        raiseControlError(ControlError::NoBufferMemory);
    NextBuffer = second;

    if (wavein::start(WaveIn) != wavein::Ok) {
        debugLine(lcCapture, "Error Starting recording mode\n");
        raiseControlError(ControlError::StartFailed);
    }
    RecordingFlag = 1;
    m_partTimer.start(PartWriteMs);

    // The file is created after the device has started; nothing is lost, since the first
    // completion is handled only after this call has returned.
    return OpenWaveFile() == 1 ? -1 : 0;
}

int CTapevineCtrl::OpenWaveFile()
{
    if (FileIsOpen != 0)
        return 0;
    const Properties &p = m_properties;
    // A disk that fills up mid-write leaves the file on a whole frame of the recording.
    WaveFile.setFrameSize(p.BlockAlign > 0 ? std::uint32_t(p.BlockAlign) : 1);
    if (!WaveFile.Open(p.FileName,
                       CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite,
                       CRiffFile::fourCC("WAVE"))) {
        noteNoRoom();
        debugLine(lcCapture, "The output file could not be opened.\n");
        raiseControlError(ControlError::FileNotCreated);
    }
    // After a failed chunk header the file is given up at once rather than held open until
    // the control goes away.
    if (!WaveFile.CreateChunk(CRiffFile::fourCC("fmt "), 16)) {
        debugLine(lcCapture, "Failed to create fmt chunk\n");
        WaveFile.Close();
        noteNoRoom();
        return 0;
    }
    char record[16];
    qToLittleEndian<std::int16_t>(p.Format, record);
    qToLittleEndian<std::int16_t>(p.Channels, record + 2);
    qToLittleEndian<std::int32_t>(p.SamplesPerSec, record + 4);
    qToLittleEndian<std::int32_t>(p.AvgBytesPerSec, record + 8);
    qToLittleEndian<std::int16_t>(p.BlockAlign, record + 12);
    qToLittleEndian<std::int16_t>(p.BitsPerSample, record + 14);
    if (WaveFile.Write(record, sizeof record) != sizeof record) {
        debugLine(lcCapture, "The WAVE file format chunk could not be written.\n");
        WaveFile.Close();
        noteNoRoom();
        return 0;
    }
    WaveFile.Ascend();
    if (!WaveFile.CreateChunk(CRiffFile::fourCC("data"), 0)) {
        debugLine(lcCapture, "Failed to create data chunk\n");
        WaveFile.Close();
        noteNoRoom();
        return 0;
    }
    FileIsOpen = 1;
    return 1;
}

long CTapevineCtrl::OnWaveInData(wavein::Handle, wavein::Buffer *buffer)
{
    if (WaveIn) {
        // The replacement is queued before the filled buffer is written, so the device always
        // has a buffer waiting while the file is written.
        if (RecordingFlag == 1) {
            forgetBuffer(buffer);
            topUpBuffers();
        }
        if (wavein::unprepareBuffer(WaveIn, buffer) != wavein::Ok)
            debugLine(lcCapture, "Error unpreparing header\n");
        writeNewBytes(buffer, buffer->bytesRecorded);
    }
    forgetBuffer(buffer);
    releaseBuffer(buffer);
    return 0;
}

void CTapevineCtrl::WriteSamples(const char *data, std::uint32_t count)
{
    if (FileIsOpen != 1)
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
void CTapevineCtrl::noteNoRoom()
{
    const int error = WaveFile.writeError();
    if (m_diskFull || (error != ENOSPC && error != EFBIG && error != EDQUOT))
        return;
    m_diskFull = true;
    qCWarning(lcCapture).nospace() << "The call file " << m_properties.FileName
                                   << " has no room for more audio: " << std::strerror(error)
                                   << ". The recording goes on, keeping what reached the disk.";
}

// Writes what buffer holds beyond the part of it already in the file, up to `recorded` bytes.
// The buffer's user word counts that part, so each byte reaches the file once and in order,
// whether it goes while the buffer is being filled or once it is done.
void CTapevineCtrl::writeNewBytes(wavein::Buffer *buffer, std::uint32_t recorded)
{
    const auto written = std::uint32_t(buffer->user);
    if (recorded <= written)
        return;
    WriteSamples(buffer->data + written, recorded - written);
    buffer->user = recorded;
}

// Every PartWriteMs while recording. A buffer of a second or more would otherwise reach the
// file only when full, and a kill would take all of it; and a device left without a buffer by
// failed replacements would otherwise wait for a completion that can no longer come.
void CTapevineCtrl::onPartTimer()
{
    retryReplacements();
    if (CurrentBuffer)
        writeNewBytes(CurrentBuffer, wavein::bytesRecordedSoFar(WaveIn, CurrentBuffer));
}

std::int16_t CTapevineCtrl::RecordStop()
{
    wavein::reset(WaveIn);
    const std::uint64_t dropped = wavein::droppedFrames(WaveIn);
    const std::int32_t missingMs = InputMissingMs();
    if (wavein::close(WaveIn) != wavein::Ok) {
        debugLine(lcCapture, "Error Closing wave device");
        raiseControlError(ControlError::StopFailed);
    }
    // A gap in a call is never silent: what the device had to drop is told when it closes.
    if (dropped != 0)
        qCWarning(lcCapture).nospace() << "The input device dropped " << dropped
                                       << " frames while no buffer was free: the recording "
                                          "has gaps.";
    m_missingMs = missingMs;
    RecordingFlag = 0;
    m_partTimer.stop();
    CloseWaveFile();
    WaveIn = nullptr;
    return -1;
}

std::int16_t CTapevineCtrl::InputPeak()
{
    return std::int16_t(wavein::takePeak(WaveIn));
}

bool CTapevineCtrl::InputLost()
{
    // Asked of the device when read, so a server that froze or went away, and so delivers
    // nothing at all, is noticed as surely as one that dropped input. A drop is held for a
    // while, so a container that reads a few times a second sees it.
    if (RecordingFlag != 1)
        return false;
    return wavein::msSinceInput(WaveIn) > InputSilenceMs ||
           wavein::msSinceMissing(WaveIn) < InputSilenceMs;
}

std::int32_t CTapevineCtrl::InputMissingMs()
{
    if (!WaveIn)
        return m_missingMs;
    return std::int32_t(std::min<std::uint64_t>(wavein::msMissing(WaveIn), INT32_MAX));
}

void CTapevineCtrl::CloseWaveFile()
{
    if (FileIsOpen != 1)
        return;
    // The reset has completed both queued buffers. Their completions are handled only after
    // this call, so what they hold is written here, oldest first: the one being filled, and
    // the one behind it when the handler was late.
    for (wavein::Buffer *b : {CurrentBuffer, NextBuffer}) {
        if (b)
            writeNewBytes(b, b->bytesRecorded);
    }
    WaveFile.Ascend();
    WaveFile.Close();
    noteNoRoom();
    FileIsOpen = 0;
}

// A buffer of BufferSize bytes, or none when the memory cannot be had. A size of 0 or below
// gets no data block, and the device refuses to prepare it.
wavein::Buffer *CTapevineCtrl::newBuffer() const
{
    auto *buffer = new (std::nothrow) wavein::Buffer{};
    if (!buffer)
        return nullptr;
    const std::int32_t size = m_properties.BufferSize;
    if (size > 0) {
        buffer->data = new (std::nothrow) char[std::size_t(size)];
        if (!buffer->data) {
            delete buffer;
            return nullptr;
        }
    }
    buffer->length = size;
    return buffer;
}

// Allocates, prepares and queues one buffer; on failure writes the debug line and releases it.
wavein::Buffer *CTapevineCtrl::queueNewBuffer(const char *addFailureLine)
{
    wavein::Buffer *buffer = newBuffer();
    if (!buffer || wavein::prepareBuffer(WaveIn, buffer) != wavein::Ok) {
        debugLine(lcCapture, "Error preparing header\n");
        releaseBuffer(buffer);
        return nullptr;
    }
    if (wavein::addBuffer(WaveIn, buffer) != wavein::Ok) {
        debugLine(lcCapture, addFailureLine);
        wavein::unprepareBuffer(WaveIn, buffer);
        releaseBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

// Queues fresh buffers until two are at the device again. After a replacement failed, recording
// goes on with the buffer still queued, and the next completion tries again; with none left, the
// part timer does, and the device holds its input for the buffers queued then.
void CTapevineCtrl::topUpBuffers()
{
    while (!NextBuffer) {
        wavein::Buffer *fresh = queueNewBuffer("Error adding buffer\n");
        if (!fresh)
            return;
        (CurrentBuffer ? NextBuffer : CurrentBuffer) = fresh;
    }
}

// Queues the buffers that failed replacements left missing, while recording; a new BufferSize
// applies to them.
void CTapevineCtrl::retryReplacements()
{
    if (RecordingFlag == 1 && WaveIn)
        topUpBuffers();
}

// Drops a buffer from the two references, keeping CurrentBuffer the older of what remains.
void CTapevineCtrl::forgetBuffer(const wavein::Buffer *buffer)
{
    if (CurrentBuffer == buffer) {
        CurrentBuffer = NextBuffer;
        NextBuffer = nullptr;
    } else if (NextBuffer == buffer) {
        NextBuffer = nullptr;
    }
}

// Buffers of a finished device whose completions are still posted: they are handled now, which
// only releases them, so none of them is taken for a buffer of the next recording.
void CTapevineCtrl::releaseStaleBuffers()
{
    QCoreApplication::sendPostedEvents(m_window.get(), wavein::DataEvent::eventType());
    releaseBuffer(CurrentBuffer);
    releaseBuffer(NextBuffer);
    CurrentBuffer = NextBuffer = nullptr;
}
