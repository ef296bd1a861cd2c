/*
 * Takes the benchmark flags off the command line, then runs the registered benchmarks while a
 * QApplication lives.
 */
#include "bench/widget_bench_main.h"

#include <QApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

namespace bench {

int widgetBenchMain(int argc, char **argv, bool usEnglish)
{
    // QApplication reads this when constructed, so it must be set before; an empty value counts as
    // unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    // Qt's own options, such as -platform, are refused here too.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    if (usEnglish)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
