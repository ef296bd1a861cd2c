// Records for a given time through the real capture driver (the default source), as the
// program does, and reports the CPU the process used: in all, and while recording.
//
//   record_cpu SECONDS FILE [BUFFER_BYTES]
//
// 44100 Hz, 16-bit stereo; the buffers hold four seconds unless BUFFER_BYTES says otherwise.
// Prints key=value lines on standard output.
#include "bench/bench_support.h"

#include "platform/ole/automation_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SECONDS FILE [BUFFER_BYTES]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    constexpr int Rate = 44100;
    const std::int32_t bufferBytes = argc > 3 ? std::int32_t(std::atol(argv[3])) : 4 * Rate * 4;

    ControlPtr control(new CTapevineCtrl);
    CTapevineCtrl &ctrl = *control;
    bench::setFormat(ctrl, Rate, 16, 2, bufferBytes);
    ctrl.properties().FileName = file;

    rusage atStart{};
    QElapsedTimer wall;
    double started = 0;  // RecordStart returned
    double stopping = 0; // RecordStop called
    double stopped = 0;  // RecordStop returned
    auto now = [&] { return double(wall.nsecsElapsed()) / 1e9; };
    int status = 0;
    QTimer::singleShot(0, &app, [&] {
        atStart = self();
        wall.start();
        try {
            ctrl.RecordStart();
        } catch (const AutomationError &e) {
            std::fprintf(stderr, "record_cpu: cannot start: %s\n", e.what());
            status = 1;
            app.quit();
            return;
        }
        started = now();
        // A coarse timer may be off by a twentieth of its interval.
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
            stopping = now();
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
    return 0;
}
