#pragma once

// Video clips made at test time with the GStreamer command-line tool.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vyn::test {

/// Writes `seconds` of SMPTE colour bars, 160 by 120 at 25 frames a second, scrolling left two pixels
/// a frame, as motion JPEG in AVI to `file`: the first frame has the white bar at its left edge, the
/// frame one second in the cyan one. Answers why when no clip could be made, else an empty text.
/// With `webm` the same bars are VP8 in WebM instead, a clip the player cannot seek while streaming.
///
/// AVI, because the player seeks a stream with an end position, which the WebM and MP4 demuxers refuse
/// while streaming over HTTP (and Ogg while its duration is unknown); AVI seeks with byte ranges. Every
/// frame of motion JPEG is a key frame, so a seek lands on the frame asked for.
inline QString makeBarsClip(const QString& file, int seconds, bool webm = false) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return QStringLiteral("gst-launch-1.0 is not installed, so no clip can be made");
    const QString pipeline =
        QStringLiteral("videotestsrc num-buffers=%1 pattern=smpte horizontal-speed=2 ! "
                       "video/x-raw,width=160,height=120,framerate=25/1 ! %2 ! filesink")
            .arg(25 * seconds)
            .arg(webm ? QStringLiteral("vp8enc ! webmmux") : QStringLiteral("jpegenc ! avimux"));
    QStringList arguments{QStringLiteral("-q")};
    arguments += pipeline.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << QStringLiteral("location=") + file;
    QProcess make;
    make.start(tool, arguments);
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0 ||
        !QFile::exists(file))
        return QStringLiteral("the clip could not be encoded: ") +
               QString::fromLocal8Bit(make.readAllStandardError());
    return {};
}

} // namespace vyn::test
