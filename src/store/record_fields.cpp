#include "store/record_fields.h"

#include <QUuid>

namespace vyn::record_fields {

QString newId() {
    return QStringLiteral("auto") + QUuid::createUuid().toString(QUuid::Id128);
}

std::optional<qint64> integer(const ValueMap& map, const QString& name) {
    const Value v = map.value(name);
    if (v.isInt())
        return v.toInt();
    if (v.isDouble())
        return qint64(v.toDouble());
    if (v.isText()) {
        bool ok = false;
        const QString t = v.toText().trimmed();
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = t.toDouble(&ok);
        if (ok)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<bool> boolean(const ValueMap& map, const QString& name) {
    const Value v = map.value(name);
    if (v.isBool())
        return v.toBool();
    if (v.isInt() && (v.toInt() == 0 || v.toInt() == 1))
        return v.toInt() == 1;
    if (v.isText()) {
        const QString t = v.toText().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> text(const ValueMap& map, const QString& name, bool* wrongType) {
    const Value v = map.value(name);
    if (v.isText())
        return v.toText();
    if (!v.isNone() && wrongType)
        *wrongType = true;
    return std::nullopt;
}

} // namespace vyn::record_fields
