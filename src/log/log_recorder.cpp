#include "log/log_recorder.h"

#include "store/database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace vyn {

namespace {

void printCaught(const QString& type, const QString& message, const QString& caller) {
    QString level = type;
    if (!level.isEmpty())
        level[0] = level[0].toUpper();
    QString line = QStringLiteral("Catch - ") + level + QStringLiteral(": ") + message;
    if (!caller.isEmpty())
        line += QStringLiteral(" -> ") + caller;
    qWarning().noquote() << line;
}

QString bounded(const QString& text) {
    if (text.size() <= LogRecorder::kMaxTextLength)
        return text;
    qsizetype kept = LogRecorder::kMaxTextLength;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QStringLiteral("... (%1 more characters)").arg(text.size() - kept);
}

/// Whether a query parameter of this name carries a credential.
bool namesSecret(const QString& name) {
    const QString lower = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
    static const QStringList exact{QStringLiteral("key"),  QStringLiteral("pwd"),
                                   QStringLiteral("pass"), QStringLiteral("sig"),
                                   QStringLiteral("auth"), QStringLiteral("authorization"),
                                   QStringLiteral("jwt")};
    static const QStringList parts{
        QStringLiteral("token"),   QStringLiteral("secret"),    QStringLiteral("password"),
        QStringLiteral("passwd"),  QStringLiteral("apikey"),    QStringLiteral("api_key"),
        QStringLiteral("api-key"), QStringLiteral("signature"), QStringLiteral("credential")};
    return exact.contains(lower) ||
           std::any_of(parts.begin(), parts.end(), [&](const QString& part) { return lower.contains(part); });
}

/// `address` with the password of its user part and the values of its credential parameters masked.
QString masked(QString address) {
    const QString hidden = QStringLiteral("***");
    const qsizetype authority = address.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = address.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = address.indexOf(end, authority); at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    const qsizetype colon = address.indexOf(QLatin1Char(':'), authority);
    if (at >= authority && colon >= 0 && colon < at)
        address.replace(colon + 1, at - colon - 1, hidden);
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    if (query < 0)
        return address;
    qsizetype queryEnd = address.indexOf(QLatin1Char('#'), query);
    if (queryEnd < 0)
        queryEnd = address.size();
    QStringList pairs = address.mid(query + 1, queryEnd - query - 1).split(QLatin1Char('&'));
    for (QString& pair : pairs)
        if (const qsizetype equals = pair.indexOf(QLatin1Char('='));
            equals > 0 && namesSecret(pair.left(equals)))
            pair = pair.left(equals + 1) + hidden;
    return address.left(query + 1) + pairs.join(QLatin1Char('&')) + address.mid(queryEnd);
}

/// `text` with the credentials of the addresses in it masked: the log is shown, exported and kept for a
/// day, and sources log the address they failed to reach as it was written, user, password, token and all.
QString withoutCredentials(const QString& text) {
    if (!text.contains(QLatin1String("://")))
        return text;
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    QString out;
    qsizetype last = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += masked(match.captured());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

LogRecorder::LogRecorder(Database* db)
    : m_db(db)
    , m_context(std::make_unique<QObject>()) {}

LogRecorder::~LogRecorder() {
    // The program's recorder and store are both destroyed at exit, in no set order: the program's
    // recorder is flushed when the application quits instead.
    if (m_db)
        flush();
}

std::shared_ptr<LogRecorder> LogRecorder::instance() {
    static const auto recorder = std::make_shared<LogRecorder>();
    return recorder;
}

void LogRecorder::install() {
    Log::setSink(instance());
    // Installed again by each new shell: one flush at quit is enough.
    static bool flushesAtQuit = false;
    if (auto* app = QCoreApplication::instance(); app && !flushesAtQuit) {
        flushesAtQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, instance()->m_context.get(),
                         [] { instance()->flush(); });
    }
}

Database& LogRecorder::database() const {
    return m_db ? *m_db : Database::instance();
}

void LogRecorder::record(const QString& type, const QString& message, const QString& caller) {
    if (m_recording) {
        // Something that logging itself called wanted to log: print it rather than loop.
        printCaught(type, message, caller);
        return;
    }
    m_recording = true;
    try {
        LogEntry entry(withoutCredentials(bounded(caller)), withoutCredentials(bounded(message)), type);
        if (qsizetype(m_entries.size()) >= kCapacity)
            m_entries.pop_back();
        // The record (with its formatted date) is made when the batch is written, off the caller's path.
        m_pending.push_back(entry);
        m_entries.push_front(std::move(entry));
        schedule();
    } catch (const std::exception&) {
        printCaught(type, message, caller);
    }
    m_recording = false;
}

void LogRecorder::schedule() {
    if (m_scheduled)
        return;
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    m_scheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void LogRecorder::flush() {
    m_scheduled = false;
    if (m_pending.empty())
        return;
    const std::vector<LogEntry> pending = std::exchange(m_pending, {});
    Database& db = database();
    if (db.state() != Database::State::Open)
        return; // before the store opens, entries live in memory only
    // Written oldest first, so that the store's order is the order of the calls.
    std::vector<std::pair<QString, Value>> batch;
    batch.reserve(pending.size());
    for (const LogEntry& e : pending)
        batch.emplace_back(e.key(), e.record());
    // The table keeps what the memory list keeps: a failing call repeated every millisecond would
    // otherwise fill the disk long before the cleaner's day is over.
    if (const StoreResult failed = db.insertQuietly(QLatin1String(Database::kLog), batch, kCapacity))
        qWarning().noquote() << "Log entries could not be written to the store:" << failed->text;
}

Data LogRecorder::data() const {
    return toData(m_entries);
}

std::vector<LogEntry> LogRecorder::query(Database& db) {
    std::vector<LogEntry> out;
    for (const Value& record : db.query(QLatin1String(Database::kLog), {}, QStringLiteral("epoch")))
        if (auto e = LogEntry::fromRecord(record))
            out.push_back(std::move(*e));
    return out;
}

std::vector<LogEntry> LogRecorder::findAll(Database& db) {
    std::vector<LogEntry> out;
    for (const Value& pair : db.findAll(QLatin1String(Database::kLog)))
        for (const auto& [key, record] : pair.asMap())
            if (auto e = LogEntry::fromRecord(record))
                out.push_back(std::move(*e));
    return out;
}

bool LogRecorder::deleteAll(Database& db) {
    return !db.deleteAll(QLatin1String(Database::kLog));
}

void LogRecorder::clear() {
    m_pending.clear();
    deleteAll(database());
    m_entries.clear();
    record(QStringLiteral("info"), QStringLiteral("Logs cleared"), {});
}

} // namespace vyn
