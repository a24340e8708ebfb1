#pragma once

#include "data/value.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QThreadPool;

namespace vyn {

/// One segment of a dotted path: a name and an offset into a list (-1 for "*", the whole list).
struct NotationSegment {
    QString name;
    qint64 offset = 0;

    bool operator==(const NotationSegment&) const = default;
};

/// A dotted path into a row: "rows:2.name" is the segment rows at offset 2, then name.
class DotNotation {
public:
    DotNotation() = default;
    DotNotation(std::vector<NotationSegment> segments, QString signature)
        : m_segments(std::move(segments))
        , m_signature(std::move(signature)) {}

    /// Parses `text`; a null text gives no path.
    static std::optional<DotNotation> fromString(const QString& text);
    /// The path of the one field named `key` as it is: its dots, colons and blanks are part of the name.
    static DotNotation ofKey(const QString& key) { return DotNotation({NotationSegment{key, 0}}, key); }

    const QString& signature() const { return m_signature; }
    const std::vector<NotationSegment>& segments() const { return m_segments; }
    std::vector<NotationSegment>& segments() { return m_segments; }
    qsizetype size() const { return qsizetype(m_segments.size()); }
    bool isEmpty() const { return m_segments.empty(); }
    const NotationSegment& operator[](qsizetype i) const { return m_segments[size_t(i)]; }
    void add(NotationSegment segment) { m_segments.push_back(std::move(segment)); }
    auto begin() const { return m_segments.begin(); }
    auto end() const { return m_segments.end(); }

private:
    std::vector<NotationSegment> m_segments;
    QString m_signature;
};

/// The list of rows that flows from data sources to widgets. It acts on one backing list, which a
/// `Data` made from a list shares with whoever gave it.
class Data {
public:
    /// An empty list.
    Data();
    /// No value gives an empty list; a list becomes the backing list itself; anything else the only row.
    explicit Data(const Value& data);

    /// Rows from a list, a `Data`, JSON text or XML text (text beginning with "<"), narrowed to `root`
    /// when given, else to the root `findRoot` proposes. Never fails: bad input gives an empty `Data`.
    static Data from(const Value& value, const QString& root = {});
    static Data from(const Data& data, const QString& root = {});
    /// `from` for a text, with its failure (not JSON or XML, or past a limit on outside input) in
    /// `error` instead of the log, so that any thread may call it.
    static Data fromText(const QString& text, const QString& root, QString* error);
    /// `from` for a text, read on a worker thread while the caller's event loop goes on; the failure is
    /// logged on the caller's thread. Texts handed over are read one at a time, in the order given.
    static QCoro::Task<Data> fromTextInBackground(QString text, QString root);
    /// `fromTextInBackground` for several texts read in one go, their rows in the order of the texts.
    static QCoro::Task<std::vector<Data>> fromTextsInBackground(QStringList texts, QString root);
    /// Texts longer than this are worth reading in the background.
    static constexpr qsizetype kBackgroundTextSize = 256 * 1024;
    /// The worker that reads large bodies: one thread, so bodies are read one at a time (bounded memory)
    /// and in the order they were handed over.
    static QThreadPool& readerPool();
    /// The map elements of a JSON list, or a JSON map as the only row; no value for text that is not JSON.
    static std::optional<Data> fromJson(const QString& text);
    /// One row: the document as a map (every value a text); no value for text that is not XML.
    static std::optional<Data> fromXml(const QString& text);
    /// The dotted path from a single document row down to its repeating rows, or no value.
    static std::optional<QString> findRoot(const Data& data);
    static std::optional<Data> fromDotNotation(const Data& data, const DotNotation& path);
    /// The value at `path` in `row` (a list of rows stands for its first row), or no value.
    static Value readValue(const Value& row, const QString& path);
    /// `readValue` with a path parsed beforehand, for reading one field of many rows.
    static Value readValue(const Value& row, const DotNotation& path);
    /// Stores `value` at `path` in `row`; a path that leads nowhere writes nothing.
    static void writeValue(const Value& row, const QString& path, const Value& value);

    /// A deep copy: lists and maps are copied recursively, other values shared.
    Data clone() const;
    /// The rows as CSV text (RFC 4180: fields joined by ",", records ended by CRLF, a field quoted when
    /// it holds a comma, a quote or a line break): a header of the rows' keys in the order first met
    /// (none when the first row is not a map), then one record per row. A text a spreadsheet would run
    /// as a formula, a key included, is written after a single quote; numbers stay numbers. The empty
    /// text, logged, when a later row is not a map.
    QString toCsv() const;

    // List operations on the backing list.
    qsizetype length() const { return qsizetype(m_rows->size()); }
    qsizetype size() const { return length(); }
    bool isEmpty() const { return m_rows->empty(); }
    /// Grows with no values or drops rows from the end.
    void setLength(qsizetype n) { m_rows->resize(size_t(std::max<qsizetype>(0, n))); }
    Value& operator[](qsizetype i) { return (*m_rows)[size_t(i)]; }
    const Value& operator[](qsizetype i) const { return (*m_rows)[size_t(i)]; }
    const Value& at(qsizetype i) const { return m_rows->at(size_t(i)); }
    void add(Value row) { m_rows->push_back(std::move(row)); }
    void addAll(const ValueList& rows) { m_rows->insert(m_rows->end(), rows.begin(), rows.end()); }
    void insert(qsizetype i, Value row) { m_rows->insert(m_rows->begin() + i, std::move(row)); }
    void removeAt(qsizetype i) { m_rows->erase(m_rows->begin() + i); }
    void clear() { m_rows->clear(); }
    auto begin() const { return m_rows->begin(); }
    auto end() const { return m_rows->end(); }

    /// The backing list, shared.
    const ListPtr& list() const { return m_rows; }
    /// The rows as a list value sharing the backing list.
    Value toValue() const { return Value(m_rows); }

private:
    ListPtr m_rows;
};

} // namespace vyn
