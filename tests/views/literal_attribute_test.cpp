// Attributes given as literals on elements without an id keep a plain value until something needs their
// observable. Every way a user reaches such a value must answer, and tell the views, exactly as the
// observable of the same element with an id does.

#include "view_fixture.h"

#include "helper/s.h"
#include "observable/color.h"
#include "widgets/box/box_model.h"
#include "widgets/form/form_elements.h"
#include "widgets/input/input_model.h"

namespace vyn::test {
namespace {

/// Records what a model tells its views, values of every kind printed.
class HeardChanges final : public IModelListener {
public:
    void onModelChange(const QString& property, const Value& value) override {
        heard.append(property + QLatin1Char('=') + printed(value));
    }
    static QString printed(const Value& value) {
        if (const auto argb = Color::of(value))
            return QString::number(*argb, 16);
        return S::toStr(value).value_or(QStringLiteral("none"));
    }
    QStringList heard;
};

struct LiteralCase {
    /// The attribute as written in markup.
    const char* attribute;
    /// The property its key names.
    const char* property;
    const char* literal;
    /// A value a user writes later.
    const char* written;
    /// What the model answers for it, as text.
    std::function<QString(const BoxModel&)> read;
};

QString printed(const std::optional<double>& v) {
    return v ? QString::number(*v) : QStringLiteral("none");
}

QString printed(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("none"));
}

const LiteralCase kCases[] = {
    {"height", "height", "5", "7", [](const BoxModel& b) { return printed(b.height()); }},
    {"width", "width", "40", "30", [](const BoxModel& b) { return printed(b.width()); }},
    {"flex", "flex", "1", "2",
     [](const BoxModel& b) { return b.flex() ? QString::number(*b.flex()) : QStringLiteral("none"); }},
    {"color", "color", "#3366CC", "#FF0000",
     [](const BoxModel& b) { return HeardChanges::printed(b.color()); }},
    {"border", "border", "all", "none", [](const BoxModel& b) { return b.border(); }},
    {"bordercolor", "bordercolor", "#000000", "#00FF00",
     [](const BoxModel& b) { return HeardChanges::printed(b.bordercolor()); }},
    {"radius", "radius", "2", "4", [](const BoxModel& b) { return printed(b.radius()); }},
    {"halign", "halign", "between", "center", [](const BoxModel& b) { return printed(b.halign()); }},
    {"valign", "valign", "top", "bottom", [](const BoxModel& b) { return printed(b.valign()); }},
    {"padding", "paddingleft", "1", "3", [](const BoxModel& b) { return printed(b.paddingLeft()); }},
    {"visible", "visible", "true", "false",
     [](const BoxModel& b) { return b.visible() ? QStringLiteral("shown") : QStringLiteral("hidden"); }},
    {"enabled", "enabled", "false", "true",
     [](const BoxModel& b) { return b.enabled() ? QStringLiteral("on") : QStringLiteral("off"); }},
    {"layout", "layout", "row", "stack", [](const BoxModel& b) { return printed(b.layout()); }},
    {"expand", "expand", "false", "true",
     [](const BoxModel& b) { return b.expand() ? QStringLiteral("grows") : QStringLiteral("fits"); }},
};

/// How a user reaches the value after the page is shown.
enum class Path { boundByAnotherElement, boundTwoWayByAnInput, writtenByAnEvent, listenedToByKey };

const Path kPaths[] = {Path::boundByAnotherElement, Path::boundTwoWayByAnInput, Path::writtenByAnEvent,
                       Path::listenedToByKey};

const char* nameOf(Path path) {
    switch (path) {
    case Path::boundByAnotherElement:
        return "bound by another element";
    case Path::boundTwoWayByAnInput:
        return "bound two-way by an input";
    case Path::writtenByAnEvent:
        return "written by an event";
    case Path::listenedToByKey:
        return "listened to by its key";
    }
    return "";
}

class LiteralAttributeTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        registerFormElements();
    }

    /// Shows a page holding an element with `attribute` given as a literal, with the id `id` (generated
    /// when empty), takes `path` to it and gives what was seen on the way, with the element's id
    /// written as ID.
    QStringList walk(const LiteralCase& c, Path path, const QString& id) {
        // Every walk has a page of its own ids: the pages shown before stay alive beside it.
        const QString round = QString::number(++m_round);
        const QString named = id.isEmpty() ? QString() : QStringLiteral(R"(id="%1" )").arg(id + round);
        WidgetView* shown =
            show(QStringLiteral(R"(<BOX id="root%1"><BOX %2%3="%4"/></BOX>)")
                     .arg(round, named, QString::fromLatin1(c.attribute), QString::fromLatin1(c.literal)),
                 QSize(300, 200));
        auto* root = shown ? dynamic_cast<BoxModel*>(shown->model()) : nullptr;
        EXPECT_TRUE(root && root->children().size() == 1);
        if (!root || root->children().size() != 1)
            return {};
        auto* box = dynamic_cast<BoxModel*>(root->children()[0].get());
        const QString key = box->attributeKey(QString::fromLatin1(c.property));
        const auto scope = page->scope();
        if (id.isEmpty())
            EXPECT_FALSE(scope->observables().contains(key)) << "no observable while nothing needs one";

        QStringList seen;
        HeardChanges view;
        box->registerListener(&view);
        const auto note = [&](const char* step) {
            seen.append(QString::fromLatin1(step) + QStringLiteral(": ") + c.read(*box));
        };
        const QString written = QString::fromLatin1(c.written);
        const auto add = [&](const QString& markup) {
            result(root->execute(QStringLiteral("root.onclick"), QStringLiteral("addchild"),
                                 Value::list({Value(markup)})));
        };
        const auto setByEvent = [&] {
            result(root->execute(QStringLiteral("root.onclick"), QStringLiteral("set"),
                                 Value::list({Value(written), Value(key)})));
        };
        note("shown");
        switch (path) {
        case Path::boundByAnotherElement: {
            add(QStringLiteral(R"(<BOX id="reader%1" state="{%2}"/>)").arg(round, key));
            const auto state = [&] {
                const auto o = scope->observable(QStringLiteral("reader%1.state").arg(round));
                return o ? HeardChanges::printed(o->get()) : QStringLiteral("missing");
            };
            seen.append(QStringLiteral("bound: ") + state());
            setByEvent();
            note("written");
            seen.append(QStringLiteral("bound: ") + state());
            break;
        }
        case Path::boundTwoWayByAnInput: {
            add(QStringLiteral(R"(<INPUT id="in%1" value="@{%2}"/>)").arg(round, key));
            auto* input = dynamic_cast<InputModel*>(root->children().back().get());
            EXPECT_TRUE(input);
            if (!input)
                break;
            seen.append(QStringLiteral("input: ") + HeardChanges::printed(input->value()));
            input->setValue(Value(written));
            note("typed");
            seen.append(QStringLiteral("input: ") + HeardChanges::printed(input->value()));
            break;
        }
        case Path::writtenByAnEvent:
            setByEvent();
            note("written");
            setByEvent();
            note("written again");
            break;
        case Path::listenedToByKey: {
            const auto found = scope->observable(key);
            EXPECT_TRUE(found);
            if (!found)
                break;
            QStringList direct;
            found->registerListener(Listener(
                &direct, [&direct](Observable& o) { direct.append(HeardChanges::printed(o.get())); }));
            seen.append(QStringLiteral("looked up: ") + HeardChanges::printed(found->get()));
            found->set(Value(written));
            note("set");
            seen.append(QStringLiteral("listener heard: ") + direct.join(QLatin1Char(',')));
            found->removeListener(Listener(&direct, {}));
            break;
        }
        }
        seen.append(QStringLiteral("views heard: ") + view.heard.join(QLatin1Char(',')));
        box->removeListener(&view);
        return seen.replaceInStrings(box->id().toLower(), QStringLiteral("ID"));
    }

private:
    int m_round = 0;
};

TEST_F(LiteralAttributeTest, EveryPathAnswersAsTheObservableOfANamedElement) {
    for (const LiteralCase& c : kCases) {
        for (const Path path : kPaths) {
            SCOPED_TRACE(std::string(c.attribute) + ", " + nameOf(path));
            const QStringList named = walk(c, path, QStringLiteral("named"));
            const QStringList generated = walk(c, path, QString());
            EXPECT_EQ(generated, named);
            // The walk saw the value change, so a value made late that answered differently or told
            // nobody would show it.
            EXPECT_FALSE(named.isEmpty() || named.last().endsWith(QStringLiteral("views heard: ")))
                << named.join(QLatin1Char('|')).toStdString();
        }
    }
}

} // namespace
} // namespace vyn::test
