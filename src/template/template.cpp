#include "template/template.h"

#include "application/application_model.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "mirror/mirror.h"
#include "observable/application_context.h"
#include "observable/scope.h"
#include "template/template_manager.h"
#include "widgets/widget/widget_model.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace vyn {

namespace {

const QString kTemplateCaller = QStringLiteral("template");
const QString kUuidKey = QStringLiteral("system.uuid");

std::function<int()>& pageCountProvider() {
    static std::function<int()> provider;
    return provider;
}

bool isUuid(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

QString cdata(const std::optional<QString>& text) {
    // A "]]>" inside the text would end the section early: split it across two sections.
    QString body = text.value_or(QStringLiteral("null"));
    body.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

/// Every INCLUDE element at any depth, in document order; the insides of an INCLUDE are its own. The
/// walk keeps its way back up on a stack of its own, not the call stack: templates come from outside.
void collectIncludes(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) {
    std::vector<pugi::xml_node> above;
    pugi::xml_node child = node.first_child();
    while (child || !above.empty()) {
        if (!child) {
            child = above.back().next_sibling();
            above.pop_back();
            continue;
        }
        if (child.type() == pugi::node_element) {
            if (std::strcmp(child.name(), "INCLUDE") == 0) {
                out.push_back(child);
            } else if (child.first_child()) {
                above.push_back(child);
                child = child.first_child();
                continue;
            }
        }
        child = child.next_sibling();
    }
}

std::shared_ptr<Scope> systemScope() {
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        if (auto scope = manager->of(QStringLiteral("SYSTEM")))
            return scope;
    static const std::shared_ptr<Scope> empty = [] {
        auto scope = Scope::create(QStringLiteral("SYSTEM"));
        if (ScopeManager* manager = ApplicationContext::scopeManager())
            manager->remove(scope.get());
        return scope;
    }();
    return empty;
}

} // namespace

void Template::setPageCountProvider(std::function<int()> provider) {
    pageCountProvider() = std::move(provider);
}

QString Template::escapeXml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Template::applyParameters(QString text, const Parameters& parameters) {
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QString placeholder = QLatin1Char('{') + it.key() + QLatin1Char('}');
        text.replace(placeholder, escapeXml(it.value()), Qt::CaseInsensitive);
    }
    return text;
}

XmlDocument Template::substitute(const XmlDocument& document, const std::optional<Parameters>& parameters) {
    if (!document)
        throw std::runtime_error("no document");
    QString text = Xml::toText(*document);
    if (parameters)
        text = applyParameters(std::move(text), *parameters);
    if (const ApplicationModel::Ptr app = ApplicationModel::current()) {
        text = applyParameters(std::move(text), app->parameters());
        if (const ConfigModel::Ptr& config = app->config()) {
            Parameters values;
            for (const auto& [key, value] : config->parameters())
                values.insert(key, value.value_or(QString()));
            text = applyParameters(std::move(text), values);
        }
    }
    for (qsizetype at = text.indexOf(kUuidKey); at >= 0; at = text.indexOf(kUuidKey, at))
        text.replace(at, kUuidKey.size(), S::newId());
    const XmlParseResult parsed = Xml::tryParseException(text);
    if (!parsed.ok())
        throw std::runtime_error(parsed.error.toStdString());
    return parsed.document;
}

Template Template::fromTemplate(const std::optional<Parameters>& parameters, const Template& source) {
    try {
        return Template{source.name, substitute(source.document, parameters)};
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kTemplateCaller);
    }
    return source;
}

Template Template::fromDocument(const QString& name, const XmlDocument& document,
                                const std::optional<Parameters>& parameters) {
    return fromTemplate(parameters, Template{name, document});
}

QString Template::errorTemplate(const QString& title, const std::optional<QString>& detail,
                                const std::optional<QString>& more) {
    const QString text = QStringLiteral(
        R"x( halign="center" size="={SYSTEM.screenwidth} &gt; 700 ? '80' : '50'" color="white")x");
    QString back;
    const auto& pages = pageCountProvider();
    if (pages && pages() >= 2)
        back = QStringLiteral(
            R"x(<BUTTON onclick="back()" type="outlined" color="white"><BOX expand="false" pad="8">)x"
            R"x(<ICON icon="arrow_back" color="white" size="40"/></BOX></BUTTON>)x");
    return QStringLiteral(
               R"x(<ERROR linkable="true"><BOX width="100%" height="100%" color="#add4de" layout="stack">)x"
               R"x(<POS bottom="0" right="0"><IMAGE url="assets://assets/images/404.png" )x"
               R"x(width="={SYSTEM.screenwidth} &lt; 700 ? '100%' : '50%'"/></POS>)x"
               R"x(<BOX pad="20" center="true">)x") +
           QStringLiteral(R"x(<TEXT id="e1")x") + text + QStringLiteral(R"x( bold="true"><VALUE>)x") +
           cdata(title) + QStringLiteral("</VALUE></TEXT>") + QStringLiteral(R"x(<TEXT id="e2")x") + text +
           QStringLiteral(R"x( visible="=!noe({e2})"><VALUE>)x") + cdata(detail) +
           QStringLiteral("</VALUE></TEXT>") + QStringLiteral(R"x(<TEXT id="e3")x") + text +
           QStringLiteral(R"x( visible="=!noe({e2})"><VALUE>)x") + cdata(more) +
           QStringLiteral("</VALUE></TEXT>") + QStringLiteral(R"x(<BOX height="20"/>)x") + back +
           QStringLiteral(R"x(<BOX height="80"/></BOX></BOX></ERROR>)x");
}

XmlDocument Template::fetchSaved(const QString& id) {
    const std::optional<QString> text = TemplateManager::instance().fromDatabase(id);
    return text ? Xml::tryParse(*text) : nullptr;
}

QCoro::Task<Template> Template::fetch(bool refresh, QString url, std::optional<Parameters> parameters) {
    XmlDocument document = co_await fetchTemplate(refresh, url);
    if (!document) {
        const XmlParseResult page =
            Xml::tryParseException(errorTemplate(QStringLiteral("Page Not Found"), std::nullopt, url));
        document = page.ok() ? page.document
                             : Xml::tryParse(errorTemplate(QStringLiteral("Error on Page"), url, page.error));
    }
    co_return fromTemplate(parameters, Template{url, document});
}

QCoro::Task<XmlDocument> Template::fetchTemplate(bool refresh, QString url,
                                                 std::optional<Parameters> parameters) {
    QStringList chain;
    co_return co_await search(refresh, url, std::move(parameters), std::move(chain));
}

QCoro::Task<XmlDocument> Template::search(bool refresh, QString url, std::optional<Parameters> parameters,
                                          QStringList chain) {
    XmlDocument document = co_await find(refresh, url, std::move(parameters), std::move(chain));
    // Every model of a page is built one level below its element's parent: a bounded depth bounds that.
    if (document && Xml::nestsDeeperThan(*document, kMaxDepth)) {
        Log::error(QStringLiteral("Template ") + url +
                       QStringLiteral(" nests its elements deeper than the limit of %1 levels; it is refused")
                           .arg(kMaxDepth),
                   kTemplateCaller);
        co_return {};
    }
    co_return document;
}

QCoro::Task<XmlDocument> Template::find(bool refresh, QString url, std::optional<Parameters> parameters,
                                        QStringList chain) {
    TemplateManager& manager = TemplateManager::instance();
    if (isUuid(url))
        co_return fetchSaved(url);
    if (url == QLatin1String(".js") && parameters) {
        const XmlDocument document = manager.fromJs(parameters->value(QStringLiteral("templ8")));
        if (!document)
            co_return {};
        co_return fromTemplate(parameters, Template{url, document}).document;
    }
    const std::optional<Url> parsed = URI::parse(url);
    if (!parsed)
        co_return {};
    const QString key = parsed->toString();

    const ApplicationModel::Ptr app = ApplicationModel::current();
    const bool effectiveRefresh = refresh || (app && app->autoRefresh());
    // Disk copies of server templates are kept for a mirrored application's own pages only.
    const std::shared_ptr<Mirror> mirror = app ? app->mirror() : nullptr;
    const auto keepOnDisk = [&](const QString& text) {
        if (mirror && mirror->ownsAddress(key))
            manager.toDisk(key, text);
    };

    std::optional<QString> text;
    if (parsed->scheme().toLower() == QLatin1String("file")) {
        text = manager.fromAssetsBundle(key);
        if (!text)
            text = manager.fromDisk(key);
        // A page made at run time (build) exists in memory only, in file applications too.
        if (!text)
            if (XmlDocument cached = manager.fromMemory(key))
                co_return cached;
    } else {
        if (effectiveRefresh) {
            text = co_await manager.fromServer(key);
            if (text)
                keepOnDisk(*text);
        }
        if (!text) {
            if (XmlDocument cached = manager.fromMemory(key))
                co_return cached;
            text = manager.fromDisk(key);
        }
        if (!text)
            text = manager.fromDatabase(key);
        if (!text) {
            text = co_await manager.fromServer(key);
            if (text)
                keepOnDisk(*text);
        }
    }
    if (!text) {
        Log::error(QStringLiteral("Template ") + url + QStringLiteral(" not found!"), kTemplateCaller);
        co_return {};
    }
    if (qint64(text->size()) > InputLimits::templateBytes()) {
        Log::error(QStringLiteral("Template ") + url +
                       QStringLiteral(" is larger than the limit of %1 bytes; it is refused")
                           .arg(InputLimits::templateBytes()),
                   kTemplateCaller);
        co_return {};
    }
    const XmlDocument document = Xml::tryParse(*text);
    if (!document)
        co_return {};
    chain.append(key);
    co_await processIncludes(document, parameters, effectiveRefresh, chain);
    // Refused by `search`: kept out of the cache.
    if (Xml::nestsDeeperThan(*document, kMaxDepth))
        co_return document;
    manager.toMemory(key, document);
    try {
        co_return substitute(document, parameters);
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kTemplateCaller);
    }
    co_return document;
}

QCoro::Task<bool> Template::processIncludes(XmlDocument document, std::optional<Parameters> parameters,
                                            bool refresh, QStringList chain) {
    std::vector<pugi::xml_node> includes;
    collectIncludes(*document, includes);
    for (pugi::xml_node include : includes) {
        pugi::xml_node parent = include.parent();
        try {
            if (!WidgetModel::excludeFromTemplate(XmlElement(document, include), systemScope())) {
                std::optional<QString> address = Xml::get(include, QStringLiteral("url"));
                if (address && parameters) {
                    // Values go into the address as address components, not as markup.
                    QList<QPair<QString, QString>> values;
                    for (auto it = parameters->cbegin(); it != parameters->cend(); ++it)
                        values.append({it.key(), it.value()});
                    address = URI::fill(*address, values, Qt::CaseInsensitive);
                }
                const QUrl plain = address ? QUrl(*address, QUrl::TolerantMode) : QUrl();
                const std::optional<QString> key =
                    address && plain.isValid() ? TemplateManager::keyOf(*address) : std::nullopt;
                if (key && chain.contains(*key)) {
                    Log::error(QStringLiteral("Template ") + *address +
                                   QStringLiteral(" includes itself; the include is left out"),
                               kTemplateCaller);
                } else if (key && chain.size() >= kMaxIncludeDepth) {
                    Log::error(QStringLiteral("Template ") + *address +
                                   QStringLiteral(" is included too deep; the include is left out"),
                               kTemplateCaller);
                } else if (key) {
                    std::optional<Parameters> own = URI::queryOf(plain);
                    const QString includedUrl = *address;
                    const XmlDocument included = co_await search(refresh, includedUrl, std::move(own), chain);
                    if (included) {
                        for (pugi::xml_node child = included->document_element().first_child(); child;
                             child = child.next_sibling())
                            if (child.type() == pugi::node_element)
                                parent.insert_copy_before(child, include);
                    }
                }
            }
        } catch (const std::exception& e) {
            Log::debug(QString::fromUtf8(e.what()), kTemplateCaller);
        }
        parent.remove_child(include);
    }
    co_return true;
}

} // namespace vyn
