#pragma once

#include "datasources/datasource/data_source_model.h"
#include "observable/scoped_model.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vyn {

/// A picked or captured file: the platform file (its path) or a data URI, the address the page refers to
/// it by, its name, MIME type and size, and, once read, its content held as a data URI.
class FileBase : public IScopeFile {
public:
    FileBase(QString file, QString url, QString name, QString type, qint64 size);

    const QString& file() const { return m_file; }
    const QString& url() const { return m_url; }
    const QString& name() const { return m_name; }
    const QString& type() const { return m_type; }
    qint64 size() const { return m_size; }

    /// The content: the data URI's own when the file is one, else what was read, or none.
    std::optional<QByteArray> bytes() const;
    /// Keeps `bytes` as a data URI with the MIME type and the parameters name and bytes; none changes
    /// nothing.
    void setBytes(const std::optional<QByteArray>& bytes);
    /// The data URI of the content read so far (a null text before).
    const QString& dataUri() const { return m_dataUri; }

    // IScopeFile.
    QString reference() const override { return m_file; }
    QString bytesDataUri() const override { return m_dataUri; }
    QCoro::Task<> read() override;

    /// The content from `start` to `end` (both or neither): held content is cut without reading; a
    /// platform file is read in that range without keeping it, or read whole and kept. None on failure
    /// (logged) or for an empty range.
    QCoro::Task<std::optional<QByteArray>> read(std::optional<qint64> start, std::optional<qint64> end);

private:
    bool isDataUri() const;
    /// `bytes` as the data URI kept for a file of that type, name and size.
    static QString dataUriOf(const QByteArray& bytes, const QString& type, const QString& name, qint64 size);

    QString m_file;
    QString m_url;
    QString m_name;
    QString m_type;
    qint64 m_size;
    QString m_dataUri;
};

class File final : public FileBase {
public:
    using FileBase::FileBase;
    /// A platform file: its URL "file:" and its path, its MIME type (lower case) by its name.
    static std::shared_ptr<File> fromPath(const QString& path);
};

/// The base of the sources that hand the page a file (the file picker, the camera): files it is given
/// enter the scope's file table and are published as one row each.
class FileModel : public DataSourceModel {
public:
    using DataSourceModel::DataSourceModel;

    void deserialize(const XmlElement& element) override;

    /// Files `file` in the scope under its URL and publishes its row (not waiting for the result path);
    /// the "text" field only when the page binds "<id>.data.text", read and decoded off the UI thread.
    /// Bytes that are not UTF-8 make it throw. Answers true, or false when the model was disposed
    /// while the file was read (nothing is published then).
    QCoro::Task<bool> onFile(std::shared_ptr<File> file);

    /// The row published for `file`, without "text".
    static Value rowOf(const File& file);

    /// The nested sources that examine images, in document order.
    const std::vector<WidgetModel::Ptr>& detectors() const { return m_detectors; }
    /// Hands a picked image file (a MIME type beginning "image") to every detector, not quiet; other
    /// files and files that are no platform file go to none. Finishes when every detection has.
    QCoro::Task<> detectImage(std::shared_ptr<File> file);

private:
    std::vector<WidgetModel::Ptr> m_detectors;
};

} // namespace vyn
