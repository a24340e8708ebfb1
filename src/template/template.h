#pragma once

#include "helper/input_limits.h"
#include "helper/xml.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

class Mirror;

/// A named XML document, and the operations that assemble one: the search over the sources, the
/// expansion of INCLUDE elements, the substitution of parameters, and the error page.
class Template final {
public:
    using Parameters = QHash<QString, QString>;
    /// Whether the text the server gave for the address `key` is kept on disk.
    using Keeper = std::function<bool(const QString& key, const QString& text)>;

    /// How deep INCLUDE elements may nest before the chain is cut.
    static constexpr int kMaxIncludeDepth = 16;
    /// The deepest nesting of elements a template may have.
    static constexpr int kMaxDepth = InputLimits::kMaxTemplateDepth;

    /// The address the template was asked for.
    QString name;
    XmlDocument document;

    /// The page at `url` substituted with `parameters`; never without a document unless even the error
    /// page fails to parse. A template no source has gives the "Page Not Found" page.
    static QCoro::Task<Template> fetch(bool refresh, QString url,
                                       std::optional<Parameters> parameters = std::nullopt);
    /// The document at `url`, searched, expanded, cached and substituted; none when no source has it.
    /// With `refresh` (or the current application's REFRESH) the server is asked first. What the server
    /// gives is kept on disk as `keep` decides; without it, as the current application's mirror does.
    static QCoro::Task<XmlDocument> fetchTemplate(bool refresh, QString url,
                                                  std::optional<Parameters> parameters = std::nullopt,
                                                  Keeper keep = {});
    /// Keeps what `mirror` copies: its application's own files; nothing without a mirror.
    static Keeper keptBy(std::shared_ptr<Mirror> mirror);
    /// The template with the parameters, the application's parameters and its configuration's PARAMETER
    /// values filled in and each system.uuid made a fresh id; the given template itself when anything
    /// fails. A value from an address stays data: it adds no markup, stays inside the quoted text of
    /// code it was written in, and its braces make no binding.
    static Template fromTemplate(const std::optional<Parameters>& parameters, const Template& source);
    static Template fromDocument(const QString& name, const XmlDocument& document,
                                 const std::optional<Parameters>& parameters = std::nullopt);
    /// The markup of the error page.
    static QString errorTemplate(const QString& title, const std::optional<QString>& detail,
                                 const std::optional<QString>& more);
    /// The template of the saved form with that key.
    static XmlDocument fetchSaved(const QString& id);
    /// Whether `name` names a saved form (a UUID, the key of its FORM record) rather than an address.
    static bool isSavedFormName(const QString& name);

    /// How many pages the page stack holds; the error page offers a way back from the second on.
    static void setPageCountProvider(std::function<int()> provider);

    /// `text` with the characters markup reserves written as entities.
    static QString escapeXml(const QString& text);

private:
    /// What one fetch may still build, shared by a page and every template it includes.
    struct Budget {
        /// Elements the page may still take.
        qint64 left = 0;
        /// The page went past the limit: every level gives up.
        bool exceeded = false;
    };
    /// Where an expansion stands: the addresses being expanded above it, and the page's budget.
    struct Expansion {
        QStringList chain;
        std::shared_ptr<Budget> budget;
    };

    /// `find`, refusing a document nested deeper than the template limit.
    static QCoro::Task<XmlDocument> search(bool refresh, QString url, std::optional<Parameters> parameters,
                                           Expansion expansion, Keeper keep = {});
    static QCoro::Task<XmlDocument> find(bool refresh, QString url, std::optional<Parameters> parameters,
                                         Expansion expansion, Keeper keep);
    /// Expands every INCLUDE of `document` within the budget.
    static QCoro::Task<bool> processIncludes(XmlDocument document, std::optional<Parameters> parameters,
                                             bool refresh, Expansion expansion);
    /// Takes `count` elements from the budget; false (and the page refused) when it has not that many.
    static bool spend(const Expansion& expansion, qint64 count, const QString& url);
    /// Gives up the whole page, saying which limit it went past.
    static void refuse(const Expansion& expansion, const QString& url);
    /// A copy of `document` (the template `name`) with its references filled; throws when that cannot
    /// be done, past the template limit among others.
    static XmlDocument substitute(const QString& name, const XmlDocument& document,
                                  const std::optional<Parameters>& parameters);
};

} // namespace vyn
