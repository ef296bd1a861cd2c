// Renders the program's windows to PNG files, so anyone can look at them without a display:
//   ondavox-screenshot OUTPUT-FOLDER
#include "app/calllog/call_log.h"
#include "app/calllog/call_row_menu.h"
#include "app/clip/clip_dialog.h"
#include "app/hosts/call_grid.h"
#include "app/mainwindow/about_window.h"
#include "app/mainwindow/main_window.h"
#include "app/mainwindow/splash_window.h"
#include "app/pictures.h"
#include "app/settings/folders_tab.h"
#include "app/settings/options_dialog.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <random>
#include <sndfile.h>
#include <vector>

namespace {

// An 8000 Hz mono call file of the given samples, in the given sample format.
bool writeMonoCall(const QString &path, int format, const std::vector<short> &samples)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const bool written = sf_write_short(file, samples.data(), sf_count_t(samples.size())) ==
                         sf_count_t(samples.size());
    return sf_close(file) == 0 && written;
}

// A call file of silence as the recorder writes it, 8000 Hz 8-bit mono, ms milliseconds long.
bool writeCall(const QString &path, int ms)
{
    return writeMonoCall(path, SF_FORMAT_PCM_U8, std::vector<short>(std::size_t(ms) * 8, 0));
}

// A call as a phone line brings it, 8000 Hz 16-bit mono: phrases of a voice-like buzz that
// swell and fade, with pauses between them, the second half louder than the first.
bool writeSpokenCall(const QString &path, int seconds)
{
    std::mt19937 noise(3);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    std::vector<short> samples(std::size_t(seconds) * 8000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 8000;
        const double phrase = std::max(0.0, std::sin(3.14159 * t / 2.3));
        const double syllables = 0.5 + 0.5 * std::sin(2 * 3.14159 * 4 * t);
        const double level = (t < seconds / 2.0 ? 0.25 : 0.6) * phrase * syllables;
        const double voice = 0.7 * std::sin(2 * 3.14159 * 140 * t) + 0.3 * any(noise);
        samples[i] = short(std::lround(32767 * level * voice));
    }
    return writeMonoCall(path, SF_FORMAT_PCM_16, samples);
}

// A program folder whose calls folder holds a morning's calls.
bool writeCalls(const QString &programFolder)
{
    struct Call
    {
        const char *description;
        const char *stamp;
        int ms;
    };
    const Call calls[] = {
        {"Caller from Leeds, traffic on the A64", "240312071502", 45230},
        {"Competition winner", "240312074410", 125000},
        {"Listener question: bin collections", "240312080133", 32000},
        {"NEW", "240312083059", 61800},
        {"Weather spotter, Harrogate", "240312090712", 18400},
    };
    QDir().mkpath(programFolder + QStringLiteral("/Calls"));
    for (const Call &c : calls) {
        const QString name = QString::fromUtf8(c.description) + QStringLiteral("» ") +
                             QString::fromLatin1(c.stamp) + QStringLiteral(" µ") +
                             QString::number(c.ms) + QStringLiteral(".wav");
        if (!writeCall(programFolder + QStringLiteral("/Calls/") + name, c.ms))
            return false;
    }
    return true;
}

bool save(QWidget &window, const QString &file)
{
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The window with the menu of its grid's current row open over it, where a right-click in the
// row's description puts it. A menu is a window of its own, so the two are drawn together.
bool saveRowMenu(MainWindow &window, const QString &file)
{
    window.show();
    QApplication::processEvents();
    const QTableView *view = window.G1()->view();
    const QRect cell = view->visualRect(view->currentIndex().siblingAtColumn(0));
    const QPoint at = view->viewport()->mapTo(&window, cell.center());
    const std::unique_ptr<QMenu> menu = makeCallRowMenu(true, false);
    menu->popup(window.mapToGlobal(at));
    QApplication::processEvents();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    menu->hide();
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows as a first start shows them: none of the user's settings or class registry.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondavox"));
    QApplication::setApplicationVersion(QStringLiteral(ONDAVOX_VERSION));
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondavox-screenshot OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;

    // A program folder of its own, with the recorder module, and an empty calls folder.
    QTemporaryDir program;
    QFile::link(QStringLiteral(TAPEVINE_MODULE),
                program.filePath(QStringLiteral("libtapevine.so")));

    // Dates and times as US English shows them, whatever this machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SplashWindow splash;
    splash.tmrSplash.stop();
    MainWindow main(program.path());
    AboutWindow about;
    bool ok = save(splash, out.filePath(QStringLiteral("splash.png"))) &&
              save(main, out.filePath(QStringLiteral("main.png"))) &&
              save(about, out.filePath(QStringLiteral("about.png")));
    main.close();

    // The main window of a program folder with a few calls, one of them picked.
    QTemporaryDir withCalls;
    QFile::link(QStringLiteral(TAPEVINE_MODULE),
                withCalls.filePath(QStringLiteral("libtapevine.so")));
    if (!writeCalls(withCalls.path()))
        return 1;
    MainWindow listing(withCalls.path());
    listing.G1()->setCurrentRow(1);
    listing.callLog()->OpenSelectedCall();
    ok = ok && save(listing, out.filePath(QStringLiteral("main-calls.png")));
    ok = ok && saveRowMenu(listing, out.filePath(QStringLiteral("main-row-menu.png")));
    listing.close();

    // From here the recorder records from, and keeps open, the simulated input.
    wavein::SimulatedDriver input;
    wavein::setActiveDriver(&input);

    // A call's shape along the slider, with a stretch of it selected and the input's level
    // under the transport row, as the recorder reads it between calls: the window, and the
    // transport panel at twice its size, where the shape can be seen; then the save dialog.
    QTemporaryDir spoken;
    QFile::link(QStringLiteral(TAPEVINE_MODULE), spoken.filePath(QStringLiteral("libtapevine.so")));
    QDir().mkpath(spoken.filePath(QStringLiteral("Calls")));
    if (!writeSpokenCall(
            spoken.filePath(QStringLiteral("Calls/Caller from Leeds» 240312071502 µ45000.wav")),
            45))
        return 1;
    MainWindow shaped(spoken.path());
    shaped.G1()->setCurrentRow(0);
    shaped.callLog()->OpenSelectedCall();
    TransportPanel &shapedPanel = *shaped.pnlControl();
    QElapsedTimer waited;
    waited.start();
    while ((!shapedPanel.showsCallShape() || shapedPanel.loudnessShown().isEmpty()) &&
           waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // As a Shift drag along the slider marks it.
    emit shapedPanel.stretchMarked(23500, 31000);
    shapedPanel.setThumb(26000);
    shapedPanel.showPosition(26000);
    // A caller at about -12 dB of full scale, waiting to be recorded.
    input.setLevel(8200);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        input.step(816);
        QApplication::sendPostedEvents();
        input.advanceClock(102);
        QMetaObject::invokeMethod(shaped.findChild<QTimer *>(QStringLiteral("tmrInputLevel")),
                                  "timeout", Qt::DirectConnection);
    }
    ok = ok && save(shaped, out.filePath(QStringLiteral("main-waveform.png")));
    {
        const QImage panel = renderTransportPanel(shapedPanel);
        const QString file = out.filePath(QStringLiteral("panel-waveform.png"));
        if (!panel.scaled(panel.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 .save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    ClipDialog dialog(QStringLiteral("7.5"), QStringLiteral("Caller from Leeds clip"));
    ok = ok && save(dialog, out.filePath(QStringLiteral("clip-dialog.png")));
    dialog.hide();
    shaped.close();

    // A call being recorded, from the simulated input at about two thirds of full scale: the
    // level on its bar; then the input at digital silence, then delivering nothing
    // for a second and a half.
    input.setLevel(21000);
    quint32 clock = 1000;
    MainWindow recording(withCalls.path());
    recording.transport()->setMilliseconds([&clock] { return clock; });
    recording.pnlControl()->click(TransportCommand::Record);
    const auto tick = [&](quint32 ms, bool delivering) {
        if (delivering) {
            input.step(std::size_t(ms) * 8);
            QApplication::sendPostedEvents();
        }
        input.advanceClock(ms);
        clock += ms;
        QMetaObject::invokeMethod(&recording.tmrElapsed(), "timeout", Qt::DirectConnection);
    };
    for (int i = 0; i < 121; ++i)
        tick(102, true);
    ok = ok && save(recording, out.filePath(QStringLiteral("main-recording.png")));
    // Digital silence for five seconds, as from a dead line: SILENT on amber.
    input.setLevel(0);
    for (int i = 0; i < 50; ++i)
        tick(102, true);
    ok = ok && save(recording, out.filePath(QStringLiteral("main-silent.png")));
    for (int i = 0; i < 15; ++i)
        tick(102, false);
    ok = ok && save(recording, out.filePath(QStringLiteral("main-no-input.png")));
    recording.pnlControl()->click(TransportCommand::Stop);

    // The Options dialog's Folders page, with a share on the station's file server chosen.
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("Folders"),
                                 QStringLiteral("Calls"), QStringLiteral("/mnt/studios/Calls"));
    OptionsDialog options(storedRecordingSettings(), nullptr, nullptr, program.path());
    options.SSTab1->setCurrentWidget(options.folders);
    ok = ok && save(options, out.filePath(QStringLiteral("options-folders.png")));
    wavein::setActiveDriver(nullptr);
    return ok ? 0 : 1;
}
