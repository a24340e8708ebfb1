#include "data/json.h"

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as JSON: nothing may crash, and whatever reads must write back to a text that
// reads to an equal value. Every map read is then changed, so that maps sharing their keys with
// others are caught changing their neighbours.
namespace {

void changeEveryMap(const vyn::Value& v) {
    if (v.isList()) {
        for (const vyn::Value& e : v.asList())
            changeEveryMap(e);
    } else if (v.isMap()) {
        for (const auto& [k, e] : v.asMap())
            changeEveryMap(e);
        vyn::ValueMap& map = v.asMap();
        if (!map.isEmpty())
            map.remove(map.at(0).first);
        map.insert(QStringLiteral("\x01"), vyn::Value(true));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<vyn::Value> read = vyn::Json::parseUtf8(bytes);
    if (!read)
        return 0;
    const QString text = vyn::Json::write(*read);
    const std::optional<vyn::Value> back = vyn::Json::parse(text);
    if (!back || !back->deepEquals(*read))
        __builtin_trap();
    // A second copy to change: the first must still write the same text afterwards.
    const std::optional<vyn::Value> other = vyn::Json::parseUtf8(bytes);
    changeEveryMap(*other);
    if (vyn::Json::write(*read) != text)
        __builtin_trap();
    return 0;
}
