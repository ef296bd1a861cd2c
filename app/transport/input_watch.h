#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace files {
class FolderProbe;
}

class RecorderHost;
class TransportPanel;

// What the operator is told of a call while it records: the input level on the panel's level
// bar, with a red mark for a while after it clipped, and in place of
// lblCurrentCaption's "Record Time" the most pressing warning of five, each shown while its
// cause lasts:
//   DISK FULL (red)   the recorder could not write the call for want of room
//   NO INPUT  (red)   the recorder gets no input
//   NO FOLDER (amber) the calls folder does not answer (a share gone, a folder removed); the
//                     call goes on and is kept at Stop, so it is not the operator's to act on
//                     at once
//   DISK LOW  (amber) the recording's disk holds less than ten minutes at the call's rate
//   SILENT    (amber) the input has stayed below -60 dBFS for five seconds: a dead line
// The recording itself is never touched.
class InputWatch
{
public:
    InputWatch();
    ~InputWatch();
    InputWatch(const InputWatch &) = delete;
    InputWatch &operator=(const InputWatch &) = delete;

    // In rising order of urgency.
    enum class Warning { None, Silent, DiskLow, NoFolder, NoInput, DiskFull };

    // How many ticks the clip mark stays after the input last reached full scale: about two
    // seconds at tmrElapsed's 102 ms, long enough to be seen.
    static constexpr int ClipHoldTicks = 20;
    // The least peak that is not silence: -60 dBFS of full scale, 32767 / 1000, rounded up.
    static constexpr int SilenceLevel = 33;
    // How long the input stays below SilenceLevel before the line counts as dead, in ms.
    static constexpr quint32 SilenceMs = 5000;
    // Recording time left in the calls folder below which the disk counts as low, in seconds.
    static constexpr quint64 DiskLowSeconds = 10 * 60;
    // How often the free space is read and the calls folder asked whether it answers: minutes
    // of room left do not need reading ten times a second, and each read walks the folder's
    // path.
    static constexpr quint32 RoomCheckMs = 1000;

    static inline const QColor RedGround{192, 0, 0};
    static inline const QColor AmberGround{255, 176, 0};

    // Watches a recording that began at `now` (the transport's millisecond clock), written to
    // recordedInto at bytesPerSecond (0 when unknown: the disk is then not judged), for the
    // calls folder callsFolder (the same folder, or the share a spool is published to: share
    // true, and the folder found on this machine's own disk then counts as away).
    void start(TransportPanel &panel, const QString &recordedInto, const QString &callsFolder,
               bool share, quint32 bytesPerSecond, quint32 now);
    // Reads the recorder's InputPeak, InputLost and DiskFull, the free space of the folder
    // recorded into and whether the calls folder answers, those two once RoomCheckMs have
    // passed since they were last read, and shows what they say; a read that fails changes
    // nothing it would have told.
    void tick(const RecorderHost &recorder, quint32 now);
    // Leaves the level bar empty and gives lblCurrentCaption its own look again.
    void stop();
    // Called as DISK LOW begins, once until its cause has gone again.
    void setDiskLowBegan(std::function<void()> began) { m_diskLowBegan = std::move(began); }

    Warning shown() const { return m_shown; }
    bool lost() const { return active(Warning::NoInput); }

private:
    bool active(Warning w) const { return m_active[std::size_t(w)]; }
    // Sets a cause; true when it has just begun.
    bool setActive(Warning w, bool on);
    void readPeak(const RecorderHost &recorder, quint32 now);
    void readLost(const RecorderHost &recorder);
    void readDiskFull(const RecorderHost &recorder);
    void checkRoom(quint32 now);
    void checkFolder();
    void show(Warning w);

    TransportPanel *m_panel = nullptr;
    QString m_recordedInto;
    QString m_callsFolder;
    std::unique_ptr<files::FolderProbe> m_folderProbe;
    bool m_share = false;
    quint32 m_bytesPerSecond = 0;
    // When the free space was last read, or nothing before the first tick's read.
    std::optional<quint32> m_roomCheckedAt;
    int m_clipTicks = 0;
    // The clock at the last tick, or at the start.
    quint32 m_lastTick = 0;
    // Since when the input has stayed below SilenceLevel, as far as the ticks tell: from the
    // tick before the first quiet one, since a peak covers the time since the last read.
    std::optional<quint32> m_quietSince;
    std::array<bool, 6> m_active{};
    Warning m_shown = Warning::None;
    std::function<void()> m_diskLowBegan;
};
