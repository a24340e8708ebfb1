// The element methods every model answers to: "set" and the tree edits that build children from XML.
#include "widgets/widget/widget_model.h"

#include "helper/s.h"
#include "observable/scope.h"
#include "widgets/widget/data_source_model_interface.h"

namespace vyn {

namespace {

const QString kRebuild = QStringLiteral("rebuild");

// Gives nothing when S::toInt finds no integer. The callers take that as no position: the last
// child for a removal, the end of the list for an insertion.
std::optional<qint64> positionArg(const Value& arguments, qint64 index) {
    return S::toInt(S::item(arguments, index));
}

/// Flags are true when absent; "false" or "0" make them false.
bool flagArg(const Value& arguments, qint64 index) {
    return S::toBool(S::item(arguments, index)).value_or(true);
}

// Accepts text alone. On nothing, the edits below return true before they touch the tree, so a
// missing or non-text argument leaves the children as they were.
std::optional<QString> xmlArg(const Value& arguments) {
    const Value v = S::item(arguments, 0);
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

/// A well-formed document: it parses and holds exactly one element and no text outside it.
std::shared_ptr<pugi::xml_document> parseDocument(const QString& text, QString* error) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    // pugixml copies the buffer, so the UTF-8 bytes may go when this function returns.
    // Whitespace-only text and comments are not part of parse_default and are asked for here so
    // that they stay in the document.
    const pugi::xml_parse_result result = document->load_buffer(
        utf8.constData(), size_t(utf8.size()),
        pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments, pugi::encoding_utf8);
    if (!result) {
        if (error)
            *error = QString::fromUtf8(result.description());
        return nullptr;
    }
    int elements = 0;
    // Two elements side by side parse without an error, so they are counted here: a count of 2
    // gives "More than one document element" and sends elementsToAdd to its fragment branch.
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            ++elements;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (!QString::fromUtf8(node.value()).trimmed().isEmpty()) {
                if (error)
                    *error = QStringLiteral("Text outside the document element");
                return nullptr;
            }
        }
    }
    if (elements != 1) {
        if (error)
            *error = elements == 0 ? QStringLiteral("No document element")
                                   : QStringLiteral("More than one document element");
        return nullptr;
    }
    return document;
}

/// The elements that XML text adds: its root, or the elements of a fragment, or (when not silent) an
/// element that shows why the text did not parse.
std::vector<XmlElement> elementsToAdd(const QString& text, bool silent) {
    QString error;
    if (auto document = parseDocument(text, &error))
        return {XmlElement::rootOf(document)};
    std::vector<XmlElement> elements;
    // The wrapper gives a fragment the single root that parseDocument asks for: elements A and B
    // side by side come back as two. No error is collected here, so `error` still describes the
    // caller's own text. Empty text parses too and yields an empty list.
    if (auto wrapped = parseDocument(QStringLiteral("<ROOT>") + text + QStringLiteral("</ROOT>"), nullptr)) {
        const XmlElement root = XmlElement::rootOf(wrapped);
        for (pugi::xml_node child = root.node().first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                elements.push_back(root.sibling(child));
        return elements;
    }
    if (silent)
        return elements;
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node center = document->append_child("CENTER");
    pugi::xml_node label = center.append_child("TEXT");
    label.append_attribute("size") = "18";
    label.append_attribute("color") = "#EF5858";
    label.append_attribute("value") = (QStringLiteral("Exception: ") + error).toUtf8().constData();
    elements.push_back(XmlElement::rootOf(document));
    return elements;
}

} // namespace

// Returns true for each name handled here, even when the edit changed nothing, false for an
// unknown name, and an empty value when the model has no scope. The parameters are taken by value
// so that the coroutine's frame owns them.
QCoro::Task<Value> WidgetModel::execute(QString caller, QString function, Value arguments) {
    if (!m_scope)
        co_return Value();
    // An edit may take this model out of its parent, which would otherwise free it mid-way.
    const Ptr self = weak_from_this().lock();
    const QString name = function.trimmed().toLower();

    if (name == QLatin1String("set")) {
        executeSet(caller, arguments);
        co_return true;
    }
    if (name == QLatin1String("addchild")) {
        const auto text = xmlArg(arguments);
        if (!text)
            co_return true;
        appendXml(*text, positionArg(arguments, 1), flagArg(arguments, 2));
        notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    if (name == QLatin1String("removechild")) {
        removeChildAtPosition(positionArg(arguments, 0));
        notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    if (name == QLatin1String("removechildren")) {
        removeAllChildren();
        if (m_parent)
            m_parent->notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    if (name == QLatin1String("replacechild")) {
        const auto text = xmlArg(arguments);
        if (!text)
            co_return true;
        // Read once and used for both steps: with position 1, the second child is removed and the
        // new one goes in at 1, where the old one stood. Without a position the last child goes
        // and the new one is appended.
        const std::optional<qint64> position = positionArg(arguments, 1);
        removeChildAtPosition(position);
        appendXml(*text, position, flagArg(arguments, 2));
        notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    if (name == QLatin1String("replacechildren")) {
        const auto text = xmlArg(arguments);
        if (!text)
            co_return true;
        if (m_children)
            removeAllChildren();
        appendXml(*text, std::nullopt, flagArg(arguments, 1));
        notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    if (name == QLatin1String("removewidget")) {
        // m_parent is a raw pointer; this reference keeps the parent alive until its listeners
        // have been told.
        const Ptr keepParent = m_parent ? m_parent->weak_from_this().lock() : nullptr;
        if (m_parent) {
            const qsizetype index = m_parent->indexOfChild(this);
            if (index >= 0)
                m_parent->removeChildAt(index);
            m_parent->notifyListeners(kRebuild, QStringLiteral("true"));
        }
        co_return true;
    }
    if (name == QLatin1String("replacewidget")) {
        WidgetModel* parent = m_parent;
        // Taken before the removal, after which this model can't be found. In a list a, this, c
        // the index is 1: the removal leaves a, c and the new model is inserted at 1, between
        // them.
        const qsizetype index = parent ? parent->indexOfChild(this) : -1;
        const auto text = xmlArg(arguments);
        if (!text)
            co_return true;
        const Ptr keepParent = parent ? parent->weak_from_this().lock() : nullptr;
        if (index >= 0) {
            parent->removeChildAt(index);
            parent->appendXml(*text, index, flagArg(arguments, 1));
        }
        if (parent)
            parent->notifyListeners(kRebuild, QStringLiteral("true"));
        co_return true;
    }
    co_return false;
}

// Takes the value first and the target key second. Without a target, the key is built from the
// source and property of the binding that `caller` holds. Each path returns true, also when no
// target results and nothing is written.
bool WidgetModel::executeSet(const QString& caller, const Value& arguments) {
    const Value value = S::item(arguments, 0);
    const Value targetArg = S::item(arguments, 1);
    QString target;
    if (!targetArg.isNone()) {
        target = S::toStr(targetArg).value_or(QString());
    } else {
        const std::optional<Binding> binding = Binding::fromString(caller);
        if (!binding)
            return true;
        target = Binding::toKey(binding->source(), binding->property());
    }
    if (target.isEmpty())
        return true;
    if (const std::shared_ptr<Scope> scope = Scope::of(this))
        // The event handler computes an expression the author wrote; a value that reaches here is data.
        scope->setObservable(target, value.isNone() ? Value() : Value(S::toStr(value).value_or(QString())),
                             false);
    return true;
}

// Builds each element with this model as parent and skips those that give no model. Data sources
// go to their own list, where the position plays no part.
void WidgetModel::appendXml(const QString& text, std::optional<qint64> position, bool silent) {
    // A negative position is taken as no position: the models are appended.
    if (position && *position < 0)
        position.reset();
    for (const XmlElement& element : elementsToAdd(text, silent)) {
        const Ptr model = fromXml(this, element);
        if (!model)
            continue;
        if (dynamic_cast<IDataSourceModel*>(model.get())) {
            appendDataSource(model);
            // Sources that were initialized earlier are passed over, so this may run once for each
            // new source.
            initialize();
            continue;
        }
        insertChild(model, position ? qsizetype(*position) : -1);
    }
}

// With three children, no position removes index 2, positions 0 to 2 remove that child, and 3 or
// -1 remove nothing.
void WidgetModel::removeChildAtPosition(std::optional<qint64> position) {
    if (!m_children || m_children->empty())
        return;
    if (!position) {
        removeChildAt(qsizetype(m_children->size()) - 1);
        return;
    }
    if (*position >= 0 && *position < qint64(m_children->size()))
        removeChildAt(qsizetype(*position));
}

void WidgetModel::removeAllChildren() {
    if (m_children) {
        // A copy, because a child's dispose may edit the list that is being walked.
        const std::vector<Ptr> children = *m_children;
        for (const Ptr& child : children)
            child->dispose();
    }
    // Leaves an empty list, not an absent one, even if there were no children before.
    m_children.emplace();
    ++m_childRevision;
}

} // namespace vyn
