/*
 * Turns markup elements into widget models. A fixed table maps an element name to a resolver,
 * which picks a class name and extra arguments, in some rows by the parent's type or the element's
 * attributes; a registry maps the class name to its C++ type and builder. `build` swaps a cloning
 * element for its copy, drops an excluded one, then goes from name to row to class to builder, and
 * a gap at any step gives null. Classes therefore have to be registered before elements that build
 * them, or that depend on them as parents, are read. `prototypeOf` separately ties the data
 * bindings of an item's markup to the item's id.
 */
#include "widgets/widget/element_factory.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/scope.h"
#include "widgets/widget/data_source_model_interface.h"

#include <QHash>
#include <QSet>

#include <sstream>

namespace vyn {

namespace {

// The type answers `isExactly`, the builder serves `build`; both are found under the same class
// name, so parent checks depend on registration just as building does.
struct ClassEntry {
    std::type_index type;
    ElementFactory::Builder builder;
};

// A function-local static is made on the first call, so classes can register from static
// initializers of other source files whatever order those run in.
QHash<QString, ClassEntry>& registry() {
    static QHash<QString, ClassEntry> classes;
    return classes;
}

/// What a row of the table selects: the class and its extra arguments.
struct Choice {
    // Has to match the name given to `registerClass` letter for letter: class names are compared
    // as they are, while element names are lower-cased first.
    QString className;
    ElementArgs args;
    /// "expand": default the built column's flex to 1.
    bool expand = false;
};

using Resolver = std::function<std::optional<Choice>(WidgetModel* parent, const XmlElement& element)>;

// The names have to be in lower case, because lookups lower-case the requested name before they
// search; an entry with a capital letter would never be found.
struct Row {
    QStringList names;
    Resolver resolve;
};

// Tests for the interface, not for one class, so every present and future data source counts. A
// null parent gives a null cast and so false.
bool isSourceModel(const WidgetModel* parent) {
    return dynamic_cast<const IDataSourceModel*>(parent) != nullptr;
}

// The resolver captures copies of its arguments, since it is stored in the static table and runs
// long after this call has returned. It ignores the parent, so such elements can also be built
// without one.
Resolver always(const QString& className, ElementArgs args = {}, bool expand = false) {
    return [=](WidgetModel*, const XmlElement&) {
        return std::optional<Choice>(Choice{className, args, expand});
    };
}

/// The class when the parent is exactly one of `parents`.
Resolver under(const QString& className, const QStringList& parents, ElementArgs args = {}) {
    // The match is on the exact class: a parent derived from a listed class does not count, and
    // neither does a null parent. The names are looked up in the registry at each call, so a
    // listed class that is not registered matches nothing.
    return [=](WidgetModel* parent, const XmlElement&) -> std::optional<Choice> {
        for (const QString& p : parents)
            if (ElementFactory::isExactly(parent, p))
                return Choice{className, args};
        return std::nullopt;
    };
}

/// One class per exact parent class; any other parent builds nothing.
Resolver byParent(const QList<std::pair<QString, QString>>& parentToClass) {
    // The pairs are tried in order and the first match wins. For "item" under a `ListModel`, the
    // grid pair fails, the list pair matches and the result is `ListItemModel`.
    return [=](WidgetModel* parent, const XmlElement&) -> std::optional<Choice> {
        for (const auto& [p, c] : parentToClass)
            if (ElementFactory::isExactly(parent, p))
                return Choice{c, {}};
        return std::nullopt;
    };
}

// For elements that mean something only inside a data source. Unlike `under`, this accepts a
// parent of any class that implements the data source interface, so a new kind of source needs no
// change in the table.
Resolver transform(const QString& className) {
    return [=](WidgetModel* parent, const XmlElement&) -> std::optional<Choice> {
        if (isSourceModel(parent))
            return Choice{className, {}};
        return std::nullopt;
    };
}

// Built once on first use and constant afterwards; `rowsByName` keeps pointers to these rows, so
// the vector must not grow or be reordered later.
const std::vector<Row>& table() {
    static const std::vector<Row> rows = [] {
        ElementArgs constant;
        constant.constant = true;
        ElementArgs shrink;
        shrink.expandDefault = false;
        ElementArgs xAxis;
        xAxis.axis = QStringLiteral("x");
        ElementArgs yAxis;
        yAxis.axis = QStringLiteral("y");
        const auto L = [](std::initializer_list<const char*> names) {
            QStringList list;
            for (const char* n : names)
                list << QString::fromLatin1(n);
            return list;
        };
        return std::vector<Row>{
            {L({"alarm"}), always("AlarmModel")},
            {L({"animate", "animation"}), always("AnimationModel")},
            {L({"autocomplete"}), always("InputModel")},
            {L({"barcode"}), always("BarcodeDetectorModel")},
            {L({"beacon"}), always("BeaconModel")},
            {L({"biometric", "biometic"}), always("BiometricsDetectorModel")},
            {L({"box", "container"}), always("BoxModel")},
            {L({"breadcrumb"}), always("BreadcrumbModel")},
            {L({"busy"}), always("BusyModel")},
            {L({"button", "btn", "buttonstate"}), always("ButtonModel")},
            {L({"calc"}), transform("Calc")},
            {L({"camera"}), always("CameraModel")},
            {L({"card"}), always("CardModel")},
            {L({"center"}), always("CenterModel")},
            {L({"chart"}), always("ChartModel")},
            {L({"html"}), always("HtmlModel")},
            {L({"checkbox", "check"}), always("CheckboxModel")},
            {L({"const", "constant"}), always("VariableModel", constant)},
            {L({"crop"}), transform("Crop")},
            {L({"column", "col"}), always("ColumnModel")},
            {L({"condition", "case"}), under("TriggerConditionModel", {"TriggerModel"})},
            {L({"data"}), always("DataModel")},
            {L({"datepicker"}), always("DatepickerModel")},
            {L({"delete"}), always("HttpDeleteModel")},
            {L({"distinct"}), transform("Distinct")},
            {L({"drag", "draggable"}), always("DraggableModel")},
            {L({"drop", "droppable"}), always("DroppableModel")},
            {L({"editor"}), always("EditorModel")},
            {L({"expand", "expanded"}), always("ColumnModel", {}, true)},
            {L({"eval"}), transform("EvalTransform")},
            {L({"field"}), always("FieldModel")},
            {L({"filepicker"}), always("FilepickerModel")},
            {L({"filter"}), transform("Filter")},
            {L({"flip"}),
             [](WidgetModel* parent, const XmlElement&) {
                 // The same name has two meanings: inside a data source it is a transform on the
                 // rows, elsewhere, and without a parent, it is a drawn card.
                 return std::optional<Choice>(Choice{
                     isSourceModel(parent) ? QStringLiteral("Flip") : QStringLiteral("FlipCardModel"), {}});
             }},
            {L({"vyn"}), always("BoxModel")},
            {L({"footer"}), under("FooterModel", {"FrameworkModel"})},
            {L({"form"}), always("FormModel")},
            {L({"format"}), transform("Format")},
            {L({"gesture"}), always("GestureModel")},
            {L({"get"}), always("HttpGetModel")},
            {L({"greyscale", "grayscale"}), transform("Grayscale")},
            {L({"gps"}), always("GpsModel")},
            {L({"grid"}), always("GridModel")},
            {L({"header"}), under("HeaderModel", {"FrameworkModel"})},
            {L({"http"}), always("HttpModel")},
            {L({"icon"}), always("IconModel")},
            {L({"iframe"}), always("InlineFrameModel")},
            {L({"image", "img"}), always("ImageModel")},
            {L({"item"}), byParent({{"GridModel", "GridItemModel"},
                                    {"ListModel", "ListItemModel"},
                                    {"MenuModel", "MenuItemModel"},
                                    {"PopoverModel", "PopoverItemModel"}})},
            {L({"input"}), always("InputModel")},
            {L({"layout"}), always("BoxModel")},
            {L({"label"}), under("ChartLabelModel", {"ChartModel"})},
            {L({"link"}), always("LinkModel")},
            {L({"list"}), always("ListModel")},
            {L({"log"}), always("LogModel")},
            {L({"map"}), always("MapModel")},
            {L({"menu"}), always("MenuModel")},
            {L({"modal"}), always("ModalModel")},
            {L({"mqtt"}), always("MqttModel")},
            {L({"nfc"}), always("NcfModel")},
            {L({"node"}), always("TreeNodeModel")},
            {L({"ocr"}), always("TextDetectorModel")},
            {L({"option"}),
             under("OptionModel", {"RadioModel", "TypeaheadModel", "SelectModel", "CheckboxModel"})},
            {L({"fade"}), always("FadeTransitionModel")},
            {L({"rotate"}), always("RotateTransitionModel")},
            {L({"sbox", "shrinkbox"}), always("BoxModel", shrink)},
            {L({"size"}), always("SizeTransitionModel")},
            {L({"slide"}), always("SlideTransitionModel")},
            {L({"scale"}), always("ScaleTransitionModel")},
            {L({"stash"}), always("StashModel")},
            {L({"subquery"}), under("Query", {"HttpGetModel"})},
            {L({"transform"}), always("TransformTransitionModel")},
            {L({"tween"}), always("TweenModel")},
            {L({"pad", "padding"}), always("PaddingModel")},
            {L({"page"}), under("PageModel", {"PagerModel"})},
            {L({"pager"}), always("PagerModel")},
            {L({"pivot"}), transform("Pivot")},
            {L({"put"}), always("HttpPutModel")},
            {L({"popover"}), always("PopoverModel")},
            {L({"popoveritem"}), always("PopoverItemModel")},
            {L({"position", "pos", "positioned"}), always("PositionedModel")},
            {L({"marker"}), under("MapMarkerModel", {"MapModel"})},
            {L({"post"}), always("HttpPostModel")},
            {L({"radio"}), always("RadioModel")},
            {L({"resize"}), transform("Resize")},
            {L({"row"}), always("RowModel")},
            {L({"scope"}), always("ScopeModel")},
            {L({"scribble"}), always("ScribbleModel")},
            {L({"scroll", "scroller"}), always("ScrollerModel")},
            {L({"select"}), always("SelectModel")},
            {L({"series"}), under("ChartSeriesModel", {"ChartModel"})},
            {L({"slider"}), always("SliderModel")},
            {L({"socket"}), always("SocketModel")},
            {L({"sort"}), transform("Sort")},
            {L({"span"}), always("SpanModel")},
            {L({"sse"}), always("SseModel")},
            {L({"stack"}), always("StackModel")},
            {L({"splitview"}), always("SplitModel")},
            {L({"table"}), always("TableModel")},
            {L({"th", "tableheader"}), always("TableHeaderModel")},
            {L({"tr", "tablerow"}), always("TableRowModel")},
            {L({"tf", "tablefooter"}), always("TableFooterModel")},
            {L({"td", "tabledata", "cell"}), byParent({{"TableHeaderModel", "TableHeaderCellModel"},
                                                       {"TableRowModel", "TableRowCellModel"}})},
            {L({"tabview"}), always("TabModel")},
            {L({"text", "txt"}), always("TextModel")},
            {L({"theme"}), always("ThemeModel")},
            {L({"timer"}), always("TimerModel")},
            {L({"toggle", "switch"}), always("SwitchModel")},
            {L({"tip", "tooltip"}),
             [](WidgetModel*, const XmlElement& element) {
                 // The attributes decide here, not the parent: a label or a text attribute selects
                 // the labelled tooltip, and with neither of them the general one is built.
                 const pugi::xml_node node = element.node();
                 const bool labelled = Xml::attribute(node, QStringLiteral("label")).has_value() ||
                                       Xml::attribute(node, QStringLiteral("text")).has_value();
                 return std::optional<Choice>(Choice{
                     labelled ? QStringLiteral("LabelTooltipModel") : QStringLiteral("TooltipModel"), {}});
             }},
            {L({"treeview"}), always("TreeModel")},
            {L({"trigger"}), always("TriggerModel")},
            {L({"typeahead"}), always("TypeaheadModel")},
            {L({"variable", "var"}), always("VariableModel")},
            {L({"video"}), always("VideoModel")},
            {L({"view"}), under("BoxModel", {"SplitModel"})},
            {L({"window"}), always("FrameworkModel")},
            {L({"xaxis"}), under("ChartAxisModel", {"ChartModel"}, xAxis)},
            {L({"yaxis"}), under("ChartAxisModel", {"ChartModel"}, yAxis)},
            {L({"zebra"}), always("ZebraModel")},
        };
    }();
    return rows;
}

// Index over `table()` by every alias, so "btn" and "button" lead to the same row. Should a name
// stand in two rows, the earlier row keeps it, which makes the order of the table significant for
// duplicates.
const QHash<QString, const Row*>& rowsByName() {
    static const QHash<QString, const Row*> byName = [] {
        QHash<QString, const Row*> map;
        for (const Row& row : table())
            for (const QString& name : row.names)
                if (!map.contains(name))
                    map.insert(name, &row);
        return map;
    }();
    return byName;
}

const QString kCloneCaller = QStringLiteral("widget.Model => cloneNode()");

} // namespace

// Registering a name again replaces both its type and its builder. Models already built from the
// former type then no longer pass `isExactly` for that name, unless the type is the same.
void ElementFactory::registerClass(const QString& className, std::type_index type, Builder builder) {
    registry().insert(className, ClassEntry{type, std::move(builder)});
}

// Also affects models that are still alive: `isExactly` answers false for this name from now on,
// so children that require such a parent are no longer built. A name that is not registered is
// ignored.
void ElementFactory::unregisterClass(const QString& className) {
    registry().remove(className);
}

// Looks at the entry alone: a class registered with an empty builder counts as registered, though
// `build` still returns null for it.
bool ElementFactory::isRegistered(const QString& className) {
    return registry().contains(className);
}

// Compares the dynamic type of the object with the registered one, so a derived class is not its
// base. The null test has to come first, because `typeid` on a dereferenced null pointer throws.
bool ElementFactory::isExactly(const WidgetModel* model, const QString& className) {
    if (!model)
        return false;
    const auto it = registry().constFind(className);
    return it != registry().constEnd() && std::type_index(typeid(*model)) == it->type;
}

// Lists the aliases in table order, whether or not their classes are registered.
QStringList ElementFactory::names() {
    QStringList names;
    for (const Row& row : table())
        names << row.names;
    return names;
}

// Resolves like `build` but makes nothing: it applies neither clone nor exclude and does not ask
// whether the class is registered, so a name returned here can still build to null.
std::optional<QString> ElementFactory::classFor(const QString& name, WidgetModel* parent,
                                                const XmlElement& element) {
    // For an unknown name `value` returns a default-constructed pointer, which is null.
    const Row* row = rowsByName().value(name.toLower());
    if (!row)
        return std::nullopt;
    const std::optional<Choice> choice = row->resolve(parent, element);
    if (!choice)
        return std::nullopt;
    return choice->className;
}

WidgetModel::Ptr ElementFactory::build(WidgetModel* parent, const XmlElement& original) {
    if (original.isNull())
        return nullptr;
    const std::shared_ptr<Scope> scope = parent ? parent->scope() : nullptr;
    // Cloning comes first because the copy decides everything after it: an exclude attribute
    // inherited from the source counts too. From here on only `element` may be used, as
    // `cloneNode` can have removed the original node from its document.
    const XmlElement element = cloneNode(original, scope);
    if (excludeFromTemplate(element, scope))
        return nullptr;
    const Row* row = rowsByName().value(element.localName().toLower());
    if (!row)
        return nullptr;
    const std::optional<Choice> choice = row->resolve(parent, element);
    if (!choice)
        return nullptr;
    const auto entry = registry().constFind(choice->className);
    if (entry == registry().constEnd() || !entry->builder)
        return nullptr;
    // The builder is copied: building may register further classes.
    const Builder builder = entry->builder;
    // The builder may itself answer null, hence the test before the flex is set.
    WidgetModel::Ptr model = builder(parent, element, choice->args);
    if (model && choice->expand) {
        // Only fills a gap: a flex the model already reports is kept, and a model without the flex
        // interface is left as it is.
        if (auto* flexible = dynamic_cast<IFlexModel*>(model.get()); flexible && !flexible->hasFlex())
            flexible->setFlex(QStringLiteral("1"));
    }
    return model;
}

// A missing id comes back as an empty text, so callers cannot tell it from an id that is present
// but empty.
QString ElementFactory::elementId(const XmlElement& element) {
    return Xml::get(element.node(), QStringLiteral("id")).value_or(QString());
}

// Keeps one failing element from breaking the build around it: whatever `build` throws is logged
// under `callerTag` and turned into null. The message is copied inside the handler because the
// exception is gone once the handler ends. `debugOnly` selects the log level and does not change
// the result.
WidgetModel::Ptr ElementFactory::guarded(const QString& callerTag,
                                         const std::function<WidgetModel::Ptr()>& build, bool debugOnly) {
    QString failure;
    try {
        return build();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (debugOnly)
        Log::debug(failure, callerTag);
    else
        Log::exception(failure, callerTag);
    return nullptr;
}

// Decides by element name alone, before any model exists. The set is separate from the table, so a
// new source element needs an entry in both to be built and to be recognized here.
bool ElementFactory::isDataSource(const QString& name) {
    static const QSet<QString> names = {
        QStringLiteral("barcode"),  QStringLiteral("beacon"),     QStringLiteral("biometric"),
        QStringLiteral("biometic"), QStringLiteral("data"),       QStringLiteral("delete"),
        QStringLiteral("detector"), QStringLiteral("filepicker"), QStringLiteral("get"),
        QStringLiteral("gps"),      QStringLiteral("http"),       QStringLiteral("log"),
        QStringLiteral("mqtt"),     QStringLiteral("nfc"),        QStringLiteral("ocr"),
        QStringLiteral("post"),     QStringLiteral("put"),        QStringLiteral("socket"),
        QStringLiteral("sse"),      QStringLiteral("stash"),      QStringLiteral("zebra"),
    };
    return names.contains(name.toLower());
}

// Returns a deep copy of the source's element with the attributes of `element` laid over it. With
// color=red and width=5 on the source and width=9 on the clone, the copy has color=red and
// width=9. Children come from the source; those of the cloning element are dropped. When the
// source is not found, has no element or has another name, the failure is logged and `element` is
// returned unchanged, to be built as an ordinary element.
XmlElement ElementFactory::cloneNode(const XmlElement& element, const std::shared_ptr<Scope>& scope) {
    const pugi::xml_node node = element.node();
    if (!Xml::hasAttribute(node, QStringLiteral("clone")))
        return element;
    const QString sourceId = Xml::attribute(node, QStringLiteral("clone")).value_or(QString());
    auto* source = dynamic_cast<WidgetModel*>(Scope::findWidgetModel(sourceId, scope));
    if (!source) {
        Log::exception(QStringLiteral("Error attempting to clone model ") + sourceId +
                           QStringLiteral(". Model not found."),
                       kCloneCaller);
        return element;
    }
    const XmlElement& sourceElement = source->element();
    if (sourceElement.isNull()) {
        Log::exception(QStringLiteral("Model ") + sourceId + QStringLiteral(" has no element to copy from"),
                       kCloneCaller);
        return element;
    }
    const QString name = element.localName().trimmed();
    const QString sourceName = sourceElement.localName().trimmed();
    // Names are compared without regard to case or outer spaces, but aliases are not resolved: a
    // "btn" cannot clone a "button", even though both build the same class.
    if (name.toLower() != sourceName.toLower()) {
        Log::exception(QStringLiteral("A model of type <") + name +
                           QStringLiteral("/> cannot be cloned from a model of type <") + sourceName +
                           QStringLiteral("/>"),
                       kCloneCaller);
        return element;
    }

    // The copy goes right in front of the cloning node, so that it keeps the node's place among
    // its siblings once that node is removed.
    pugi::xml_node place = node.parent();
    XmlElement copy;
    if (place) {
        copy = element.sibling(place.insert_copy_before(sourceElement.node(), node));
    } else {
        // A pugi node is only a handle into its document, so the new document is passed along with
        // the node to be shared by the element.
        auto document = std::make_shared<pugi::xml_document>();
        copy = XmlElement(document, document->append_copy(sourceElement.node()));
    }
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        QString attributeName = QString::fromUtf8(attribute.name());
        // Drops a namespace prefix: in "x:width" the colon is at 1, so the name from position 2,
        // "width", is set on the copy.
        const qsizetype colon = attributeName.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            attributeName = attributeName.mid(colon + 1);
        Xml::setAttribute(copy.node(), attributeName, QString::fromUtf8(attribute.value()));
    }
    // Has to follow the attribute loop, which still reads from `node`; removing the node ends the
    // life of its attributes and children.
    if (place)
        place.remove_child(node);
    return copy;
}

// Evaluates the attribute once, through a short-lived observable, so that it may hold a binding
// into `scope`. Only a boolean true excludes; an absent attribute or a value that is not a boolean
// keeps the element.
bool ElementFactory::excludeFromTemplate(const XmlElement& element, const std::shared_ptr<Scope>& scope) {
    const pugi::xml_attribute attribute = element.node().attribute("exclude");
    if (!attribute)
        return false;
    Observable::Options options;
    options.scope = scope;
    const auto observable =
        BooleanObservable::create(QString(), Value(QString::fromUtf8(attribute.value())), options);
    const Value v = observable->get();
    // Disposed right after the read: the decision is not revisited when a bound value changes
    // later.
    observable->dispose();
    return v.isBool() && v.toBool();
}

// Makes the markup from which items are built: bindings whose source is "data" are rewritten to go
// through the item's id. For the given id "item", property "name" and path "first", the result is
// {item:0.data.name.first}. The rewritten text is parsed into a new document, so the bindings in
// the original stay as they were. Without bindings, or when the new text does not parse, the
// original element itself is returned.
XmlElement ElementFactory::prototypeOf(const XmlElement& element) {
    if (element.isNull())
        return {};
    const pugi::xml_node node = element.node();
    const std::optional<QString> given = Xml::attribute(node, QStringLiteral("id"));
    QString id = given.value_or(QString());
    if (!given) {
        // The new id is written into the original node, and before printing, so the text parsed
        // below carries the same id that its bindings refer to.
        id = S::newId();
        Xml::setAttribute(node, QStringLiteral("id"), id);
    }
    // An id of the markup may also name a scope (the page's, a scope element's), and "{id.data.x}" would
    // then be read in that scope, not the item's. Row 0 of the item's data is the row itself, and a first
    // part holding an offset names no scope.
    const QString source = given ? id + QStringLiteral(":0") : id;
    // Working on the printed text reaches bindings in attributes, text and nested elements alike.
    // The raw format adds no indentation or line breaks that would end up in the copy.
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    QString text = QString::fromStdString(out.str());
    const QList<Binding> bindings = Binding::getBindings(text);
    if (bindings.isEmpty())
        return element;
    QSet<QString> done;
    for (const Binding& binding : bindings) {
        if (binding.source() != QLatin1String("data") || done.contains(binding.signature()))
            continue;
        // A single replace below changes every occurrence of a signature, so a binding that
        // appears several times is handled once.
        done.insert(binding.signature());
        // A binding that names no property reads "value", so for the id "item" it ends in
        // {item:0.data.value}.
        const QString property = binding.property().isEmpty() ? QStringLiteral("value") : binding.property();
        QString replacement = QLatin1Char('{') + source + QStringLiteral(".data.") + property;
        if (!binding.path().isEmpty())
            replacement += QLatin1Char('.') + binding.path();
        replacement += QLatin1Char('}');
        text.replace(binding.signature(), replacement);
    }
    const std::shared_ptr<pugi::xml_document> document = Xml::tryParse(text);
    if (!document || !document->document_element())
        return element;
    return XmlElement::rootOf(document);
}

} // namespace vyn
