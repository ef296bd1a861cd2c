// How fast the call grid takes a folder's worth of calls: 100,000 rows through AddRow, as the
// call list fills it after each load, until the grid shows them. Beside it, from the same run,
// the least any list of those rows costs (splitting each row's text into a plain
// std::vector<QStringList>) and a sort of as many texts, the other step of every rebuild.
#include "app/hosts/call_grid.h"
#include "bench/widget_bench_main.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int Rows = 100000;

// Rows as the call list writes them: description, date and time, and length in seconds
// followed by the two spaces that keep it off the column's edge.
const std::vector<QString> &rowTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(Rows);
        for (int i = 0; i < Rows; ++i)
            t.push_back(QStringLiteral("Caller %1 from the morning show\tWed, 7/17/96 2:%2:05 PM\t"
                                       "%3.%4  ")
                            .arg(i)
                            .arg(i % 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 900)
                            .arg(i % 10));
        return t;
    }();
    return texts;
}

void gridAddRow(benchmark::State &state)
{
    const auto &texts = rowTexts();
    CallGrid grid;
    grid.setWidth(9000);
    grid.setHeight(4500);
    grid.setColumnCount(3);
    grid.Column(0).setWidth(9000 - 3360);
    grid.Column(1).setWidth(2100);
    grid.Column(2).setWidth(700);
    grid.Column(2).setAlignment(1);
    grid.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        grid.RemoveAllRows();
        grid.Refresh();
        for (const QString &text : texts)
            grid.AddRow(text);
        grid.setCurrentRow(0);
        // Painted once, as the window shows it after the handler returns.
        QCoreApplication::processEvents();
    }
    grid.setCurrentRow(Rows);
    if (grid.CurrentRow() != Rows - 1 || grid.Column(0).Text() != texts.back().section('\t', 0, 0))
        state.SkipWithError("the grid does not hold the rows added");
    state.SetItemsProcessed(state.iterations() * Rows);
}

void vectorOfStringLists(benchmark::State &state)
{
    const auto &texts = rowTexts();
    for (auto _ : state) {
        std::vector<QStringList> rows;
        for (const QString &text : texts)
            rows.push_back(text.split(QLatin1Char('\t')));
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void sortStrings(benchmark::State &state)
{
    std::vector<QString> shuffled;
    shuffled.reserve(Rows);
    for (const QString &text : rowTexts())
        shuffled.push_back(text.section(QLatin1Char('\t'), 0, 0));
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1996));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> texts = shuffled;
        state.ResumeTiming();
        std::sort(texts.begin(), texts.end());
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

BENCHMARK(gridAddRow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(vectorOfStringLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sortStrings)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::widgetBenchMain(argc, argv);
}
