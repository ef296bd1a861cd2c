#pragma once

namespace bench {

// The Google Benchmark main for benchmarks of widgets: a GUI application around the runs, on
// the offscreen platform unless the caller chose one. US English is the default locale when
// usEnglish is set, so texts made from dates and numbers are the same on every machine.
int widgetBenchMain(int argc, char **argv, bool usEnglish = false);

} // namespace bench
