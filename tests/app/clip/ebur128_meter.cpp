/*
 * Runs ffmpeg as a child process over one file and turns the text of its ebur128 filter into
 * numbers. One reader takes the summary at the end of the merged output; the other goes through
 * the metadata of the frames and folds it into one reading. Both block for up to 60 s and write to
 * *log, which must not be null. Neither looks for ffmpeg first, so a program that cannot start
 * shows up as a failed wait.
 */
#include "tests/app/clip/ebur128_meter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

QString ffmpegMissing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return QStringLiteral("ffmpeg is not installed (Debian package ffmpeg, which "
                              "scripts/install-deps --test installs)");
    return QString();
}

std::optional<MeterReading> ffmpegLoudness(const QString &path, QString *log)
{
    QProcess ffmpeg;
    // ffmpeg writes its log, the summary included, to standard error, while readAll takes standard
    // output by default; merged, the summary reaches the search below.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostats"), QStringLiteral("-hide_banner"), QStringLiteral("-i"),
                  path, QStringLiteral("-filter_complex"), QStringLiteral("ebur128=peak=true"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000)) {
        *log = QStringLiteral("ffmpeg did not finish: ") + ffmpeg.errorString();
        return std::nullopt;
    }
    *log = QString::fromLocal8Bit(ffmpeg.readAll());
    // The last match is taken so that figures logged earlier, while the file was still being read,
    // are not mistaken for the final ones.
    const qsizetype summary = log->lastIndexOf(QStringLiteral("Summary:"));
    if (summary < 0)
        return std::nullopt;
    const QString text = log->mid(summary);
    static const QRegularExpression integrated(QStringLiteral(R"(I:\s+(-?[\d.]+|-inf)\s+LUFS)"));
    // \s+ also matches line breaks, so the heading and the figure may stand on separate lines.
    static const QRegularExpression peak(
        QStringLiteral(R"(True peak:\s+Peak:\s+(-?[\d.]+|-inf)\s+dBFS)"));
    const QRegularExpressionMatch i = integrated.match(text);
    const QRegularExpressionMatch p = peak.match(text);
    if (!i.hasMatch() || !p.hasMatch())
        return std::nullopt;
    const auto number = [](const QString &t) {
        return t == QLatin1String("-inf") ? -HUGE_VAL : t.toDouble();
    };
    return MeterReading{number(i.captured(1)), number(p.captured(1))};
}

std::optional<FullMeterReading> ffmpegFullLoudness(const QString &path, QString *log)
{
    QProcess ffmpeg;
    // The channels stay apart here: file=- sends the metadata to standard output, and standard
    // error holds only errors, which become *log.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostats"), QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-af"),
                  QStringLiteral("ebur128=peak=true:metadata=1,ametadata=print:file=-"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000)) {
        *log = QStringLiteral("ffmpeg did not finish: ") + ffmpeg.errorString();
        return std::nullopt;
    }
    const QString text = QString::fromLocal8Bit(ffmpeg.readAllStandardOutput());
    *log = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    // ffmpeg reads a window not yet full as -120.7 LUFS and below.
    constexpr double Empty = -120;
    // The maxima start at minus infinity so that the first usable value replaces them.
    FullMeterReading r{0, 0, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool any = false;
    static const QRegularExpression line(
        QStringLiteral(R"(^lavfi\.r128\.(M|S|I|LRA|true_peaks_ch\d+)=(-?[\d.]+|-?inf|nan)$)"),
        QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1);
        const QString value = m.captured(2);
        const double v = value.contains(QLatin1String("inf"))
                             ? (value.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL)
                             : value.toDouble();
        any = true;
        if (key == QLatin1String("M") && v > Empty)
            r.maxMomentaryLufs = std::max(r.maxMomentaryLufs, v);
        else if (key == QLatin1String("S") && v > Empty)
            r.maxShortTermLufs = std::max(r.maxShortTermLufs, v);
        else if (key == QLatin1String("I"))
            r.integratedLufs = v;
        else if (key == QLatin1String("LRA"))
            r.rangeLu = v;
        else if (key.startsWith(QLatin1String("true_peaks")) && v > 0)
            r.truePeakDbtp = std::max(r.truePeakDbtp, 20 * std::log10(v));
    }
    // Without one matching line there is no reading, rather than one made of the starting values.
    if (!any)
        return std::nullopt;
    return r;
}
