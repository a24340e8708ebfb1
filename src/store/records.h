#pragma once

#include "data/data.h"
#include "data/value.h"
#include "store/database.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vyn {

/// A saved form (FORM record).
class Form final {
public:
    Form(std::optional<bool> complete, const Value& data, const QString& key,
         const std::optional<QString>& parent, const std::optional<QString>& templateText,
         std::optional<qint64> created = std::nullopt, std::optional<qint64> updated = std::nullopt);

    /// The record as stored: key, parent, complete, created, updated, template, data.
    const Value& record() const { return m_record; }
    QString key() const;
    std::optional<QString> parent() const;
    std::optional<QString> templateText() const;
    bool complete() const;
    qint64 created() const;
    qint64 updated() const;
    Value data() const;

    void setData(const Value& data);
    void setTemplate(const std::optional<QString>& templateText);
    void setUpdated(qint64 updated);
    void setComplete(bool complete);

    bool insert() const;
    /// Writes only when FORM already holds the key; true also when nothing was written.
    bool update() const;
    /// Deletes the form's posts, its child forms (depth first, with theirs), then its own record.
    StoreResult remove() const;

    static std::optional<Form> fromRecord(const Value& record);
    static std::optional<Form> find(const QString& key);
    static std::vector<Form> query(const QString& where = {});
    /// The forms whose parent is `key`.
    static std::vector<Form> childrenOf(const QString& key);
    /// The key of the record of the form `formId` on the page `pageKey`, for a page that holds several
    /// forms: each keeps a record of its own. (A page with one form keeps its record under its own key.)
    static QString keyOf(const QString& pageKey, const QString& formId);
    /// The records the forms of the page `pageKey` keep under `keyOf`, in the store's order.
    static std::vector<Form> ofPage(const QString& pageKey);

    /// Child forms before top-level ones, then the most recently updated last; equal times are equal.
    int compareTo(const Form* other) const;

private:
    Value m_record;
};

/// A queued HTTP post (POST record). The headers are kept sealed in the store.
class Post final {
public:
    enum Status { Pending = 1, Complete = 2, Error = 3 };
    /// The POST field names.
    enum class Fields {
        key,
        formKey,
        status,
        title,
        date,
        attempts,
        format,
        method,
        headers,
        url,
        body,
        info
    };
    static QString fieldName(Fields field);

    struct Init {
        QString key;
        std::optional<QString> formKey;
        std::optional<qint64> status;
        std::optional<QString> title;
        std::optional<qint64> date;
        std::optional<qint64> attempts;
        QString method;
        std::optional<QString> format;
        QString url;
        std::optional<QString> body;
        std::optional<QString> info;
        std::optional<std::vector<std::pair<QString, QString>>> headers;
    };
    explicit Post(Init init);

    /// The record with the headers in the clear (what the post queue sends).
    const Value& record() const { return m_record; }
    QString key() const;
    std::optional<QString> formKey() const;
    std::optional<qint64> status() const;
    std::optional<qint64> attempts() const;
    QString url() const;
    std::optional<std::vector<std::pair<QString, QString>>> headers() const;

    bool insert() const;
    bool remove() const;

    static std::optional<Post> fromRecord(const Value& record);
    static std::vector<Post> query(const QString& where = {});
    /// The posts queued by the form `formKey`.
    static std::vector<Post> ofForm(const QString& formKey);

private:
    Value storedRecord() const;
    Value m_record;
};

/// A cached response (DATA record), kept under its URL or, for long URLs, a keyed hash of it.
class CachedData final {
public:
    static constexpr qsizetype kMaxKeyLength = 256;

    CachedData(std::optional<qint64> expires, const QString& key, const std::optional<QString>& value);

    const Value& record() const { return m_record; }
    QString key() const;
    QString value() const;
    qint64 expires() const;

    bool insert() const;

    static std::optional<CachedData> fromRecord(const Value& record);
    static std::optional<CachedData> find(const QString& url);
    /// Removes every record that expired before `now`: none of them is ever served again.
    static bool removeExpired(qint64 now);
    /// The record key for a URL: the URL itself, or its keyed hash when longer than `kMaxKeyLength`.
    static QString keyFor(const QString& url);

private:
    Value m_record;
};

/// The stashed name/value pairs of one application (STASH record, keyed by the domain).
class Stash final {
public:
    Stash(const QString& domain, const ValueMap& values);

    const QString& domain() const { return m_domain; }
    const ValueMap& values() const { return m_values; }
    ValueMap& values() { return m_values; }

    bool upsert() const;

    static Stash get(const QString& domain);
    /// The stash of the current application (its domain from the provider; the empty text when none).
    static Stash getStash();
    /// The current application's stash as rows {key, value}, in the map's order.
    static Data getData();

    /// Tells the records where to find the current application's domain.
    static void setDomainProvider(std::function<QString()> provider);

private:
    QString m_domain;
    ValueMap m_values;
};

/// Named settings of the program (SETTINGS records with one field, value).
class Settings final {
public:
    static Settings& instance();

    /// The setting's value, or none.
    Value get(const QString& name) const;
    bool set(const QString& name, const Value& value) const;
};

} // namespace vyn
