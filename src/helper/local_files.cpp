/*
 * Reads a whole local file into memory under a byte limit and reports trouble as an outcome with a
 * message. The path is looked at by name first, then opened, then looked at again once open; after
 * that the bytes come in by chunks, with the limit checked before and during the reading. A
 * failure on the way clears the bytes, so a caller gets bytes only together with the outcome
 * `read`.
 */
#include "helper/local_files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vyn {

namespace {

constexpr qint64 kChunkBytes = 1024 * 1024;

QString notPlain(const QString& path) {
    return QStringLiteral("The file ") + path +
           QStringLiteral(" is not a plain file (a pipe, a device or a folder); it is refused");
}

/// Opens `file` for reading when it is a plain file.
LocalRead::Outcome openPlain(QFile& file, QString* error) {
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        *error = QStringLiteral("No file at ") + file.fileName();
        return LocalRead::Outcome::missing;
    }
    if (!info.isFile()) {
        *error = notPlain(file.fileName());
        return LocalRead::Outcome::notPlain;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Can't read ") + file.fileName() + QStringLiteral(": ") + file.errorString();
        return LocalRead::Outcome::failed;
    }
    // Swapped for something else since it was looked at.
    if (file.isSequential()) {
        file.close();
        *error = notPlain(file.fileName());
        return LocalRead::Outcome::notPlain;
    }
    return LocalRead::Outcome::read;
}

} // namespace

LocalRead LocalFiles::read(const QString& path, qint64 maxBytes) {
    LocalRead out;
    QFile file(path);
    out.outcome = openPlain(file, &out.error);
    if (!out.ok())
        return out;
    const auto tooLarge = [&] {
        out.outcome = LocalRead::Outcome::tooLarge;
        out.bytes.clear();
        out.error = QStringLiteral("The file ") + path +
                    QStringLiteral(" is larger than the limit of %1 bytes; it is refused").arg(maxBytes);
        return out;
    };
    if (file.size() > maxBytes)
        return tooLarge();
    out.bytes.reserve(qsizetype(file.size()));
    // The file may grow while it is read: no more than the limit is ever taken in.
    while (true) {
        // The extra byte is how growth shows: with a limit of 10 and 10 bytes taken in, this asks
        // for 1 more. An empty answer ends the loop; a byte makes 11 and the file is refused.
        const QByteArray chunk = file.read(std::min(kChunkBytes, maxBytes - out.bytes.size()) + 1);
        if (chunk.isEmpty())
            break;
        out.bytes += chunk;
        if (out.bytes.size() > maxBytes)
            return tooLarge();
    }
    // read() gives an empty array at the end of the file and on an error alike, so leaving the
    // loop doesn't prove success.
    if (file.error() != QFileDevice::NoError) {
        out.outcome = LocalRead::Outcome::failed;
        out.bytes.clear();
        out.error = QStringLiteral("Can't read ") + path + QStringLiteral(": ") + file.errorString();
    }
    return out;
}

} // namespace vyn
