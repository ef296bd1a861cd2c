/*
 * Runs ffmpeg's ebur128 filter over a sound file and picks the integrated loudness and the true
 * peak out of the text it logs. Callers first ask whether ffmpeg is there; an empty string means
 * it is, and any other is the reason to skip. The measurement then blocks until ffmpeg ends, and
 * it leaves the output in `log` to explain a missing reading.
 */
#include "tests/app/clip/ebur128_meter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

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
    // ffmpeg logs to standard error, so both channels are read as one.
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
    // The filter also logs running values during the measurement, so only the text from the last
    // summary on is searched.
    const qsizetype summary = log->lastIndexOf(QStringLiteral("Summary:"));
    if (summary < 0)
        return std::nullopt;
    const QString text = log->mid(summary);
    static const QRegularExpression integrated(QStringLiteral(R"(I:\s+(-?[\d.]+|-inf)\s+LUFS)"));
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
