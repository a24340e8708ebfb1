/*
 * Keeps records by key in one SQLite file, a table for each kind, with the values as encoded
 * blobs. initialize() comes first: it opens the file, sets a damaged one aside and makes missing
 * tables and indexes. Saves and deletes of one key pass through write(), reads of many rows
 * through readAll(), and both take compiled statements from one cache. Failures travel inside as
 * SqlError and are turned into a StoreException or a log entry further out. m_state decides
 * whether a call reaches SQLite at all.
 */
#include "store/database.h"

#include "helper/log.h"
#include "helper/s.h"
#include "store/secret_box.h"
#include "store/value_codec.h"
#include "store/where_clause.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QVariant>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vyn {

namespace {

// Not owned: whoever installs a store keeps it alive until setInstance() is given another one or
// null, which brings back the built-in store.
Database* g_installed = nullptr;

/// A failure reported by SQLite, carrying its text.
struct SqlError {
    QString text;
};

/// Columns copied out of a record so that the post queue and the cleaner can select by index.
struct IndexedColumn {
    const char* field;
    bool integer;
};

// The names serve both as column names and as the record's field names. open() compares only the
// names of tables and indexes and alters no table, so a column added here reaches only tables made
// after that.
const std::vector<IndexedColumn>& indexedColumns(const QString& table) {
    static const std::vector<IndexedColumn> none;
    static const QHash<QString, std::vector<IndexedColumn>> columns{
        {Database::kPost, {{"status", true}, {"formKey", false}, {"date", true}}},
        {Database::kForm, {{"parent", false}, {"updated", true}}},
        {Database::kLog, {{"epoch", true}}},
        {Database::kData, {{"expires", true}}},
    };
    const auto it = columns.constFind(table);
    return it == columns.constEnd() ? none : *it;
}

// Quotes inside the name are not doubled, so callers have to pass a name that tables() or
// indexedColumns() knows.
QString quoted(const QString& table) {
    return QLatin1Char('"') + table + QLatin1Char('"');
}

/// A copy of `v` in which every stored sign-in token is masked, for the log.
Value withSecretsMasked(const Value& v) {
    if (v.isList()) {
        ValueList items;
        items.reserve(v.asList().size());
        for (const Value& item : v.asList())
            items.push_back(withSecretsMasked(item));
        return Value::list(std::move(items));
    }
    if (v.isMap()) {
        auto masked = std::make_shared<ValueMap>();
        for (const auto& [key, item] : v.asMap()) {
            // The key matches in any letter case, so "JWT" counts too, and its whole value is
            // replaced, be it a list or a map. A none value stays, so the log still shows that no
            // token was there.
            const bool secret = key.compare(QLatin1String("jwt"), Qt::CaseInsensitive) == 0 && !item.isNone();
            masked->insert(key, secret ? Value(QStringLiteral("*****")) : withSecretsMasked(item));
        }
        return Value(masked);
    }
    return v;
}

/// The text form of a record for the log, with any stored sign-in token masked.
QString recordText(const Value& v) {
    return S::toStr(withSecretsMasked(v)).value_or(QStringLiteral("null"));
}

} // namespace

// The compiled statements of one connection, found by their SQL text. As values are bound and not
// written into the text, repeated calls meet the same entry. closeDb() drops this object first, so
// that the statements are finalized before their connection closes.
struct Database::Statements {
    QHash<QString, sqlite3_stmt*> cache;
    sqlite3* db = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : std::as_const(cache))
            sqlite3_finalize(s);
    }

    sqlite3_stmt* get(const QString& sql) {
        auto it = cache.constFind(sql);
        if (it != cache.constEnd()) {
            // The entry may still hold the values of a call that failed between binding and
            // stepping. The reset would also set back a caller still stepping through the same
            // SQL, so a result has to be read to its end before that SQL is asked for again.
            sqlite3_reset(*it);
            sqlite3_clear_bindings(*it);
            return *it;
        }
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            throw SqlError{QString::fromUtf8(sqlite3_errmsg(db))};
        cache.insert(sql, stmt);
        return stmt;
    }
};

namespace {

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SqlError{QString::fromUtf8(sqlite3_errmsg(db))};
}

/// Runs a statement that gives no rows and leaves it ready to run again.
void runToDone(sqlite3* db, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    // Reset before the check, so that a failed statement does not stay active either. The reset
    // repeats the step's error, so the text read afterwards still tells of that failure.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw SqlError{QString::fromUtf8(sqlite3_errmsg(db))};
}

void exec(sqlite3* db, const QString& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the free. The message may be null, and then the connection's own text
        // serves.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw SqlError{text};
    }
}

/// The names of the tables and indexes the store holds.
QSet<QString> schemaNames(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'index')", -1,
                                 &stmt, nullptr));
    QSet<QString> names;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    check(db, rc);
    return names;
}

// SQLITE_TRANSIENT has SQLite copy the bytes at once, as `utf8` is gone before the statement is
// stepped.
void bindText(sqlite3* db, sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    check(db, sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

// A field of a kind the column does not take is stored there as NULL, while the blob keeps the
// value. Numbers with a fraction lose it: 2.9 goes into an integer column as 2.
void bindColumn(sqlite3* db, sqlite3_stmt* stmt, int index, const IndexedColumn& column,
                const Value& record) {
    const Value v = record.isMap() ? record.asMap().value(QLatin1String(column.field)) : Value();
    if (column.integer && v.isNumber())
        check(db, sqlite3_bind_int64(stmt, index, v.isInt() ? v.toInt() : qint64(v.toDouble())));
    else if (!column.integer && v.isText())
        bindText(db, stmt, index, v.toText());
    else
        check(db, sqlite3_bind_null(stmt, index));
}

/// The record's field as text for comparison, or none when it has no text form.
std::optional<QString> fieldText(const Value& v) {
    if (v.isText())
        return v.toText();
    if (v.isInt())
        return QString::number(v.toInt());
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

// As soon as one side is text, both are compared as text: the stored number 5 equals the wanted
// "5", and true equals "true". A none equals only another none, so an empty text does not match
// it.
bool fieldEquals(const Value& stored, const Value& wanted) {
    if (wanted.isText() || stored.isText()) {
        const auto a = fieldText(stored);
        const auto b = fieldText(wanted);
        return a && b && *a == *b;
    }
    if (stored.isNone() || wanted.isNone())
        return stored.isNone() && wanted.isNone();
    return stored == wanted;
}

/// Natural order of two field values: numbers by value, texts by code units; no answer for a mix.
std::optional<int> compareFields(const Value& a, const Value& b) {
    // Only the sign of the answer counts, as the text comparison may give numbers other than -1
    // and 1. 2 against 2.5 gives -1, while 2 against "2" gives no answer, which query() turns into
    // an error.
    if (a.isNumber() && b.isNumber())
        return a.toNumber() < b.toNumber() ? -1 : (a.toNumber() > b.toNumber() ? 1 : 0);
    if (a.isText() && b.isText())
        return a.toText().compare(b.toText());
    if (a.isBool() && b.isBool())
        return int(a.toBool()) - int(b.toBool());
    if (a.isDate() && b.isDate())
        return a.toDate().micros < b.toDate().micros ? -1 : (a.toDate().micros > b.toDate().micros ? 1 : 0);
    if (a.isNone() && b.isNone())
        return 0;
    return std::nullopt;
}

} // namespace

Database::Database() = default;

Database::~Database() {
    closeDb();
}

Database& Database::instance() {
    if (g_installed)
        return *g_installed;
    static Database db;
    return db;
}

void Database::setInstance(Database* db) {
    g_installed = db;
}

// The closed list of tables. open() makes each of them, and other names are refused because a
// table name goes into the SQL text and cannot be bound as a value.
const QStringList& Database::tables() {
    static const QStringList names{kApp, kStash, kSettings, kLog, kForm, kPost, kData};
    return names;
}

// exchange() empties m_keyFile, so the key file is tried once for each opened store: a failure is
// logged once and later calls answer null. The box belongs to this object and closeDb() destroys
// it, so the pointer must not be kept across an initialize().
const SecretBox* Database::secrets() const {
    if (const std::optional<QString> keyFile = std::exchange(m_keyFile, std::nullopt)) {
        QString keyError;
        m_secrets = SecretBox::open(*keyFile, &keyError);
        if (!m_secrets)
            Log::exception(keyError, QStringLiteral("Database.secrets(): ") + *keyFile);
    }
    return m_secrets.get();
}

// The compiled statements go before the connection they belong to. Called again, or after an open
// that failed halfway, it passes over what is not there. m_state is left to the caller.
void Database::closeDb() {
    m_statements.reset();
    m_secrets.reset();
    m_keyFile.reset();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

namespace {

/// The store holds forms, posts and cached answers: only its owner may read them, also where the root
/// folder is shared. The files of a store made earlier are narrowed to that as well.
void keepPrivate(const QString& folder, const QString& file) {
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    bool kept = QFile::setPermissions(folder, ownerOnly | QFileDevice::ExeOwner);
    // Created owner-only before the library opens it, which gives its journal files the same rights.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Closing a descriptor drops the POSIX locks this process holds on the file, so this has to
    // happen before SQLite opens it.
    if (fd >= 0)
        ::close(fd);
    kept = fd >= 0 && kept;
    const QDir dir(folder);
    // setPermissions() stands before `&& kept` so that it runs for each file even after an earlier
    // one failed. A failure leads only to the warning; the store is opened all the same.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        kept = QFile::setPermissions(dir.filePath(name), ownerOnly) && kept;
    if (!kept)
        Log::warning(QStringLiteral("Cannot restrict the store to its owner: ") + folder,
                     QStringLiteral("Database.initialize(path)"));
}

} // namespace

namespace {

/// Whether SQLite said the file is no store of its own or a damaged one: what no later start can mend.
bool damagedFile(int code) {
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
}

} // namespace

// Answers whether the store can be used. It may be called again, as it closes the former store
// first. Failures other than a damaged file, such as a folder that cannot be made, leave the file
// where it is.
bool Database::initialize(const QString& path) {
    Log::info(QStringLiteral("Initializing Database at Path: ") + path);
    closeDb();
    // Set ahead of the attempt, so that a failure at whatever point leaves it; open() sets Open as
    // one of its last steps.
    m_state = State::Failed;
    m_damagedCopy.reset();
    int code = SQLITE_OK;
    std::optional<QString> failure = open(path, &code);
    if (failure && damagedFile(code)) {
        // A damaged store would leave every later start with no applications and no way to keep a new
        // one: it is kept aside under a name of its own, as it was, and a new store takes its place.
        const QString aside = m_filePath + QStringLiteral(".damaged-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
        // open() has closed the connection by now. The "-wal" file may hold writes that are not
        // yet in the main file, and left behind it would lie beside the new store under that
        // store's name, so the side files move along.
        bool moved = QFile::rename(m_filePath, aside);
        for (const char* suffix : {"-wal", "-shm"})
            if (QFile::exists(m_filePath + QLatin1String(suffix)))
                moved =
                    QFile::rename(m_filePath + QLatin1String(suffix), aside + QLatin1String(suffix)) && moved;
        if (moved) {
            Log::error(QStringLiteral("The store %1 could not be read (%2): it was kept as %3 and a new "
                                      "store was made")
                           .arg(m_filePath, *failure, aside));
            m_damagedCopy = aside;
            failure = open(path, &code);
        }
    }
    if (failure) {
        Log::exception(*failure, QStringLiteral("Database.initialize(path): ") + path);
        return false;
    }
    return true;
}

// Answers none on success, else the failure's text, with the SQLite code in `code`. The
// statements, the state and the key file's name are set at the very end, so a failure halfway
// leaves nothing half open: the handler closes the connection.
std::optional<QString> Database::open(const QString& path, int* code) {
    try {
        if (path.isEmpty())
            throw SqlError{QStringLiteral("No folder given for the store")};
        if (!QDir().mkpath(path))
            throw SqlError{QStringLiteral("Cannot create the folder ") + path};
        m_filePath = QDir(path).filePath(QLatin1String(kFileName));
        keepPrivate(path, m_filePath);
        const QByteArray file = QDir::toNativeSeparators(m_filePath).toUtf8();
        // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so two threads must not use
        // this connection at once.
        const int rc =
            sqlite3_open_v2(file.constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw SqlError{m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                : QString::fromUtf8(sqlite3_errstr(rc))};
        // A lock held by another connection is waited for up to 2 seconds before the call fails as
        // busy.
        sqlite3_busy_timeout(m_db, 2000);
        // SQLite reads the file only when a statement needs it, so a file that is no database is
        // noticed from here on and not by the open call.
        exec(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
        // Most starts find every table and index made: reading their names once costs less than
        // compiling a statement that makes each of them if it does not exist.
        const QSet<QString> made = schemaNames(m_db);
        QStringList missing;
        for (const QString& table : tables()) {
            if (!made.contains(table)) {
                // For the post table this becomes "status" INTEGER, "formKey" TEXT and "date"
                // INTEGER, behind the key and value columns.
                QString columns;
                for (const IndexedColumn& c : indexedColumns(table))
                    columns += QStringLiteral(", \"%1\" %2")
                                   .arg(QLatin1String(c.field),
                                        c.integer ? QStringLiteral("INTEGER") : QStringLiteral("TEXT"));
                missing.append(
                    QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY NOT NULL, value BLOB%2)")
                        .arg(quoted(table), columns));
            }
            for (const IndexedColumn& c : indexedColumns(table)) {
                const QString index = table + QLatin1Char('_') + QLatin1String(c.field);
                if (!made.contains(index))
                    missing.append(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON %2(\"%3\")")
                                       .arg(index, quoted(table), QLatin1String(c.field)));
            }
        }
        if (!missing.isEmpty()) {
            // The tables hold nothing yet when they are made and are made again by any start that lacks
            // them: their creation need not reach the disk on its own (a torn log is dropped when the
            // store opens next). In a new store not even the header of its new log and its folder entry
            // need to, which a lower level still syncs: the first answered write syncs them with the
            // tables in it. A store made earlier may hold a long log that a commit copies back into the
            // file, which keeps its syncs.
            exec(m_db, made.isEmpty() ? QStringLiteral("PRAGMA synchronous=OFF")
                                      : QStringLiteral("PRAGMA synchronous=NORMAL"));
            // The synchronous level cannot be changed inside a transaction, hence it is set
            // before. The transaction makes all the missing parts or none; after a failure,
            // closing the connection rolls back what was begun.
            exec(m_db, QStringLiteral("BEGIN"));
            for (const QString& statement : std::as_const(missing))
                exec(m_db, statement);
            exec(m_db, QStringLiteral("COMMIT"));
        }
        // Every answered write of a form or post must survive a crash of the process or the machine.
        exec(m_db, QStringLiteral("PRAGMA synchronous=FULL"));
        m_statements = std::make_unique<Statements>();
        m_statements->db = m_db;
        m_state = State::Open;
        m_keyFile = QDir(path).filePath(QLatin1String(kKeyFileName));
        return std::nullopt;
    } catch (const SqlError& e) {
        *code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
        // The code and the text were taken before this call, since they come from the connection
        // it closes. With no connection the code is SQLITE_CANTOPEN, which initialize() does not
        // take for damage.
        closeDb();
        return e.text;
    }
}

void Database::reportFailure(const QString& table, const QString& message, const QString& text,
                             const QString& caller) const {
    // A failing LOG table must not feed the log that writes to it: say it on the console only.
    if (table == QLatin1String(kLog)) {
        qWarning().noquote() << message << "->" << text;
        return;
    }
    Log::error(message);
    Log::exception(text, caller);
}

// Writes the record and its copied columns in one statement, so that the two cannot drift apart.
// It throws SqlError, so callers need a handler, and answers none for success.
StoreResult Database::put(const QString& table, const QString& key, const Value& record, bool onlyExisting) {
    if (!tables().contains(table))
        throw SqlError{QStringLiteral("No such table: ") + table};
    const auto& columns = indexedColumns(table);
    QString sql;
    if (onlyExisting) {
        QString sets = QStringLiteral("value = ?");
        for (const IndexedColumn& c : columns)
            sets += QStringLiteral(", \"%1\" = ?").arg(QLatin1String(c.field));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE key = ?").arg(quoted(table), sets);
    } else {
        // ON CONFLICT updates the row in place, so a replaced record keeps its row number and with
        // it its place in readAll()'s order; INSERT OR REPLACE would delete the row and add a new
        // one.
        QString names = QStringLiteral("key, value");
        QString marks = QStringLiteral("?, ?");
        QString sets = QStringLiteral("value = excluded.value");
        for (const IndexedColumn& c : columns) {
            const QLatin1String f(c.field);
            names += QStringLiteral(", \"%1\"").arg(f);
            marks += QStringLiteral(", ?");
            sets += QStringLiteral(", \"%1\" = excluded.\"%1\"").arg(f);
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(key) DO UPDATE SET %4")
                  .arg(quoted(table), names, marks, sets);
    }
    sqlite3_stmt* stmt = m_statements->get(sql);
    const QByteArray blob = ValueCodec::encode(record);
    // The binding order has to follow the marks in the SQL. For the form table an insert binds 1
    // key, 2 value, 3 parent, 4 updated; an update binds 1 value, 2 parent, 3 updated and 4 key,
    // which stands in the WHERE part.
    int i = 1;
    if (!onlyExisting)
        bindText(m_db, stmt, i++, key);
    check(m_db, sqlite3_bind_blob(stmt, i++, blob.constData(), int(blob.size()), SQLITE_TRANSIENT));
    for (const IndexedColumn& c : columns)
        bindColumn(m_db, stmt, i++, c, record);
    if (onlyExisting)
        bindText(m_db, stmt, i++, key);
    runToDone(m_db, stmt);
    return std::nullopt;
}

// A record is saved through put(); a null one means a delete. `op` picks the delete statement and
// the wording of the log, where a record appears only in the masked form that recordText() gives.
StoreResult Database::write(const char* op, const QString& table, const QString& key, const Value* record,
                            bool onlyExisting) {
    // In this state the write is dropped and answered like a success, without a log entry.
    if (m_state == State::NotReady)
        return std::nullopt;
    const QString operation = QLatin1String(op);
    try {
        if (m_state == State::Failed)
            throw SqlError{QStringLiteral("The store is not open")};
        if (record)
            return put(table, key, *record, onlyExisting);
        if (!tables().contains(table))
            throw SqlError{QStringLiteral("No such table: ") + table};
        sqlite3_stmt* stmt =
            m_statements->get(operation == QLatin1String("deleteAll")
                                  ? QStringLiteral("DELETE FROM %1").arg(quoted(table))
                                  : QStringLiteral("DELETE FROM %1 WHERE key = ?").arg(quoted(table)));
        if (operation != QLatin1String("deleteAll"))
            bindText(m_db, stmt, 1, key);
        runToDone(m_db, stmt);
        return std::nullopt;
    } catch (const SqlError& e) {
        if (m_state == State::Failed) // already said once, when opening failed
            return StoreException{e.text};
        QString message;
        QString caller;
        const QString recordPart = record ? QStringLiteral(", ") + recordText(*record) : QString();
        if (operation == QLatin1String("insert")) {
            message = QStringLiteral("Error Inserting Record Key [%1] into Table [%2]").arg(key, table);
            caller = QStringLiteral("Database.insert(table, key, record)");
        } else if (operation == QLatin1String("upsert")) {
            message =
                QStringLiteral("Error Inserting/Updating Record Key [%1] in Table [%2]").arg(key, table);
            caller = QStringLiteral("Database.upsert(table, key, record): ") + table + QStringLiteral(", ") +
                     key + recordPart;
        } else if (operation == QLatin1String("update")) {
            message = QStringLiteral("Error Updating Record Key [%1] in Table [%2]").arg(key, table);
            caller = QStringLiteral("Database.update(table, key, record): ") + table + QStringLiteral(", ") +
                     key + recordPart;
        } else if (operation == QLatin1String("delete")) {
            message = QStringLiteral("Error Deleting Record Key [%1] in Table [%2]").arg(key, table);
            caller = QStringLiteral("Database.delete(table, key): ") + table + QStringLiteral(", ") + key;
        } else {
            message = QStringLiteral("Error Clearing Table [%1]").arg(table);
            caller = QStringLiteral("Database.deleteAll(table): ") + table;
        }
        reportFailure(table, message, e.text, caller);
        return StoreException{e.text};
    }
}

// Runs the same statement as upsert(), so a stored record of that key is replaced and not refused.
// The operation's name changes only the log texts.
StoreResult Database::insert(const QString& table, const QString& key, const Value& record) {
    return write("insert", table, key, &record, false);
}

StoreResult Database::upsert(const QString& table, const QString& key, const Value& record) {
    return write("upsert", table, key, &record, false);
}

// The number of changed rows is not looked at: a key that is not stored changes nothing and is
// answered like a success.
StoreResult Database::update(const QString& table, const QString& key, const Value& record) {
    return write("update", table, key, &record, true);
}

StoreResult Database::remove(const QString& table, const QString& key) {
    return write("delete", table, key, nullptr, false);
}

StoreResult Database::deleteAll(const QString& table) {
    return write("deleteAll", table, {}, nullptr, false);
}

// The bound itself stays: with epochs 5, 8 and 10 and a bound of 8 only the 5 goes. A row whose
// column is NULL, as for a record whose field is no number, is kept, because NULL is not less than
// anything.
StoreResult Database::removeBelow(const QString& table, const QString& field, qint64 bound) {
    if (m_state == State::NotReady)
        return std::nullopt;
    try {
        if (m_state == State::Failed)
            throw SqlError{QStringLiteral("The store is not open")};
        const std::vector<IndexedColumn>& columns = indexedColumns(table);
        // The field goes into the SQL text, so only a name from the list is let through; an
        // unknown table has no columns and fails here too.
        if (std::none_of(columns.begin(), columns.end(), [&](const IndexedColumn& c) {
                return c.integer && field == QLatin1String(c.field);
            }))
            throw SqlError{QStringLiteral("No indexed number [%1] in Table [%2]").arg(field, table)};
        sqlite3_stmt* stmt =
            m_statements->get(QStringLiteral("DELETE FROM %1 WHERE \"%2\" < ?").arg(quoted(table), field));
        check(m_db, sqlite3_bind_int64(stmt, 1, bound));
        runToDone(m_db, stmt);
        return std::nullopt;
    } catch (const SqlError& e) {
        if (m_state == State::Failed) // already said once, when opening failed
            return StoreException{e.text};
        reportFailure(table, QStringLiteral("Error Deleting Old Records in Table [%1]").arg(table), e.text,
                      QStringLiteral("Database.removeBelow(table, field, bound): ") + table +
                          QStringLiteral(", ") + field);
        return StoreException{e.text};
    }
}

// Stores the records in one transaction, all or none. A failure is handed back and not logged, so
// a batch of log entries that fails does not make new ones. A negative `keepNewest` keeps all
// rows.
StoreResult Database::insertQuietly(const QString& table,
                                    const std::vector<std::pair<QString, Value>>& records,
                                    qsizetype keepNewest) {
    if (m_state == State::NotReady || records.empty())
        return std::nullopt;
    if (m_state == State::Failed)
        return StoreException{QStringLiteral("The store is not open")};
    try {
        // A batch of log entries need not reach the disk before the next one; forms and posts do.
        exec(m_db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(m_db, QStringLiteral("BEGIN"));
        try {
            for (const auto& [key, record] : records)
                put(table, key, record, false);
            // It runs after the inserts, so the new rows count. With rows 1 to 10 and `keepNewest`
            // 3, OFFSET 3 finds row 7, and 1 to 7 go. With 3 rows or fewer the inner query gives
            // NULL, no comparison holds, and nothing goes.
            if (keepNewest >= 0) {
                // Rows are numbered in write order: everything at or below the row `keepNewest` places
                // from the end goes. The walk back over the row numbers costs `keepNewest` steps.
                sqlite3_stmt* stmt = m_statements->get(
                    QStringLiteral("DELETE FROM %1 WHERE rowid <= "
                                   "(SELECT rowid FROM %1 ORDER BY rowid DESC LIMIT 1 OFFSET ?)")
                        .arg(quoted(table)));
                check(m_db, sqlite3_bind_int64(stmt, 1, keepNewest));
                runToDone(m_db, stmt);
            }
            exec(m_db, QStringLiteral("COMMIT"));
        } catch (const SqlError&) {
            // Called directly and not through exec(), whose throw would hide the first error. The
            // rollback comes first because the level cannot change inside a transaction, and FULL
            // has to return here too, or later forms and posts would be written at the lower
            // level.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            throw;
        }
        exec(m_db, QStringLiteral("PRAGMA synchronous=FULL"));
        return std::nullopt;
    } catch (const SqlError& e) {
        return StoreException{e.text};
    }
}

// Reads in row order and throws on failure; unless the store is open it gives no rows. `sqlWhere`
// goes into the SQL as it stands, so values belong in `params`, in the order of the marks.
std::vector<std::pair<QString, Value>> Database::readAll(const QString& table, const QString& sqlWhere,
                                                         const QVariantList& params) {
    std::vector<std::pair<QString, Value>> rows;
    if (m_state != State::Open)
        return rows;
    if (!tables().contains(table))
        throw SqlError{QStringLiteral("No such table: ") + table};
    sqlite3_stmt* stmt = m_statements->get(
        QStringLiteral("SELECT key, value FROM %1%2 ORDER BY rowid")
            .arg(quoted(table), sqlWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + sqlWhere));
    int i = 1;
    for (const QVariant& p : params) {
        if (p.typeId() == QMetaType::LongLong)
            check(m_db, sqlite3_bind_int64(stmt, i++, p.toLongLong()));
        else
            bindText(m_db, stmt, i++, p.toString());
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                              sqlite3_column_bytes(stmt, 0));
        const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                              sqlite3_column_bytes(stmt, 1));
        // Bytes that do not decode become an empty value and the row stays: findAll() hands it on,
        // queryEquals() and queryKeyPrefix() pass over it, and query() with a where-clause ends on
        // it.
        rows.emplace_back(key, ValueCodec::decode(blob).value_or(Value()));
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw SqlError{QString::fromUtf8(sqlite3_errmsg(m_db))};
    return rows;
}

// A stored value that is no record is deleted on the way, so the next find() meets a missing key;
// a stored none is left alone. Both are answered with none, like a missing key or a failure.
std::optional<ValueMap> Database::find(const QString& table, const QString& key) {
    std::optional<Value> stored;
    try {
        if (m_state != State::Open)
            return std::nullopt;
        if (!tables().contains(table))
            throw SqlError{QStringLiteral("No such table: ") + table};
        sqlite3_stmt* stmt =
            m_statements->get(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(quoted(table)));
        bindText(m_db, stmt, 1, key);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                  sqlite3_column_bytes(stmt, 0));
            // Bytes that are not CBOR are damaged like a value that is no record.
            stored = ValueCodec::decode(blob).value_or(Value(QString::fromUtf8(blob)));
        }
        // The bytes are valid only until the reset, so they are decoded before it. A statement
        // left on its row would keep its read transaction open, also during the remove() below.
        sqlite3_reset(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw SqlError{QString::fromUtf8(sqlite3_errmsg(m_db))};
    } catch (const SqlError& e) {
        reportFailure(table, QStringLiteral("Error Querying Record Key [%1] in Table [%2]").arg(key, table),
                      e.text,
                      QStringLiteral("Database.find(table, key): ") + table + QStringLiteral(", ") + key);
        return std::nullopt;
    }
    if (!stored) {
        Log::debug(QStringLiteral("Table [%1] does not contain a Key [%2]").arg(table, key));
        return std::nullopt;
    }
    if (stored->isMap())
        return stored->asMap();
    if (!stored->isNone())
        remove(table, key);
    return std::nullopt;
}

// Each item is a map with one entry, the row's key and its value, and values that are no records
// are included. A failure gives an empty list, because readAll() throws before anything is added.
ValueList Database::findAll(const QString& table) {
    ValueList result;
    try {
        for (auto& [key, value] : readAll(table))
            result.push_back(Value::map({{key, value}}));
    } catch (const SqlError& e) {
        reportFailure(table, QStringLiteral("Error Querying All Record Keys in Table [%1]").arg(table),
                      e.text, QStringLiteral("Database.findAll(table)"));
    }
    return result;
}

ValueList Database::queryEquals(const QString& table, const ValueMap& fields) {
    ValueList result;
    try {
        // Narrow by the indexed columns in SQL, then compare every field on the decoded record.
        QStringList conditions;
        QVariantList params;
        for (const IndexedColumn& c : indexedColumns(table)) {
            const Value* wanted = fields.find(QLatin1String(c.field));
            if (!wanted)
                continue;
            // A column is used only when the wanted value has its kind. A wanted status of 3
            // becomes a condition in SQL; the text "3" does not and is left to fieldEquals(),
            // which matches it with the number 3.
            if (c.integer && wanted->isInt()) {
                conditions << QStringLiteral("\"%1\" = ?").arg(QLatin1String(c.field));
                params << QVariant(wanted->toInt());
            } else if (!c.integer && wanted->isText()) {
                conditions << QStringLiteral("\"%1\" = ?").arg(QLatin1String(c.field));
                params << QVariant(wanted->toText());
            }
        }
        for (auto& [key, value] : readAll(table, conditions.join(QStringLiteral(" AND ")), params)) {
            if (!value.isMap())
                continue;
            const ValueMap& record = value.asMap();
            // With no fields at all this holds for each record, so an empty map gives all records
            // of the table.
            const bool all = std::all_of(fields.begin(), fields.end(), [&](const ValueMap::Entry& f) {
                return fieldEquals(record.value(f.first), f.second);
            });
            if (all)
                result.push_back(value);
        }
    } catch (const SqlError& e) {
        reportFailure(table, QStringLiteral("Error Querying Table [%1]").arg(table), e.text,
                      QStringLiteral("Database.query(table, fields): ") + table + QStringLiteral(", ") +
                          recordText(Value(std::make_shared<ValueMap>(fields))));
    }
    return result;
}

// The prefix "ab" finds the keys "ab" and "abc", and signs such as % or _ stand for themselves. An
// empty prefix matches each key.
ValueList Database::queryKeyPrefix(const QString& table, const QString& prefix) {
    ValueList result;
    try {
        // Compared in the store's own characters: the key is bound as a value, never read as a pattern.
        for (auto& [key, value] :
             readAll(table, QStringLiteral("substr(key, 1, length(?)) = ?"), {prefix, prefix}))
            if (value.isMap())
                result.push_back(value);
    } catch (const SqlError& e) {
        reportFailure(table, QStringLiteral("Error Querying Table [%1]").arg(table), e.text,
                      QStringLiteral("Database.queryKeyPrefix(table, prefix): ") + table +
                          QStringLiteral(", ") + prefix);
    }
    return result;
}

namespace {

/// A stable merge sort that stays in bounds whatever the comparison answers (records that lack the
/// field compare equal to everything, which is no strict weak order).
template <typename Less> void mergeSort(ValueList& items, Less less) {
    if (items.size() < 2)
        return;
    ValueList buffer(items.size());
    // Runs of 1, 2, 4 and so on are merged in pairs: with 5 items the last pass has width 4 and
    // merges items 0 to 3 with item 4. std::min cuts short runs at the end of the list. Items are
    // copied to the buffer, so `items` stays whole when `less` throws.
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t a = lo, b = mid, out = lo;
            // The right item goes first only when it is strictly less; on a tie the left one does,
            // which makes the sort stable.
            while (a < mid && b < hi)
                buffer[out++] = less(items[b], items[a]) ? items[b++] : items[a++];
            while (a < mid)
                buffer[out++] = items[a++];
            while (b < hi)
                buffer[out++] = items[b++];
        }
        items.swap(buffer);
    }
}

} // namespace

// Filters and sorts the decoded records in memory; SQL sees neither the clause nor the order. A
// failure is logged, and the rows gathered until then are returned.
ValueList Database::query(const QString& table, const QString& where, const QString& orderBy) {
    ValueList result;
    const WhereClause clause(where);
    try {
        for (auto& [key, value] : readAll(table)) {
            if (!clause.isEmpty()) {
                // With a clause, a value that is no record ends the query as an error; without one
                // it is left out below.
                if (!value.isMap())
                    throw SqlError{QStringLiteral("Record Key [%1] is not a record").arg(key)};
                const std::optional<bool> pass = clause.matches(value.asMap());
                if (!pass)
                    throw SqlError{QStringLiteral("Where-clause [%1] gives no boolean for Record Key [%2]")
                                       .arg(where, key)};
                if (!*pass)
                    continue;
            }
            if (value.isMap())
                result.push_back(value);
        }
        const QString order = orderBy.simplified();
        // The text "null" means no order, like an empty one. Otherwise the first word is the
        // field, and the second counts only when it is "desc" in any letter case.
        if (!order.isEmpty() && order != QLatin1String("null")) {
            const QStringList words = order.split(QLatin1Char(' '));
            const QString field = words.first();
            const bool desc =
                words.size() > 1 && words.at(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
            // Largest first; "desc" turns it round to smallest first.
            mergeSort(result, [&](const Value& a, const Value& b) {
                const Value* x = a.asMap().find(field);
                const Value* y = b.asMap().find(field);
                if (!x || !y)
                    return false;
                const std::optional<int> c = compareFields(*x, *y);
                if (!c)
                    throw SqlError{
                        QStringLiteral("Order field [%1] holds values that do not compare").arg(field)};
                return *c > 0;
            });
            // For 1, 3, 2 the sort gives 3, 2, 1 and "desc" then 1, 2, 3. Reversing also turns
            // round records that compare equal, so these come out against their row order.
            if (desc)
                std::reverse(result.begin(), result.end());
        }
    } catch (const SqlError& e) {
        reportFailure(
            table, QStringLiteral("Error Querying Table [%1]").arg(table), e.text,
            QStringLiteral("Database.query(table, where, orderby): %1, %2, %3").arg(table, where, orderBy));
    }
    return result;
}

} // namespace vyn
