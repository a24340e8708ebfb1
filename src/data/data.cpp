#include "data/data.h"

#include "data/json.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/s.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace vyn {

namespace {

const QString kDataCaller = QStringLiteral("Data");

/// Rows from JSON text. Text that is not JSON gives no value and the reason in `error`.
std::optional<Data> rowsFromJson(const QString& text, QString& error) {
    QString why;
    const std::optional<Value> doc = Json::parse(text, &why);
    if (!doc) {
        error = why == Json::tooDeep()
                    ? QStringLiteral("Invalid Format, the json data is ") + why + QLatin1Char('.')
                    : QStringLiteral("Invalid Format, unable to decode json string data.");
        return std::nullopt;
    }
    Data rows;
    if (doc->isList()) {
        const ValueList& list = doc->asList();
        // The usual list holds only rows: take it as it is rather than copy it.
        if (std::all_of(list.begin(), list.end(), [](const Value& v) { return v.isMap(); }))
            return Data(*doc);
        for (const Value& v : list)
            if (v.isMap())
                rows.add(v);
    } else if (doc->isMap()) {
        rows.add(*doc);
    }
    return rows;
}

/// Files `value` under `name`: a first value is stored, a repeated one joins the earlier ones in a
/// list, whatever their shapes, so that no repeated element overwrites another.
void store(ValueMap& parent, const QString& name, Value value) {
    Value* existing = parent.find(name);
    if (!existing) {
        parent.insert(name, std::move(value));
        return;
    }
    if (existing->isList()) {
        existing->asList().push_back(std::move(value));
        return;
    }
    *existing = Value::list({*existing, std::move(value)});
}

QString attributeKey(const pugi::xml_attribute& a) {
    return QLatin1Char('_') + QString::fromUtf8(a.name());
}

/// The text of the run of text, CDATA, comment and processing-instruction nodes from `node` up to the
/// next element (which `next` receives, or null): text and CDATA as they stand, comments and
/// processing instructions left out. A text node of blanks alone lies between tags and is left out, and
/// a line feed that begins a text node follows a tag's ">" and is left out with it; neither happens
/// inside CDATA. Whether the run held any text at all goes to `any`.
QString textRun(pugi::xml_node node, pugi::xml_node& next, bool& any) {
    QString text;
    any = false;
    for (; node && node.type() != pugi::node_element; node = node.next_sibling()) {
        if (node.type() == pugi::node_cdata) {
            text += QString::fromUtf8(node.value());
            any = true;
        } else if (node.type() == pugi::node_pcdata) {
            const char* value = node.value();
            const bool blank = std::all_of(value, value + std::strlen(value), [](char c) {
                return c == ' ' || c == '\t' || c == '\n' || c == '\r';
            });
            if (blank)
                continue;
            text += QString::fromUtf8(*value == '\n' ? value + 1 : value);
            any = true;
        }
    }
    next = node;
    return text;
}

/// Converts the elements of `document` into `out`. Each element becomes an entry of the map it lies in:
/// a text when its content begins with text, else a map of its attributes and child elements.
/// Elements after a leading text land beside their element. The elements still to convert wait on a
/// stack rather than the call stack, so deep data cannot exhaust it; past the data depth limit the
/// conversion fails.
bool convertElements(const pugi::xml_node& document, ValueMap& out) {
    struct Step {
        pugi::xml_node element;
        ValueMap* into;
        int depth;
    };
    std::vector<Step> pending;
    // The elements from `first` on, pushed last to first so that they are converted in document order.
    const auto push = [&pending](pugi::xml_node first, ValueMap* into, int depth) {
        const size_t mark = pending.size();
        for (pugi::xml_node n = first; n; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                pending.push_back({n, into, depth});
        std::reverse(pending.begin() + qsizetype(mark), pending.end());
    };
    push(document.first_child(), &out, 1);
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.depth > InputLimits::kMaxDataDepth)
            return false;
        const pugi::xml_node element = step.element;
        const QString name = QString::fromUtf8(element.name());
        pugi::xml_node firstElement;
        bool hasText = false;
        const QString text = textRun(element.first_child(), firstElement, hasText);
        // Content that begins with text (or holds nothing but comments and blanks) is a value.
        if (hasText || !firstElement) {
            if (element.first_attribute()) {
                auto map = std::make_shared<ValueMap>();
                for (const pugi::xml_attribute& a : element.attributes())
                    map->insert(attributeKey(a), QString::fromUtf8(a.value()));
                map->insert(QStringLiteral("value"), text);
                store(*step.into, name, Value(std::move(map)));
            } else {
                store(*step.into, name, text);
            }
            push(firstElement, step.into, step.depth + 1);
            continue;
        }
        auto map = std::make_shared<ValueMap>();
        for (const pugi::xml_attribute& a : element.attributes())
            map->insert(attributeKey(a), QString::fromUtf8(a.value()));
        store(*step.into, name, Value(map));
        push(firstElement, map.get(), step.depth + 1);
    }
    return true;
}

/// One row holding the XML document as a map; text that is not XML, or goes deeper than the data
/// limit, gives no value and the reason in `error`.
std::optional<Data> rowsFromXml(const QString& text, QString& error) {
    const QByteArray utf8 = text.trimmed().toUtf8();
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi,
                        pugi::encoding_utf8);
    if (!result) {
        error = QStringLiteral("Unable to parse data document from string to xml document");
        return std::nullopt;
    }
    auto document = std::make_shared<ValueMap>();
    if (!convertElements(doc, *document)) {
        error = QStringLiteral("Invalid Format, the xml data is nested deeper than %1 levels.")
                    .arg(InputLimits::kMaxDataDepth);
        return std::nullopt;
    }
    return Data(Value(std::move(document)));
}

/// Whether the text reads as XML: its first character that is not white space is "<".
bool looksLikeXml(const QString& text) {
    for (const QChar c : text)
        if (!c.isSpace())
            return c == QLatin1Char('<');
    return false;
}

Data narrow(const Data& data, const QString& root) {
    QString path = root.trimmed().isEmpty() ? QString() : root;
    if (path.isNull()) {
        const std::optional<QString> found = Data::findRoot(data);
        if (!found)
            return data;
        path = *found;
    }
    const std::optional<DotNotation> notation = DotNotation::fromString(path);
    if (!notation)
        return data;
    return Data::fromDotNotation(data, *notation).value_or(Data());
}

/// A text a spreadsheet would run as a formula ("=...", "+...", "-...", "@...", or one that starts with
/// a tab or a carriage return) opens as the text it is after a single quote. A text that is a plain
/// number ("-1", "+41791") is no formula and stays as it is.
QString guardFormula(const QString& text) {
    if (text.isEmpty() || !QStringView(u"=+-@\t\r").contains(text.front()))
        return text;
    thread_local const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)")));
    if (number.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

/// One field: quoted when it holds a comma, a double quote or a line break, inner quotes doubled.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

/// The field of a row's entry: numbers and booleans as they are, every other value guarded.
QString csvValue(const Value* entry) {
    if (!entry)
        return {};
    const QString text = S::toStr(*entry).value_or(QStringLiteral("null"));
    if (entry->isInt() || entry->isDouble() || entry->isBool() || entry->isNone())
        return csvField(text);
    return csvField(guardFormula(text));
}

} // namespace

std::optional<DotNotation> DotNotation::fromString(const QString& text) {
    if (text.isNull())
        return std::nullopt;
    std::vector<NotationSegment> segments;
    const QStringList pieces = text.split(QLatin1Char('.'));
    segments.reserve(size_t(pieces.size()));
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        NotationSegment segment{parts[0].trimmed(), 0};
        if (parts.size() > 1) {
            const QString offset = parts[1].trimmed();
            segment.offset = offset == QLatin1String("*") ? -1 : S::toInt(offset).value_or(0);
        }
        segments.push_back(std::move(segment));
    }
    return DotNotation(std::move(segments), text);
}

Data::Data()
    : m_rows(std::make_shared<ValueList>()) {}

Data::Data(const Value& data) {
    if (data.isList())
        m_rows = data.listPtr();
    else if (data.isNone())
        m_rows = std::make_shared<ValueList>();
    else
        m_rows = std::make_shared<ValueList>(ValueList{data});
}

Data Data::from(const Value& value, const QString& root) {
    if (value.isList())
        return narrow(Data(value), root);
    if (value.isText()) {
        QString error;
        Data rows = fromText(value.toText(), root, &error);
        if (!error.isEmpty())
            Log::error(error, kDataCaller);
        return rows;
    }
    return Data();
}

Data Data::fromText(const QString& text, const QString& root, QString* error) {
    QString why;
    Data rows;
    if (looksLikeXml(text)) {
        rows = narrow(rowsFromXml(text, why).value_or(Data()), root);
    } else {
        const std::optional<Data> read = rowsFromJson(text, why);
        rows = read ? narrow(*read, root) : Data();
    }
    if (error)
        *error = why;
    return rows;
}

QThreadPool& Data::readerPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

QCoro::Task<Data> Data::fromTextInBackground(QString text, QString root) {
    QStringList texts;
    texts.append(std::move(text));
    std::vector<Data> rows = co_await fromTextsInBackground(std::move(texts), std::move(root));
    co_return rows.front();
}

QCoro::Task<std::vector<Data>> Data::fromTextsInBackground(QStringList texts, QString root) {
    auto read = QtConcurrent::run(&readerPool(), [texts = std::move(texts), root = std::move(root)] {
        std::vector<std::pair<Data, QString>> read;
        for (const QString& text : texts) {
            QString error;
            Data rows = fromText(text, root, &error);
            read.emplace_back(std::move(rows), std::move(error));
        }
        return read;
    });
    std::vector<std::pair<Data, QString>> done = co_await read;
    std::vector<Data> rows;
    for (auto& [text, error] : done) {
        if (!error.isEmpty())
            Log::error(error, kDataCaller);
        rows.push_back(std::move(text));
    }
    co_return rows;
}

Data Data::from(const Data& data, const QString& root) {
    return narrow(data, root);
}

std::optional<Data> Data::fromJson(const QString& text) {
    QString error;
    std::optional<Data> rows = rowsFromJson(text, error);
    if (!rows)
        Log::error(error, kDataCaller);
    return rows;
}

std::optional<Data> Data::fromXml(const QString& text) {
    QString error;
    std::optional<Data> rows = rowsFromXml(text, error);
    if (!rows)
        Log::error(error, kDataCaller);
    return rows;
}

std::optional<QString> Data::findRoot(const Data& data) {
    // Several rows are already the rows: there is no container to descend into.
    if (data.length() != 1)
        return std::nullopt;
    QStringList path;
    Value current = data[0];
    while (current.isMap() && current.asMap().size() == 1) {
        const auto& [key, entry] = current.asMap().at(0);
        path.append(key);
        current = entry;
        // A map whose first value is a text is a row, not a container of rows.
        if (current.isMap() && !current.asMap().isEmpty() && current.asMap().at(0).second.isText())
            break;
    }
    if (path.isEmpty())
        return std::nullopt;
    return path.join(QLatin1Char('.'));
}

std::optional<Data> Data::fromDotNotation(const Data& data, const DotNotation& path) {
    if (data.isEmpty())
        return std::nullopt;
    if (path.isEmpty())
        return data;
    Value current = data.toValue();
    for (const NotationSegment& segment : path) {
        if (current.isMap()) {
            const Value* entry = current.asMap().find(segment.name);
            if (!entry)
                return Data();
            current = *entry;
        } else if (current.isList()) {
            const ValueList& list = current.asList();
            if (segment.offset < 0 || segment.offset >= qint64(list.size()))
                return Data();
            current = list[size_t(segment.offset)];
            if (current.isMap())
                if (const Value* entry = current.asMap().find(segment.name))
                    current = *entry;
        } else {
            return Data();
        }
    }
    return Data(current);
}

Value Data::readValue(const Value& row, const QString& path) {
    if (row.isNone() || path.isNull())
        return {};
    const std::optional<DotNotation> notation = DotNotation::fromString(path);
    if (!notation)
        return {};
    return readValue(row, *notation);
}

Value Data::readValue(const Value& row, const DotNotation& notation) {
    if (row.isNone())
        return {};
    // Walked in place through the row, which outlives the walk: only the value found is copied.
    const Value* current = &row;
    if (current->isList()) {
        if (current->asList().empty())
            return {};
        current = &current->asList().front();
    }
    for (const NotationSegment& segment : notation) {
        if (current->isMap()) {
            const ValueMap& map = current->asMap();
            const Value* entry = map.find(segment.name);
            if (!entry)
                entry = map.find(QLatin1Char('_') + segment.name);
            if (!entry)
                return {};
            current = entry;
            if (current->isMap()) {
                if (segment.offset > 0)
                    return {};
            } else if (current->isList()) {
                const qint64 length = qint64(current->asList().size());
                if (segment.offset >= 0 && segment.offset < length)
                    current = &current->asList()[size_t(segment.offset)];
                else if (segment.offset != -1)
                    return {};
            }
        } else if (current->isList()) {
            const ValueList& list = current->asList();
            if (segment.offset < 0 || segment.offset >= qint64(list.size()))
                return {};
            current = &list[size_t(segment.offset)];
            if (current->isMap())
                if (const Value* entry = current->asMap().find(segment.name))
                    current = entry;
        } else {
            return {};
        }
    }
    if (current->isMap())
        if (const Value* v = current->asMap().find(QStringLiteral("value")))
            return *v;
    return *current;
}

void Data::writeValue(const Value& row, const QString& path, const Value& value) {
    const std::optional<DotNotation> notation = DotNotation::fromString(path);
    if (!notation || notation->isEmpty())
        return;
    Value current = row;
    const auto& segments = notation->segments();
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const NotationSegment& segment = segments[i];
        if (current.isMap()) {
            if (segment.offset > 0)
                return;
            ValueMap& map = current.asMap();
            Value* entry = map.find(segment.name);
            // A missing step is made as a map, so that the value lands where the path says.
            if (!entry) {
                map.insert(segment.name, Value::map());
                entry = map.find(segment.name);
            }
            current = *entry;
        }
        if (current.isList()) {
            const qint64 length = qint64(current.asList().size());
            if (segment.offset >= length || segment.offset < -1)
                return;
            if (segment.offset >= 0)
                current = current.asList()[size_t(segment.offset)];
        }
    }
    if (current.isMap())
        current.asMap().insert(segments.back().name, value);
}

Data Data::clone() const {
    Data copy;
    copy.m_rows->reserve(m_rows->size());
    for (const Value& row : *m_rows)
        copy.m_rows->push_back(row.deepCopy());
    return copy;
}

QString Data::toCsv() const {
    static const QString kLineEnd = QStringLiteral("\r\n");
    // The columns are the keys of the rows in the order first met, so a key only later rows hold keeps
    // its column.
    QStringList columns;
    if (!isEmpty() && at(0).isMap()) {
        QSet<QString> seen;
        for (const Value& row : *m_rows) {
            if (!row.isMap())
                continue;
            for (const QString& key : row.asMap().keys())
                if (!seen.contains(key)) {
                    seen.insert(key);
                    columns.append(key);
                }
        }
    }
    QString out;
    QStringList fields;
    for (const QString& column : columns)
        fields.append(csvField(guardFormula(column)));
    out += fields.join(QLatin1Char(',')) + kLineEnd;
    if (columns.isEmpty())
        return out;
    qsizetype begun = 0;
    for (const Value& row : *m_rows) {
        ++begun;
        if (!row.isMap()) {
            Log::debug(QStringLiteral("Error - Creating CSV column[%1]").arg(begun), kDataCaller);
            Log::exception(QStringLiteral("A row to write as CSV is not a map: ") +
                               S::toStr(row).value_or(QStringLiteral("null")),
                           kDataCaller);
            return {};
        }
        fields.clear();
        const ValueMap& map = row.asMap();
        for (const QString& column : columns)
            fields.append(csvValue(map.find(column)));
        out += fields.join(QLatin1Char(',')) + kLineEnd;
    }
    return out;
}

} // namespace vyn
