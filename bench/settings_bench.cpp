// The settings store at a full file: a settings.ini of about 1 MB, 29,000 keys in one section
// beside the program's own settings, just under the store's 1 MiB cap. Beside each figure its
// reference from the same run:
//   startUpReads          what start-up reads (the window placement, the recording format and
//                         the trigger section) of a file changed since it was last read, so
//                         read and parsed once
//   readSettingUnchanged  one ReadSetting of a file unchanged since it was parsed
//   writeSetting          one WriteSetting: the whole file written anew and renamed into place
//   readFile              reading the same file with read(2): the reference
#include "app/settings/setting_keys.h"
#include "bench/bench_support.h"
#include "platform/ini/store_file.h"
#include "platform/settings_store/settings_store.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace setting_keys;

constexpr int ExtraKeys = 29000;

QByteArray fullStore()
{
    QByteArray text = "[RecordProperties]\nSamples=3\nBits=1\nChannels=1\n\n"
                      "[Triggers]\nTrigger1=1\nTrigger2=2\nTrigger3=3\nTrigger4=4\n\n"
                      "[Display]\n";
    // The program's own keys last, behind all the others of their section.
    for (int i = 0; i < ExtraKeys; ++i)
        text += QByteArray("Note") + QByteArray::number(i).rightJustified(5, '0') +
                "=a note kept by some tool\n";
    text += "MainTop=1200\nMainLeft=900\nMainWidth=6100\nMainHeight=8000\n";
    return text;
}

// Two configuration folders holding the same full store: switching between them makes the
// store read a file it has not parsed.
const std::vector<QString> &folders()
{
    static const std::vector<QString> made = [] {
        const QByteArray text = fullStore();
        std::vector<QString> all;
        for (const char *name : {"settings-a", "settings-b"}) {
            const QString folder = bench::workDir() + u'/' + QLatin1String(name);
            QDir().mkpath(folder + QStringLiteral("/Ondavox"));
            QFile file(folder + QStringLiteral("/Ondavox/settings.ini"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(text) != text.size())
                std::abort();
            all.push_back(folder);
        }
        return all;
    }();
    return made;
}

QString read(const QString &section, const QString &key)
{
    return settings_store::ReadSetting(Application, section, key, QStringLiteral("none"));
}

void startUpReads(benchmark::State &state)
{
    std::size_t turn = 0;
    for (auto _ : state) {
        settings_store::setFolder(folders()[turn++ % folders().size()]);
        for (const char *edge : {"Top", "Left", "Width", "Height"})
            benchmark::DoNotOptimize(read(Display, QStringLiteral("Main") + QLatin1String(edge)));
        const QString samples = read(RecordProperties, Samples);
        benchmark::DoNotOptimize(read(RecordProperties, Bits));
        benchmark::DoNotOptimize(read(RecordProperties, Channels));
        const auto triggers = settings_store::ReadSection(Application, Triggers);
        if (samples != QLatin1String("3") || triggers.size() != 4) {
            state.SkipWithError("the full store did not read as written");
            break;
        }
    }
}
BENCHMARK(startUpReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void readSettingUnchanged(benchmark::State &state)
{
    settings_store::setFolder(folders().front());
    read(Display, QStringLiteral("MainTop"));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(Display, QStringLiteral("MainHeight")));
}
BENCHMARK(readSettingUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void writeSetting(benchmark::State &state)
{
    settings_store::setFolder(folders().front());
    int value = 0;
    for (auto _ : state) {
        if (!settings_store::WriteSetting(Application, Display, QStringLiteral("MainTop"),
                                          QString::number(1200 + value++ % 2))) {
            state.SkipWithError("the full store could not be written");
            break;
        }
    }
}
BENCHMARK(writeSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

void readFile(benchmark::State &state)
{
    const QByteArray path =
        QFile::encodeName(folders().front() + QStringLiteral("/Ondavox/settings.ini"));
    std::vector<char> buffer(ini::MaximumStoreSize + 1);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the store");
            break;
        }
        ssize_t got = 0;
        std::size_t filled = 0;
        while ((got = ::read(fd, buffer.data() + filled, buffer.size() - filled)) > 0)
            filled += std::size_t(got);
        ::close(fd);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(readFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::benchMain(argc, argv);
}
