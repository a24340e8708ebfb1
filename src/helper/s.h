#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vyn {

/// An enumerated value carried inside a `Value`: its text form is "Type.name" ("TimeUnit.day").
class EnumValue final : public Object {
public:
    EnumValue(QString type, QString name)
        : m_type(std::move(type))
        , m_name(std::move(name)) {}
    static Value make(const QString& type, const QString& name) {
        return Value(std::make_shared<EnumValue>(type, name));
    }

    const QString& type() const { return m_type; }
    const QString& name() const { return m_name; }
    QString toText() const override { return m_type + QLatin1Char('.') + m_name; }
    bool equals(const Object& other) const override;

private:
    QString m_type;
    QString m_name;
};

/// A parsed "data:" address: media type, parameters, whether the content is Base64, and the content
/// exactly as written after the comma.
struct DataUri {
    QString mimeType = QStringLiteral("text/plain");
    QList<QPair<QString, QString>> parameters;
    bool isBase64 = false;
    QString data;

    /// Parses `text`, which must begin with "data:"; no value when it is no well-formed data address.
    static std::optional<DataUri> parse(const QString& text);
    /// A data address holding `bytes` in Base64.
    static DataUri fromBytes(const QByteArray& bytes, const QString& mimeType);

    /// The decoded content (Base64 or percent-encoded).
    QByteArray contentAsBytes() const;
    QString contentAsString() const { return QString::fromUtf8(contentAsBytes()); }
    QString toString() const;
    bool operator==(const DataUri& o) const = default;
};

/// Conversions and tests of loosely typed values. Nothing here throws: failures give no value,
/// false, the default or the unchanged text.
class S {
public:
    /// The value's text form; no value for no value.
    static std::optional<QString> toStr(const Value& value);
    /// An integer or a real read from the value, or no value.
    static Value toNum(const Value& value);
    static std::optional<qint64> toInt(const Value& value);
    static std::optional<double> toDouble(const Value& value);
    static bool isNumber(const Value& value);
    static bool isPercentage(const Value& value);
    static std::optional<bool> toBool(const Value& value);
    static bool isBool(const Value& value);
    static bool isNullOrEmpty(const Value& value);

    /// Reads a date with the pattern `format` (local time) when one is given, else, or when that
    /// fails, as ISO-8601.
    static std::optional<DateTime> toDate(const Value& datetime, const QString& format = {});
    /// The date's default text, or the date formatted with the pattern `format`.
    static std::optional<QString> toChar(const std::optional<DateTime>& date, const QString& format = {});

    /// The part of the value's text form after its last ".".
    static std::optional<QString> fromEnum(const Value& value);
    /// The first of `values` whose `fromEnum` name equals `text` exactly.
    static Value toEnum(const QString& text, const ValueList& values);

    static Value mapVal(const Value& map, const QString& key, const Value& defaultValue = {});
    static std::optional<qint64> mapInt(const Value& map, const QString& key);
    static std::optional<bool> mapBoo(const Value& map, const QString& key,
                                      std::optional<bool> defaultValue = std::nullopt);
    static Value item(const Value& value, qint64 index);

    /// `prefix` and the 32 lower-case hexadecimal digits of a random version-4 UUID.
    static QString newId(const QString& prefix = QStringLiteral("auto"));
    static QString toSafeFileName(const QString& text);
    /// Base64 (standard or URL-safe alphabet, padding optional) of UTF-8 text, or a list of bytes.
    static std::optional<QString> fromBase64(const Value& value);
    static std::optional<DataUri> toDataUri(const QString& text);
    /// The media type for the extension of a file name, path or address; "" when unknown.
    static QString mimetype(const QString& name);
    /// Replaces ":short_name:" pieces with their emoji.
    static QString parseEmojis(const QString& text);
    /// major * 100000 + minor * 1000 + patch.
    static std::optional<qint64> toVersionNumber(const Value& value);

    /// Reads a number text: integer (decimal or "0x" hexadecimal) or real. No value when it is none.
    static Value parseNumber(const QString& text);
    /// Reads a real text (no hexadecimal form; integer texts read as reals).
    static std::optional<double> parseReal(const QString& text);
    /// The text form of a real: shortest round-trip digits, at least one fraction digit.
    static QString realToText(double d);
    /// The default text of a date: "yyyy-MM-dd HH:mm:ss.mmm[uuu][Z]".
    static QString dateToText(const DateTime& date);
    /// The emoji for a lower-case short name, or an empty text.
    static QString emoji(const QString& shortName);
};

} // namespace vyn
