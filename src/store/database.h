#pragma once

#include "data/value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace vyn {

class SecretBox;

/// A failure the store reported, with its own text.
struct StoreException {
    QString text;
};
/// What a write answers: no value on success.
using StoreResult = std::optional<StoreException>;

/// The program's only access to durable records: named tables of records (maps) under text keys, kept in
/// one SQLite file in the folder given to `initialize`. Values keep their types (stored as CBOR).
class Database final {
public:
    enum class State {
        NotReady, ///< before `initialize`: writes are skipped and report success
        Open,
        Failed, ///< `initialize` could not open the store: writes report a failure, reads find nothing
    };

    static constexpr const char* kApp = "APP";
    static constexpr const char* kStash = "STASH";
    static constexpr const char* kSettings = "SETTINGS";
    static constexpr const char* kLog = "LOG";
    static constexpr const char* kForm = "FORM";
    static constexpr const char* kPost = "POST";
    static constexpr const char* kData = "DATA";
    /// The file inside the store's folder.
    static constexpr const char* kFileName = "vyn.db";

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The program's store (or the one a test installed).
    static Database& instance();
    /// Installs `db` as the instance (null restores the program's own); the caller keeps ownership.
    static void setInstance(Database* db);

    static const QStringList& tables();

    /// Opens the store in the folder `path` (created when missing). Marks the store ready whatever the
    /// outcome; a failure is logged once and leaves the state `Failed`. A file that is no store or a
    /// damaged one is kept aside (see `damagedCopy`) and a new store made in its place.
    bool initialize(const QString& path);
    bool isReady() const { return m_state != State::NotReady; }
    State state() const { return m_state; }
    QString filePath() const { return m_filePath; }
    /// Where the last `initialize` kept a damaged store it could not read, if it found one.
    const std::optional<QString>& damagedCopy() const { return m_damagedCopy; }
    /// Seals secrets kept in records (key file "secret.key" beside the store); null when unavailable.
    /// The key is read, or made, when first asked for: a start that seals nothing needs no cryptography.
    const SecretBox* secrets() const;
    static constexpr const char* kKeyFileName = "secret.key";

    /// Writes the record under the key, replacing any record there (a new key goes last in order).
    StoreResult insert(const QString& table, const QString& key, const Value& record);
    /// The same write as `insert`, reported with its own failure texts.
    StoreResult upsert(const QString& table, const QString& key, const Value& record);
    /// Writes the record only when the table already holds the key.
    StoreResult update(const QString& table, const QString& key, const Value& record);
    /// Removes the key; an absent key is not a failure.
    StoreResult remove(const QString& table, const QString& key);
    StoreResult deleteAll(const QString& table);
    /// Removes, in one statement, every record whose indexed integer field `field` is below `bound`,
    /// without reading the records.
    StoreResult removeBelow(const QString& table, const QString& field, qint64 bound);

    /// The record under the key, or none (absent, unreadable, or not a map: such a value is removed).
    std::optional<ValueMap> find(const QString& table, const QString& key);
    /// One single-entry map {key: record} per stored record, in the store's order.
    ValueList findAll(const QString& table);
    /// The map records that satisfy the where-clause, ordered by the order clause's field: largest
    /// first, smallest first when its second word is "desc". Fields appear in the clause as {name}.
    ValueList query(const QString& table, const QString& where = {}, const QString& orderBy = {});
    /// The map records whose fields equal the given values (texts compared as texts), in the store's
    /// order. Used where a stored key selects records, so that no value is ever read as an expression.
    ValueList queryEquals(const QString& table, const ValueMap& fields);
    /// The map records whose key begins with `prefix`, in the store's order.
    ValueList queryKeyPrefix(const QString& table, const QString& prefix);

    /// Writes many records in one transaction without logging its failure (the log's own batches). With
    /// `keepNewest` of 0 or more, the table then keeps only that many records, the last written.
    StoreResult insertQuietly(const QString& table, const std::vector<std::pair<QString, Value>>& records,
                              qsizetype keepNewest = -1);

private:
    struct Statements;

    StoreResult write(const char* op, const QString& table, const QString& key, const Value* record,
                      bool onlyExisting);
    StoreResult put(const QString& table, const QString& key, const Value& record, bool onlyExisting);
    void reportFailure(const QString& table, const QString& message, const QString& text,
                       const QString& caller) const;
    std::vector<std::pair<QString, Value>> readAll(const QString& table, const QString& sqlWhere = {},
                                                   const QVariantList& params = {});
    void closeDb();
    /// Opens the store in `path`; the failure's text, with SQLite's code in `code`, when it cannot.
    std::optional<QString> open(const QString& path, int* code);

    State m_state = State::NotReady;
    QString m_filePath;
    std::optional<QString> m_damagedCopy;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    mutable std::unique_ptr<SecretBox> m_secrets;
    /// The key file's path once the store is open, until the key has been asked for.
    mutable std::optional<QString> m_keyFile;
};

} // namespace vyn
