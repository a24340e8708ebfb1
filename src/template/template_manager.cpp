/*
 * Loads template text for an address from the assets, the disk copies, the saved forms or the
 * server, keeps parsed documents in a cache, and parses script text. The loaders hand back raw
 * text, so parsing it and choosing the order of the sources are left to the caller. No loader
 * fills the cache or writes to disk by itself; toMemory and toDisk are separate steps. A source
 * that has nothing answers with no value.
 */
#include "template/template_manager.h"

#include "http/http_client.h"
#include "helper/input_limits.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "mirror/mirror.h"
#include "store/records.h"

namespace vyn {

namespace {

const QString kJsCaller = QStringLiteral("template_manager: fromJs()");
// Has to stay well-formed: fromJs parses it when the given text fails, and has nothing further to
// fall back on.
const QString kJsFallback = QStringLiteral(
    R"(<VYN><BOX center="true"><TEXT style="h6" value="Template Parsing Error" /></BOX></VYN>)");

const QString kDiskCaller = QStringLiteral("template_manager: readText()");

/// The text of the template file `path`, up to the template limit; a file refused for its size or its
/// kind is logged.
std::optional<QString> readText(const QString& path) {
    const LocalRead read = LocalFiles::read(path, InputLimits::templateBytes());
    // Other failed reads return none with no log line from here, which suits fromAssetsBundle
    // trying several paths.
    if (read.outcome == LocalRead::Outcome::tooLarge || read.outcome == LocalRead::Outcome::notPlain)
        Log::error(read.error, kDiskCaller);
    if (!read.ok())
        return std::nullopt;
    return QString::fromUtf8(read.bytes);
}

} // namespace

TemplateManager& TemplateManager::instance() {
    static TemplateManager manager;
    return manager;
}

std::optional<QString> TemplateManager::keyOf(const QString& url) {
    const std::optional<Url> parsed = URI::parse(url);
    if (!parsed)
        return std::nullopt;
    return parsed->toString();
}

XmlDocument TemplateManager::fromMemory(const QString& url) const {
    const std::optional<QString> key = keyOf(url);
    return key ? m_memory.value(*key) : nullptr;
}

void TemplateManager::toMemory(const QString& url, const XmlDocument& document) {
    // A document already stored under the same key is replaced.
    if (const std::optional<QString> key = keyOf(url))
        m_memory.insert(*key, document);
}

std::optional<QString> TemplateManager::fromAssetsBundle(const QString& url) const {
    const std::optional<Url> parsed = URI::parse(url);
    if (!parsed)
        return std::nullopt;
    // The first readable path wins. The test is on the optional, so a file read as empty text
    // still ends the search, while a refused one lets it go on.
    for (const QString& path : URI::assetPaths(*parsed))
        if (auto text = readText(path))
            return text;
    return std::nullopt;
}

std::optional<QString> TemplateManager::fromDisk(const QString& url) const {
    const std::optional<Url> parsed = URI::parse(url);
    // toDisk derives its path the same way; the two must stay alike or written copies will not be
    // found again.
    const std::optional<QString> path = parsed ? parsed->asFilePath() : std::nullopt;
    return path ? readText(*path) : std::nullopt;
}

std::optional<QString> TemplateManager::fromDatabase(const QString& key) const {
    try {
        // A page with several forms keeps a record per form, each with the whole page; the latest holds
        // the latest answers (also over a record the page kept before its forms had their own).
        std::optional<Form> form = Form::find(key);
        // Starting from the record under the key itself, each page record as new or newer takes
        // over. If that record was updated at 5 and the page's at 5, 9 and 7, the one at 9 is
        // used.
        for (Form& own : Form::ofPage(key))
            if (!form || own.updated() >= form->updated())
                form = std::move(own);
        return form ? form->templateText() : std::nullopt;
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// The address is taken by value so that the coroutine owns it across the co_await; a reference
// could dangle by then.
QCoro::Task<std::optional<QString>> TemplateManager::fromServer(QString url) const {
    if (!connected())
        co_return std::nullopt;
    const HttpResponse response = co_await Http::get(url, std::nullopt, true, Http::kDefaultTimeoutSeconds,
                                                     InputLimits::templateBytes());
    // A 200 without a body counts as an empty template, not as a miss.
    if (response.statusCode == 200)
        co_return response.body.value_or(QString());
    Log::error(QStringLiteral("Can't find valid template ") + url + QStringLiteral(" on server. Error is [") +
               QString::number(response.statusCode) + QStringLiteral("] ") +
               response.statusMessage.value_or(QString()));
    co_return std::nullopt;
}

bool TemplateManager::toDisk(const QString& url, const QString& text) const {
    const std::optional<Url> parsed = URI::parse(url);
    const std::optional<QString> path = parsed ? parsed->asFilePath() : std::nullopt;
    if (!path)
        return false;
    return Mirror::writeFileAtomically(*path, text.toUtf8());
}

XmlDocument TemplateManager::fromJs(const QString& text) const {
    try {
        const XmlParseResult parsed = Xml::tryParseException(text);
        if (parsed.ok())
            return parsed.document;
        Log::warning(QStringLiteral("Template Parsing Error, likely invalid syntax"), kJsCaller);
        // Bad syntax yields this page instead of null; a thrown exception is what leads to the
        // null below.
        return Xml::tryParse(kJsFallback);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kJsCaller);
    }
    return nullptr;
}

} // namespace vyn
