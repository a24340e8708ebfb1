/*
 * Checks how variables and constants on a page hold, change and publish their value. Pages come
 * from markup, variable() picks a child by position, and set() writes through the same execute()
 * method a call would use. What follows is read from three places: the model's value, the
 * observables in the page's scope, and the onchange calls the runtime recorded.
 */
#include "widgets/widget/widget_fixture.h"

#include "observable/observables/string_observable.h"
#include "widgets/variable/variable_model.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

class VariableModelTest : public FactoryTest {
protected:
    // Gives null when the child at that position is another kind of widget. The index itself is
    // not checked, so it must be within the page's children.
    VariableModel* variable(const std::shared_ptr<FakePageModel>& model, qsizetype index = 0) {
        return dynamic_cast<VariableModel*>(model->children()[size_t(index)].get());
    }
    // Finds the target by id in the scope and expects "set" to answer true, which holds for a
    // constant as well. A failed assertion ends this helper but not the calling test.
    void set(const std::shared_ptr<FakePageModel>& model, const QString& id, const Value& value) {
        auto* target = dynamic_cast<WidgetModel*>(model->scope()->model(id));
        ASSERT_TRUE(target);
        EXPECT_EQ(result(target->execute(id, QStringLiteral("set"), Value::list({value}))), Value(true));
    }
};

struct NameCase {
    const char* element;
    bool constant;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.element;
}

class VariableNameTest : public VariableModelTest, public ::testing::WithParamInterface<NameCase> {};

// VARIABLE, VAR, CONST and CONSTANT are accepted in differing case, and the name alone decides
// whether the result is constant.
TEST_P(VariableNameTest, EveryNameBuildsAVariable) {
    auto model = page(
        QStringLiteral("<VYN><%1 id='v' value='abc'/></VYN>").arg(QString::fromLatin1(GetParam().element)));
    auto* v = variable(model);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->constant(), GetParam().constant);
    EXPECT_EQ(v->value(), QStringLiteral("abc"));
}

INSTANTIATE_TEST_SUITE_P(Names, VariableNameTest,
                         ::testing::Values(NameCase{"VARIABLE", false}, NameCase{"var", false},
                                           NameCase{"Var", false}, NameCase{"CONST", true},
                                           NameCase{"constant", true}, NameCase{"Constant", true}),
                         ::vyn::test::CaseNames());

TEST_F(VariableModelTest, AWriteChangesTheValueAndRunsOnchangeOncePerChange) {
    auto model = page(QStringLiteral("<VYN><VAR id='v' value='abc' onchange='toast(changed)'/></VYN>"));
    EXPECT_TRUE(runtime.runs.isEmpty()) << "nothing runs while the page is built";
    set(model, QStringLiteral("v"), Value("xyz"));
    EXPECT_EQ(variable(model)->value(), QStringLiteral("xyz"));
    EXPECT_EQ(runtime.runs, QStringList{"v: toast(changed)"});
    set(model, QStringLiteral("v"), Value("xyz"));
    // Writing the value it already has is no change, so the count stays at one.
    EXPECT_EQ(runtime.runs.size(), 1);
}

// A write to a constant is answered with true but has no effect and runs no onchange. Braces are
// not resolved either: the second constant keeps the literal "{c.value}" instead of becoming
// "abc".
TEST_F(VariableModelTest, AConstantKeepsItsTextAsWritten) {
    auto model = page(QStringLiteral("<VYN><CONST id='c' value='abc' onchange='toast(x)'/>"
                                     "<CONST id='b' value='{c.value}'/></VYN>"));
    set(model, QStringLiteral("c"), Value("xyz"));
    EXPECT_EQ(variable(model, 0)->value(), QStringLiteral("abc"));
    EXPECT_EQ(variable(model, 1)->value(), QStringLiteral("{c.value}"));
    EXPECT_TRUE(runtime.runs.isEmpty());
}

TEST_F(VariableModelTest, AVariableWithoutValueExistsOnlyWhenTheTemplateBindsIt) {
    // The second argument lists the keys that the template binds. "bound.value" therefore exists
    // from the start, holding none, while "free.value" appears only with the first write.
    auto model =
        page(QStringLiteral("<VYN><VAR id='bound'/><VAR id='free'/></VYN>"), {QStringLiteral("bound.value")});
    auto scope = model->scope();
    ASSERT_TRUE(scope->observable(QStringLiteral("bound.value")));
    EXPECT_TRUE(scope->observable(QStringLiteral("bound.value"))->get().isNone());
    EXPECT_FALSE(scope->observable(QStringLiteral("free.value")));
    EXPECT_FALSE(variable(model, 1)->value().has_value());
    set(model, QStringLiteral("free"), Value("now"));
    EXPECT_EQ(scope->observable(QStringLiteral("free.value"))->get(), Value("now"));
}

TEST_F(VariableModelTest, ABoundVariableFollowsItsSourceAndRunsOnchangeEachTime) {
    // The source must be in the scope before the markup is read, because the binding to src.value
    // is made at that point.
    auto scope = Scope::create(QStringLiteral("page"));
    auto source = StringObservable::create(QStringLiteral("src.value"), Value("1"), {scope});
    auto model = std::make_shared<FakePageModel>(nullptr, QStringLiteral("page"), scope);
    model->deserialize(parse(QStringLiteral("<VYN><VAR id='v' value='n={src.value}' onchange='go'/></VYN>")));
    EXPECT_EQ(variable(model)->value(), QStringLiteral("n=1"));
    // Each change of the source is passed on at once: "n=1" becomes "n=2" and then "n=3", with one
    // onchange for each step and none for the initial value.
    source->set(Value("2"));
    source->set(Value("3"));
    EXPECT_EQ(variable(model)->value(), QStringLiteral("n=3"));
    EXPECT_EQ(runtime.runs, (QStringList{"v: go", "v: go"}));
}

TEST_F(VariableModelTest, TheReturnNameIsTrimmedAndLowerCased) {
    auto model = page(QStringLiteral("<VYN><VAR id='v' value='1' return='  Result '/><VAR id='w'/></VYN>"));
    EXPECT_EQ(variable(model, 0)->returnas(), QStringLiteral("result"));
    EXPECT_FALSE(variable(model, 1)->returnas().has_value());
    // Setting nothing does not erase the name; the earlier "result" stays.
    variable(model, 0)->setReturnas(std::nullopt);
    EXPECT_EQ(variable(model, 0)->returnas(), QStringLiteral("result"));
}

TEST_F(VariableModelTest, DisposeRemovesTheValueFromTheScope) {
    auto model = page(QStringLiteral("<VYN><VAR id='v' value='1'/></VYN>"));
    // The scope is held separately so that it can still be asked after the variable is disposed.
    auto scope = model->scope();
    ASSERT_TRUE(scope->observable(QStringLiteral("v.value")));
    model->children()[0]->dispose();
    EXPECT_FALSE(scope->observable(QStringLiteral("v.value")));
}

} // namespace
} // namespace vyn::test
