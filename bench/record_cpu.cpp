// Records for a given time through the real capture driver (the default source), as the
// program does, and reports the CPU the process used: in all, and while recording.
//
//   record_cpu [--meter | --idle] SECONDS FILE [BUFFER_BYTES [RATE BITS CHANNELS]]
//
// With --meter it reads InputPeak, InputLost and DiskFull and the free space of the file's
// folder every 102 ms while recording, as the program's record-time tick does. With --idle it
// records nothing: it keeps the input open (InputOpen, as the program does from start-up) for
// SECONDS and reads InputPeak every 102 ms, as a meter shown while idle would; FILE is not
// made.
//
// 44100 Hz, 16-bit stereo unless RATE, BITS and CHANNELS say otherwise; the buffers are the
// program's own, four bytes for every sample a second (176,400 bytes: one second at 44100 Hz
// 16-bit stereo), unless BUFFER_BYTES says otherwise. Prints key=value lines on standard
// output.
#include "bench/bench_support.h"

#include "interface/tapevine_dispatch.h"
#include "platform/ole/automation_error.h"
#include "platform/ole/dispatch_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/statvfs.h>

namespace {

double cpuSeconds(const rusage &u)
{
    return double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6 +
           double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

rusage self()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool meter = argc > 1 && std::strcmp(argv[1], "--meter") == 0;
    const bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    if (meter || idle) {
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 4 && argc != 7) {
        std::fprintf(stderr,
                     "usage: record_cpu [--meter | --idle] SECONDS FILE [BUFFER_BYTES [RATE BITS "
                     "CHANNELS]]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int rate = argc == 7 ? std::atoi(argv[4]) : 44100;
    const int bits = argc == 7 ? std::atoi(argv[5]) : 16;
    const int channels = argc == 7 ? std::atoi(argv[6]) : 2;
    const std::int32_t bufferBytes = argc > 3 ? std::int32_t(std::atol(argv[3])) : 4 * rate;

    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    bench::setFormat(ctrl, rate, bits, channels, bufferBytes);
    ctrl.properties().FileName = file;

    rusage atStart{};
    QElapsedTimer wall;
    double started = 0;  // RecordStart returned
    double stopping = 0; // RecordStop called
    double stopped = 0;  // RecordStop returned
    auto now = [&] { return double(wall.nsecsElapsed()) / 1e9; };
    int status = 0;
    QTimer meterTick;
    meterTick.setInterval(102);
    int loudest = 0;
    bool lost = false;
    bool full = false;
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (!idle)
        QObject::connect(&meterTick, &QTimer::timeout, &app, [&] {
            loudest = std::max<int>(loudest, ctrl.InputPeak());
            lost = ctrl.InputLost() || lost;
            full = ctrl.DiskFull() || full;
            struct statvfs fs;
            ::statvfs(folder.constData(), &fs);
        });
    if (idle) {
        DispatchClient(control.get()).put(DTapevine::InputOpen, Variant::fromBool(true));
        QObject::connect(&meterTick, &QTimer::timeout, &app,
                         [&] { loudest = std::max<int>(loudest, ctrl.InputPeak()); });
    }
    QTimer::singleShot(0, &app, [&] {
        atStart = self();
        wall.start();
        if (idle) {
            meterTick.start();
            QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
                stopping = now();
                app.quit();
            });
            return;
        }
        try {
            ctrl.RecordStart();
        } catch (const AutomationError &e) {
            std::fprintf(stderr, "record_cpu: cannot start: %s\n", e.what());
            status = 1;
            app.quit();
            return;
        }
        started = now();
        if (meter)
            meterTick.start();
        // A coarse timer may be off by a twentieth of its interval.
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
            stopping = now();
            meterTick.stop();
            try {
                ctrl.RecordStop();
            } catch (const AutomationError &e) {
                std::fprintf(stderr, "record_cpu: cannot stop: %s\n", e.what());
                status = 1;
            }
            stopped = now();
            app.quit();
        });
    });
    app.exec();
    if (status != 0)
        return status;

    const rusage atEnd = self();
    // How long starting and stopping took, and the time in between: what the file can hold.
    std::printf("start_seconds=%.6f\n", started);
    std::printf("recording_seconds=%.6f\n", stopping - started);
    std::printf("stop_seconds=%.6f\n", stopped - stopping);
    std::printf("cpu_recording_seconds=%.6f\n", cpuSeconds(atEnd) - cpuSeconds(atStart));
    std::printf("cpu_process_seconds=%.6f\n", cpuSeconds(atEnd));
    std::printf("max_rss_bytes=%ld\n", atEnd.ru_maxrss * 1024L);
    if (meter || idle) {
        std::printf("loudest_peak=%d\n", loudest);
        std::printf("input_lost=%d\n", lost ? 1 : 0);
        std::printf("disk_full=%d\n", full ? 1 : 0);
    }
    return 0;
}
