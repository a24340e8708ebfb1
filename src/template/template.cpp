#include "template/template.h"

#include "application/application_model.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "mirror/mirror.h"
#include "observable/application_context.h"
#include "observable/binding.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "template/template_manager.h"
#include "widgets/theme/theme_model.h"
#include "widgets/widget/widget_model.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <span>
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

/// Shows nothing, and is none of the characters a binding's name is made of: a brace beside it opens or
/// closes no binding.
constexpr char16_t kJoiner = 0x2060;

/// A value that fills the references to its key, in any case. A value that came with an address (the
/// page's or the application's) is data whoever made the link chose; the configuration's values are
/// the application's own markup.
struct Fill {
    QString key;
    QString value;
    bool fromAddress = false;
};

/// How the page reads a text once it is built.
enum class Reading { Text, Expression, EventString };

/// Every attribute named "on..." holds an event string, but a theme's colours; so do a condition's
/// call, a timer's action and offscreen.
bool holdsEventString(const pugi::xml_node& element, const char* name) {
    if (qstrnicmp(name, "on", 2) == 0) {
        if (qstricmp(element.name(), "theme") != 0)
            return true;
        const auto& roles = ThemeModel::roles();
        return std::none_of(roles.begin(), roles.end(),
                            [&](const char* role) { return qstricmp(name, role) == 0; });
    }
    return qstricmp(name, "call") == 0 || qstricmp(name, "action") == 0 || qstricmp(name, "offscreen") == 0;
}

Reading readingOf(const pugi::xml_node& element, const char* name, const QString& text) {
    if (holdsEventString(element, name))
        return Reading::EventString;
    return Observable::isEvalSignature(text) ? Reading::Expression : Reading::Text;
}

/// Where code read so far stands: inside a quoted text (and which quote) or not. A backslash escapes
/// the next character, as the event string's chain reads it.
struct Quotes {
    QChar open;
    bool escaped = false;

    void read(QChar c) {
        if (std::exchange(escaped, false))
            return;
        if (c == QLatin1Char('\\'))
            escaped = true;
        else if (open.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"')))
            open = c;
        else if (c == open)
            open = QChar();
    }
};

/// A value from an address as code reads it as data: inside a quoted text it stays in that text; outside
/// one a number or a plain name stays as written (a name as an argument is its own text), and anything
/// else becomes a quoted text.
QString asData(const QString& value, QChar quote, Reading reading) {
    static const QRegularExpression bare(QStringLiteral("^(-?[0-9]+(\\.[0-9]+)?|[A-Za-z_][A-Za-z0-9_]*)$"));
    const QString bound = QStringLiteral("___V");
    if (quote.isNull()) {
        if (bare.match(value).hasMatch() && !value.startsWith(bound))
            return value;
        return QLatin1Char('\'') + asData(value, QLatin1Char('\''), reading) + QLatin1Char('\'');
    }
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // The expression language has no escape for a backslash: one written as two makes the text
        // fail to parse, so nothing runs, rather than escape the quote after it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
        // An event string's chain is cut at ")" and ";" (or "+") outside single quotes only.
        if (reading == Reading::EventString && quote == QLatin1Char('"') && c == QLatin1Char(')') &&
            i + 1 < value.size() && (value[i + 1] == QLatin1Char(';') || value[i + 1] == QLatin1Char('+')))
            out += QChar(kJoiner);
    }
    // Inside a quoted text the names of the string's bound values (___V1, ...) read as those values.
    out.replace(bound, QStringLiteral("___") + QChar(kJoiner) + QLatin1Char('V'));
    return out;
}

/// A text with its references filled, and where the values from addresses lie in it.
struct Filled {
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> data;

    bool fromAddress(qsizetype at) const {
        return std::any_of(data.begin(), data.end(),
                           [at](const auto& span) { return span.first <= at && at < span.second; });
    }
};

/// The reference at `at` ("{" and a key in any case, then "}") and the fill it takes, the first that
/// matches; none when none does.
const Fill* lookUp(const QString& text, qsizetype at, std::span<const Fill> fills) {
    for (const Fill& fill : fills) {
        const qsizetype close = at + 1 + fill.key.size();
        if (close < text.size() && text[close] == QLatin1Char('}') &&
            QStringView(text).sliced(at + 1, fill.key.size()).compare(fill.key, Qt::CaseInsensitive) == 0)
            return &fill;
    }
    return nullptr;
}

/// What the filled texts of a page may still add up to: a value repeated by many references must not
/// make a page of the template's size grow past any bound.
struct FillBudget {
    qint64 left = 0;

    void take(qint64 size) {
        if (size > left)
            throw std::length_error("filled in, the page would be larger than the limit");
    }
};

/// The text with its references filled; none when it holds no reference.
std::optional<Filled> fillText(const QString& text, Reading reading, std::span<const Fill> fills,
                               FillBudget& budget) {
    std::optional<Filled> filled;
    Quotes quotes;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('{')); at >= 0;
         at = text.indexOf(QLatin1Char('{'), at + 1)) {
        const Fill* found = lookUp(text, at, fills);
        if (!found)
            continue;
        if (!filled)
            filled.emplace();
        const QStringView before = QStringView(text).sliced(copied, at - copied);
        if (reading != Reading::Text)
            for (const QChar c : before)
                quotes.read(c);
        filled->text += before;
        const qsizetype start = filled->text.size();
        if (!found->fromAddress) {
            filled->text += found->value;
            for (const QChar c : found->value)
                quotes.read(c);
        } else {
            filled->text +=
                reading == Reading::Text ? found->value : asData(found->value, quotes.open, reading);
            filled->data.emplace_back(start, filled->text.size());
            quotes.escaped = false;
        }
        budget.take(filled->text.size());
        copied = at + found->key.size() + 2;
        at = copied - 1;
    }
    if (filled) {
        filled->text += QStringView(text).sliced(copied);
        budget.take(filled->text.size());
        budget.left -= filled->text.size();
    }
    return filled;
}

/// Braces that came with a value from an address make no binding: a joiner goes inside each binding
/// they would open or close, so the value shows as written and reads nothing.
void unbind(Filled& filled) {
    QString& text = filled.text;
    const bool braces = std::any_of(filled.data.begin(), filled.data.end(), [&](const auto& span) {
        const QStringView part = QStringView(text).sliced(span.first, span.second - span.first);
        return part.contains(QLatin1Char('{')) || part.contains(QLatin1Char('}'));
    });
    if (!braces)
        return;
    const auto insertJoiner = [&](qsizetype at) {
        text.insert(at, QChar(kJoiner));
        for (auto& [start, end] : filled.data) {
            start += start > at ? 1 : 0;
            end += end > at ? 1 : 0;
        }
    };
    // A joiner may leave a brace free to pair with another, so each binding broken is looked for anew.
    // Two joiners after a brace leave it nothing to open: that bounds the passes.
    for (qsizetype passes = 2 * text.count(QLatin1Char('{')) + 1; passes > 0; --passes) {
        std::optional<std::pair<qsizetype, qsizetype>> binding;
        auto it = Binding::pattern().globalMatch(text);
        while (!binding && it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype open = match.capturedStart();
            const qsizetype close = match.capturedEnd() - 1;
            if (filled.fromAddress(open) || filled.fromAddress(close))
                binding.emplace(open, close);
        }
        if (!binding)
            return;
        insertJoiner(binding->second);
        insertJoiner(binding->first + 1);
    }
    throw std::runtime_error("a value's braces keep making bindings");
}

/// A text the page takes as it is stays so: a value from an address at its start makes it no expression.
void keepPlain(Filled& filled) {
    const QString& text = filled.text;
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (filled.fromAddress(first) && Observable::isEvalSignature(text))
        filled.text.prepend(QChar(kJoiner));
}

/// Each system.uuid of `text` made a fresh id.
void giveIds(QString& text) {
    for (qsizetype at = text.indexOf(kUuidKey); at >= 0; at = text.indexOf(kUuidKey, at))
        text.replace(at, kUuidKey.size(), S::newId());
}

/// Fills the references of every attribute and text of `document`, each as the page will read it, and
/// gives each system.uuid its id.
void fillDocument(pugi::xml_document& document, std::span<const Fill> fills) {
    FillBudget budget{InputLimits::templateBytes()};
    const auto fill = [&](const pugi::xml_node& element, const char* name, const char* value,
                          bool read) -> std::optional<QByteArray> {
        // Most texts hold neither: they are left unread.
        const bool references = read && std::strchr(value, '{');
        if (!references && !std::strstr(value, "system.uuid"))
            return std::nullopt;
        QString text = QString::fromUtf8(value);
        if (references) {
            const Reading reading = readingOf(element, name, text);
            if (std::optional<Filled> filled = fillText(text, reading, fills, budget)) {
                unbind(*filled);
                if (reading == Reading::Text)
                    keepPlain(*filled);
                text = std::move(filled->text);
            }
        }
        giveIds(text);
        return text.toUtf8();
    };
    pugi::xml_node node = document.first_child();
    while (node) {
        const pugi::xml_node_type type = node.type();
        for (pugi::xml_attribute attribute : node.attributes())
            if (const auto filled =
                    fill(node, attribute.name(), attribute.value(), type == pugi::node_element))
                attribute.set_value(filled->constData());
        // An element's text may stand for its parent's attribute of the element's name; comments and the
        // like hold nothing the page reads, only ids to give.
        const bool read = type == pugi::node_pcdata || type == pugi::node_cdata;
        const pugi::xml_node element = node.parent();
        if (type != pugi::node_element && type != pugi::node_declaration)
            if (const auto filled = fill(element.parent(), element.name(), node.value(), read))
                node.set_value(filled->constData());
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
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

XmlDocument Template::substitute(const QString& name, const XmlDocument& document,
                                 const std::optional<Parameters>& parameters) {
    if (!document)
        throw std::runtime_error("no document");
    // In the order they are looked up: the page's parameters, then the application's, then its
    // configuration's.
    std::vector<Fill> fills;
    const auto add = [&fills](const Parameters& values, bool fromAddress) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            fills.push_back({it.key(), it.value(), fromAddress});
    };
    if (parameters)
        add(*parameters, true);
    if (const ApplicationModel::Ptr app = ApplicationModel::current()) {
        add(app->parameters(), true);
        if (const ConfigModel::Ptr& config = app->config())
            for (const auto& [key, value] : config->parameters())
                fills.push_back({key, value.value_or(QString()), false});
    }
    // The memory's document stays as it is for the next page that takes it.
    auto filled = std::make_shared<pugi::xml_document>();
    filled->reset(*document);
    try {
        fillDocument(*filled, fills);
    } catch (const std::length_error&) {
        Log::error(QStringLiteral("Template ") + name +
                       QStringLiteral(" would be larger than the limit of %1 bytes with its parameters "
                                      "filled in; it is used as it came")
                           .arg(InputLimits::templateBytes()),
                   kTemplateCaller);
        throw;
    }
    return filled;
}

Template Template::fromTemplate(const std::optional<Parameters>& parameters, const Template& source) {
    try {
        return Template{source.name, substitute(source.name, source.document, parameters)};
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

bool Template::isSavedFormName(const QString& name) {
    return isUuid(name);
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
                                                 std::optional<Parameters> parameters, Keeper keep) {
    const qint64 limit = InputLimits::templateElements();
    Expansion expansion{{}, std::make_shared<Budget>(Budget{limit, false})};
    XmlDocument document = co_await search(refresh, url, std::move(parameters), expansion, std::move(keep));
    // Pages that reach no expansion (saved forms, script text, the memory) are held to the limit too.
    if (document && !expansion.budget->exceeded && Xml::countElements(*document, limit) > limit)
        refuse(expansion, url);
    co_return expansion.budget->exceeded ? nullptr : document;
}

bool Template::spend(const Expansion& expansion, qint64 count, const QString& url) {
    Budget& budget = *expansion.budget;
    if (budget.exceeded)
        return false;
    if (count <= budget.left) {
        budget.left -= count;
        return true;
    }
    refuse(expansion, url);
    return false;
}

void Template::refuse(const Expansion& expansion, const QString& url) {
    expansion.budget->exceeded = true;
    // Said once, for the page being fetched (the first address of the chain).
    const QString page = expansion.chain.isEmpty() ? url : expansion.chain.first();
    Log::error(QStringLiteral("Template ") + page +
                   QStringLiteral(" has more elements than the limit of %1 (included ones counted); it is "
                                  "refused")
                       .arg(InputLimits::templateElements()),
               kTemplateCaller);
}

Template::Keeper Template::keptBy(std::shared_ptr<Mirror> mirror) {
    return [mirror = std::move(mirror)](const QString& key, const QString&) {
        return mirror && mirror->holdsPage(key);
    };
}

QCoro::Task<XmlDocument> Template::search(bool refresh, QString url, std::optional<Parameters> parameters,
                                          Expansion expansion, Keeper keep) {
    XmlDocument document = co_await find(refresh, url, std::move(parameters), expansion, std::move(keep));
    if (expansion.budget->exceeded)
        co_return {};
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
                                        Expansion expansion, Keeper keep) {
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
    // Disk copies of server templates are kept for a mirrored application's own files only; a caller
    // that reads an application's own documents says whose they are, as it need not be current.
    if (!keep)
        keep = keptBy(app ? app->mirror() : nullptr);
    const auto keepOnDisk = [&](const QString& text) {
        if (keep(key, text))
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
    // Its own elements, INCLUDE elements among them, before anything is fetched for them.
    expansion.chain.append(key);
    const Budget& budget = *expansion.budget;
    if (!spend(expansion, Xml::countElements(*document, budget.left), key))
        co_return {};
    co_await processIncludes(document, parameters, effectiveRefresh, expansion);
    // Refused by `search`: kept out of the cache.
    if (budget.exceeded || Xml::nestsDeeperThan(*document, kMaxDepth))
        co_return document;
    manager.toMemory(key, document);
    try {
        co_return substitute(url, document, parameters);
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kTemplateCaller);
    }
    co_return document;
}

QCoro::Task<bool> Template::processIncludes(XmlDocument document, std::optional<Parameters> parameters,
                                            bool refresh, Expansion expansion) {
    const QStringList& chain = expansion.chain;
    Budget& budget = *expansion.budget;
    std::vector<pugi::xml_node> includes;
    collectIncludes(*document, includes);
    for (pugi::xml_node include : includes) {
        if (budget.exceeded)
            co_return true;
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
                    // The included template is built within what is left, and then only the copies
                    // this page takes of it stay counted.
                    const qint64 left = budget.left;
                    const XmlDocument included =
                        co_await search(refresh, includedUrl, std::move(own), expansion);
                    if (budget.exceeded)
                        co_return true;
                    budget.left = left;
                    const pugi::xml_node root = included ? included->document_element() : pugi::xml_node();
                    if (root && spend(expansion, Xml::countElements(root, budget.left), includedUrl)) {
                        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
                            if (child.type() == pugi::node_element)
                                parent.insert_copy_before(child, include);
                    }
                    if (budget.exceeded)
                        co_return true;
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
