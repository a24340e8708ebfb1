/*
 * Turns forms, queued posts, cached responses, stashes and settings into Value maps and moves them
 * to and from the tables of the shared Database. Forms, posts and cached responses keep their
 * state in m_record and come back through fromRecord, which drops a record whose texts have the
 * wrong type. A post's headers and body stay in the clear in memory, are sealed on insert and
 * unsealed on reading. A StoreResult that holds a value is an error, so the writes that return
 * bool negate it.
 */
#include "store/records.h"

#include "helper/clock.h"
#include "helper/cryptography.h"
#include "helper/log.h"
#include "store/record_fields.h"
#include "store/secret_box.h"
#include "store/value_codec.h"

#include <QCborMap>
#include <QSet>

namespace vyn {

namespace rf = record_fields;

namespace {

// These are the field names in the stored records, and kParent and kExpires also go into database
// queries, so a changed name no longer matches records already written. Posts take their names
// from Post::fieldName instead.
const QString kKey = QStringLiteral("key");
const QString kParent = QStringLiteral("parent");
const QString kComplete = QStringLiteral("complete");
const QString kCreated = QStringLiteral("created");
const QString kUpdated = QStringLiteral("updated");
const QString kTemplate = QStringLiteral("template");
const QString kData = QStringLiteral("data");
const QString kValue = QStringLiteral("value");
const QString kExpires = QStringLiteral("expires");

Value optionalText(const std::optional<QString>& t) {
    return t ? Value(*t) : Value();
}

Value optionalInt(const std::optional<qint64>& i) {
    return i ? Value(*i) : Value();
}

ValueMap& fields(const Value& record) {
    return record.asMap();
}

std::function<QString()>& domainProvider() {
    // Being local to the function, the provider is built on first use, whatever the order in which
    // static objects are set up. It is empty until Stash::setDomainProvider fills it.
    static std::function<QString()> provider;
    return provider;
}

StoreResult removeForm(const QString& key, QSet<QString>& visited) {
    // A form that names itself (or an ancestor) as parent must not send the deletion round in circles.
    if (visited.contains(key))
        return std::nullopt;
    // The key is marked before the descent, or a cycle would never end. With A and B naming each
    // other as parent, removing A visits B, finds A already marked, deletes B and then A.
    visited.insert(key);
    for (const Post& post : Post::ofForm(key))
        post.remove();
    // childrenOf returns a finished list before the loop begins, so the deletions inside do not
    // disturb it.
    for (const Form& child : Form::childrenOf(key))
        removeForm(child.key(), visited);
    const StoreResult result = Database::instance().remove(QLatin1String(Database::kForm), key);
    if (result)
        Log::debug(QStringLiteral("Error deleting form ") + key + QStringLiteral(": ") + result->text);
    return result;
}

} // namespace

// ---- Form

Form::Form(std::optional<bool> complete, const Value& data, const QString& key,
           const std::optional<QString>& parent, const std::optional<QString>& templateText,
           std::optional<qint64> created, std::optional<qint64> updated) {
    // The clock is read once, so a form made without times gets the same value for created and
    // updated.
    const qint64 now = Clock::instance().nowMillis();
    // An empty key asks for a generated one, a missing complete counts as false, and data that is
    // not a map is stored as none.
    m_record = Value::map({{kKey, key.isEmpty() ? rf::newId() : key},
                           {kParent, optionalText(parent)},
                           {kComplete, complete.value_or(false)},
                           {kCreated, created.value_or(now)},
                           {kUpdated, updated.value_or(now)},
                           {kTemplate, optionalText(templateText)},
                           {kData, data.isMap() ? data : Value()}});
}

QString Form::key() const {
    return fields(m_record).value(kKey).toText();
}

std::optional<QString> Form::parent() const {
    return fields(m_record).value(kParent).text();
}

std::optional<QString> Form::templateText() const {
    return fields(m_record).value(kTemplate).text();
}

bool Form::complete() const {
    return fields(m_record).value(kComplete).toBool();
}

qint64 Form::created() const {
    return fields(m_record).value(kCreated).toInt();
}

qint64 Form::updated() const {
    return fields(m_record).value(kUpdated).toInt();
}

Value Form::data() const {
    return fields(m_record).value(kData);
}

void Form::setData(const Value& data) {
    fields(m_record).insert(kData, data.isMap() ? data : Value());
}

void Form::setTemplate(const std::optional<QString>& templateText) {
    fields(m_record).insert(kTemplate, optionalText(templateText));
}

void Form::setUpdated(qint64 updated) {
    fields(m_record).insert(kUpdated, updated);
}

void Form::setComplete(bool complete) {
    fields(m_record).insert(kComplete, complete);
}

bool Form::insert() const {
    return !Database::instance().insert(QLatin1String(Database::kForm), key(), m_record);
}

bool Form::update() const {
    return !Database::instance().update(QLatin1String(Database::kForm), key(), m_record);
}

StoreResult Form::remove() const {
    QSet<QString> visited;
    return removeForm(key(), visited);
}

std::optional<Form> Form::fromRecord(const Value& record) {
    if (!record.isMap())
        return std::nullopt;
    const ValueMap& m = record.asMap();
    // The three text reads share one flag that is raised but never reset, so a single check
    // afterwards covers them. A wrongly typed key, parent or template rejects the record, whereas
    // an unreadable complete, created or updated falls back to the constructor's defaults: false
    // and the current time.
    bool wrong = false;
    const auto key = rf::text(m, kKey, &wrong);
    const auto parent = rf::text(m, kParent, &wrong);
    const auto templ = rf::text(m, kTemplate, &wrong);
    if (wrong)
        return std::nullopt;
    const Value data = m.value(kData);
    return Form(rf::boolean(m, kComplete), data.isMap() ? data : Value(), key.value_or(QString()), parent,
                templ, rf::integer(m, kCreated), rf::integer(m, kUpdated));
}

std::optional<Form> Form::find(const QString& key) {
    const auto record = Database::instance().find(QLatin1String(Database::kForm), key);
    if (!record)
        return std::nullopt;
    return fromRecord(Value(std::make_shared<ValueMap>(*record)));
}

std::vector<Form> Form::query(const QString& where) {
    std::vector<Form> out;
    // Records that fromRecord refuses are left out, so the list can be shorter than the number of
    // rows found.
    for (const Value& record : Database::instance().query(QLatin1String(Database::kForm), where))
        if (auto form = fromRecord(record))
            out.push_back(std::move(*form));
    return out;
}

std::vector<Form> Form::childrenOf(const QString& key) {
    std::vector<Form> out;
    for (const Value& record :
         Database::instance().queryEquals(QLatin1String(Database::kForm), {{kParent, key}}))
        if (auto form = fromRecord(record))
            out.push_back(std::move(*form));
    return out;
}

QString Form::keyOf(const QString& pageKey, const QString& formId) {
    return pageKey + QLatin1Char('.') + formId;
}

// An empty form id leaves the dot at the end of the prefix: page "home" searches for "home." and
// finds "home.f1", but neither the page's own record "home" nor "home2.f1".
std::vector<Form> Form::ofPage(const QString& pageKey) {
    std::vector<Form> out;
    for (const Value& record :
         Database::instance().queryKeyPrefix(QLatin1String(Database::kForm), keyOf(pageKey, QString())))
        if (auto form = fromRecord(record))
            out.push_back(std::move(*form));
    return out;
}

int Form::compareTo(const Form* other) const {
    if (!other)
        return -1;
    // The parent decides before the time does: a child form updated at 200 still comes before a
    // top-level form updated at 100. Between two children or two top-level forms, 100 against 200
    // gives -1.
    const bool mine = parent().has_value();
    const bool theirs = other->parent().has_value();
    if (!mine && theirs)
        return 1;
    if (mine && !theirs)
        return -1;
    if (updated() == other->updated())
        return 0;
    return updated() > other->updated() ? 1 : -1;
}

// ---- Post

QString Post::fieldName(Fields field) {
    // The position in this table is the enum's number, so both lists must keep the same order:
    // Fields::format is 6 and names[6] is "format". A new field needs an entry at the matching
    // place in both.
    static const char* const names[] = {"key",    "formKey", "status",  "title", "date", "attempts",
                                        "format", "method",  "headers", "url",   "body", "info"};
    return QLatin1String(names[int(field)]);
}

Post::Post(Init init) {
    Value headers;
    // Absent headers stay none and an empty list becomes an empty map, and headers() keeps that
    // difference. The map holds one value per name, so a header name given twice ends up as one
    // entry.
    if (init.headers) {
        auto map = std::make_shared<ValueMap>();
        for (const auto& [name, value] : *init.headers)
            map->insert(name, value);
        headers = Value(std::move(map));
    }
    m_record = Value::map({{fieldName(Fields::key), init.key.isEmpty() ? rf::newId() : init.key},
                           {fieldName(Fields::formKey), optionalText(init.formKey)},
                           {fieldName(Fields::status), optionalInt(init.status)},
                           {fieldName(Fields::title), optionalText(init.title)},
                           {fieldName(Fields::date), optionalInt(init.date)},
                           {fieldName(Fields::attempts), optionalInt(init.attempts)},
                           {fieldName(Fields::method), init.method},
                           {fieldName(Fields::format), optionalText(init.format)},
                           {fieldName(Fields::url), init.url},
                           {fieldName(Fields::body), optionalText(init.body)},
                           {fieldName(Fields::info), optionalText(init.info)},
                           {fieldName(Fields::headers), headers}});
}

QString Post::key() const {
    return fields(m_record).value(fieldName(Fields::key)).toText();
}

std::optional<QString> Post::formKey() const {
    return fields(m_record).value(fieldName(Fields::formKey)).text();
}

std::optional<qint64> Post::status() const {
    return rf::integer(fields(m_record), fieldName(Fields::status));
}

std::optional<qint64> Post::attempts() const {
    return rf::integer(fields(m_record), fieldName(Fields::attempts));
}

QString Post::url() const {
    return fields(m_record).value(fieldName(Fields::url)).text().value_or(QString());
}

std::optional<std::vector<std::pair<QString, QString>>> Post::headers() const {
    const Value h = fields(m_record).value(fieldName(Fields::headers));
    if (!h.isMap())
        return std::nullopt;
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [name, value] : h.asMap())
        out.emplace_back(name, value.text().value_or(QString()));
    return out;
}

Value Post::storedRecord() const {
    // Headers may carry the user's bearer token and bodies the answers of password and hidden fields:
    // both are sealed before they reach the disk.
    const SecretBox* box = Database::instance().secrets();
    // The sealed texts go into a deep copy, because m_record must keep the headers and body in the
    // clear for the post queue.
    Value stored = m_record.deepCopy();
    for (const Fields sealedField : {Fields::headers, Fields::body}) {
        const QString field = fieldName(sealedField);
        const Value plain = fields(m_record).value(field);
        if (plain.isNone())
            continue;
        // The value is encoded first because seal takes bytes; this lets a header map and a body
        // text go the same way. With no box or a failed seal the whole record is given up, and
        // insert recognises the none Value and writes nothing.
        const std::optional<QString> sealed = box ? box->seal(ValueCodec::encode(plain)) : std::nullopt;
        if (!sealed)
            return Value();
        stored.asMap().insert(field, *sealed);
    }
    return stored;
}

bool Post::insert() const {
    Database& db = Database::instance();
    // Checked before sealing: with no store ready, nothing is written or logged here and the
    // caller gets true.
    if (!db.isReady())
        return true;
    const Value stored = storedRecord();
    if (stored.isNone()) {
        Log::error(QStringLiteral(
                       "Error Inserting Record Key [%1] into Table [POST]: the headers and body cannot be protected")
                       .arg(key()));
        return false;
    }
    return !db.insert(QLatin1String(Database::kPost), key(), stored);
}

bool Post::remove() const {
    return !Database::instance().remove(QLatin1String(Database::kPost), key());
}

std::optional<Post> Post::fromRecord(const Value& record) {
    if (!record.isMap())
        return std::nullopt;
    const ValueMap& m = record.asMap();
    bool wrong = false;
    Init init;
    init.key = rf::text(m, fieldName(Fields::key), &wrong).value_or(QString());
    init.formKey = rf::text(m, fieldName(Fields::formKey), &wrong);
    init.status = rf::integer(m, fieldName(Fields::status));
    init.title = rf::text(m, fieldName(Fields::title), &wrong);
    init.date = rf::integer(m, fieldName(Fields::date));
    init.attempts = rf::integer(m, fieldName(Fields::attempts));
    init.method = rf::text(m, fieldName(Fields::method), &wrong).value_or(QString());
    init.format = rf::text(m, fieldName(Fields::format), &wrong);
    init.url = rf::text(m, fieldName(Fields::url), &wrong).value_or(QString());
    init.body = rf::text(m, fieldName(Fields::body), &wrong);
    // Undoes storedRecord in reverse order, unseal and then decode, and the result must be text
    // again. A body without the prefix is taken as it stands. Without a box a sealed body cannot
    // be opened, and the post is skipped.
    if (init.body && SecretBox::isSealed(*init.body)) {
        const SecretBox* box = Database::instance().secrets();
        const auto plain = box ? box->unseal(*init.body) : std::nullopt;
        const std::optional<Value> body = plain ? ValueCodec::decode(*plain) : std::nullopt;
        if (!body || !body->isText()) {
            // Never sent empty: the post stays in the store as it is.
            Log::error(QStringLiteral("The body of post [%1] cannot be read").arg(init.key));
            return std::nullopt;
        }
        init.body = body->toText();
    }
    init.info = rf::text(m, fieldName(Fields::info), &wrong);
    if (wrong)
        return std::nullopt;
    // Headers arrive as sealed text or as a plain map. If unsealing fails, an error is logged and
    // the post is built without headers, unlike an unreadable body, which rejects it.
    Value headers = m.value(fieldName(Fields::headers));
    if (headers.isText() && SecretBox::isSealed(headers.toText())) {
        const SecretBox* box = Database::instance().secrets();
        const auto plain = box ? box->unseal(headers.toText()) : std::nullopt;
        headers = plain ? ValueCodec::decode(*plain).value_or(Value()) : Value();
        if (!plain)
            Log::error(QStringLiteral("The headers of post [%1] cannot be read").arg(init.key));
    }
    if (headers.isMap()) {
        std::vector<std::pair<QString, QString>> list;
        for (const auto& [name, value] : headers.asMap())
            if (value.isText())
                list.emplace_back(name, value.toText());
        init.headers = std::move(list);
    }
    return Post(std::move(init));
}

std::vector<Post> Post::query(const QString& where) {
    std::vector<Post> out;
    for (const Value& record : Database::instance().query(QLatin1String(Database::kPost), where))
        if (auto post = fromRecord(record))
            out.push_back(std::move(*post));
    return out;
}

std::vector<Post> Post::ofForm(const QString& formKey) {
    std::vector<Post> out;
    for (const Value& record : Database::instance().queryEquals(QLatin1String(Database::kPost),
                                                                {{fieldName(Fields::formKey), formKey}}))
        if (auto post = fromRecord(record))
            out.push_back(std::move(*post));
    return out;
}

// ---- CachedData

CachedData::CachedData(std::optional<qint64> expires, const QString& key,
                       const std::optional<QString>& value) {
    // The URL passes through keyFor here just as in find, so both arrive at the same record key. A
    // missing expiry is stored as 0.
    m_record = Value::map({{kKey, key.isEmpty() ? rf::newId() : keyFor(key)},
                           {kValue, value.value_or(QString(QLatin1String("")))},
                           {kExpires, expires.value_or(0)}});
}

QString CachedData::keyFor(const QString& url) {
    // Exactly 256 characters are still kept as they are; from 257 on the hash is used. Changing
    // the limit or the hash input would put some records already cached out of reach of find.
    if (url.size() <= kMaxKeyLength)
        return url;
    // Fixed so that one URL always maps to one record key; it protects nothing.
    return Cryptography::hash(QStringLiteral("Vyn0CacheKey4Long8Urls2In6Store9"), url);
}

QString CachedData::key() const {
    return fields(m_record).value(kKey).toText();
}

QString CachedData::value() const {
    return fields(m_record).value(kValue).toText();
}

qint64 CachedData::expires() const {
    return fields(m_record).value(kExpires).toInt();
}

bool CachedData::insert() const {
    return !Database::instance().insert(QLatin1String(Database::kData), key(), m_record);
}

std::optional<CachedData> CachedData::fromRecord(const Value& record) {
    if (!record.isMap())
        return std::nullopt;
    const ValueMap& m = record.asMap();
    bool wrong = false;
    const auto key = rf::text(m, kKey, &wrong);
    const auto value = rf::text(m, kValue, &wrong);
    if (wrong)
        return std::nullopt;
    // The constructor gets an empty key because it would otherwise run the stored one through
    // keyFor. The id it generates stays only if the record has no key.
    CachedData data(rf::integer(m, kExpires), QString(), value);
    // The stored key is already shortened: keep it as it is.
    if (key && !key->isEmpty())
        fields(data.m_record).insert(kKey, *key);
    return data;
}

std::optional<CachedData> CachedData::find(const QString& url) {
    const auto record = Database::instance().find(QLatin1String(Database::kData), keyFor(url));
    if (!record)
        return std::nullopt;
    return fromRecord(Value(std::make_shared<ValueMap>(*record)));
}

bool CachedData::removeExpired(qint64 now) {
    return !Database::instance().removeBelow(QLatin1String(Database::kData), kExpires, now);
}

// ---- Stash

Stash::Stash(const QString& domain, const ValueMap& values)
    : m_domain(domain)
    , m_values(values) {}

bool Stash::upsert() const {
    return !Database::instance().upsert(QLatin1String(Database::kStash), m_domain,
                                        Value(std::make_shared<ValueMap>(m_values)));
}

Stash Stash::get(const QString& domain) {
    const QString key = domain.isNull() ? QString(QLatin1String("")) : domain;
    const auto record = Database::instance().find(QLatin1String(Database::kStash), key);
    // A domain with no record gives an empty stash under that domain; nothing is written until
    // upsert.
    return Stash(key, record.value_or(ValueMap()));
}

Stash Stash::getStash() {
    // The provider is asked on each call, so a change of application is followed. The test matters
    // because calling an empty std::function throws.
    const auto& provider = domainProvider();
    return get(provider ? provider() : QString());
}

Data Stash::getData() {
    Data rows;
    // The stash needs a name of its own: values() returns a reference into it, and a temporary
    // could be gone while the loop still runs.
    const Stash stash = getStash();
    for (const auto& [name, value] : stash.values())
        rows.add(Value::map({{kKey, name}, {kValue, value}}));
    return rows;
}

void Stash::setDomainProvider(std::function<QString()> provider) {
    domainProvider() = std::move(provider);
}

// ---- Settings

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

Value Settings::get(const QString& name) const {
    // Nothing is cached here: each call reads the store. A missing setting and one stored as none
    // both come back as none.
    const auto record = Database::instance().find(QLatin1String(Database::kSettings), name);
    return record ? record->value(kValue) : Value();
}

bool Settings::set(const QString& name, const Value& value) const {
    return !Database::instance().insert(QLatin1String(Database::kSettings), name,
                                        Value::map({{kValue, value}}));
}

} // namespace vyn
