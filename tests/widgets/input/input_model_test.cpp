// The text input model: its attributes, the XML value, its value rules and the code-built input.

#include "widgets/box/box_fixture.h"

#include "widgets/form/form_elements.h"
#include "widgets/input/input_model.h"

#include "support/text_printer.h"

namespace vyn::test {
namespace {

class InputModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Registered before a test builds its first INPUT from markup.
        registerFormElements();
    }
    std::shared_ptr<InputModel> input(const QString& xml) {
        auto model = std::dynamic_pointer_cast<InputModel>(build(xml));
        // A model that was not built, or is of another class, is reported here with its markup,
        // because the tests use the returned pointer without looking at it.
        EXPECT_TRUE(model) << xml.toStdString();
        return model;
    }
};

TEST_F(InputModelTest, ReadsItsAttributes) {
    auto model = input(R"X(<INPUT id="i" type="Numeric, extra" mask="00-00" allow="0-9" deny="x" case="upper"
        keyboardtype="text" keyboardinput="done" obscure="true" clear="true" length="5" lines="2" maxlines="4"
        touched="true" hint="Name"/>)X");
    // format() gives the attribute as written, while formatType() gives the part before the comma
    // in lower case: "Numeric, extra" becomes "numeric".
    EXPECT_EQ(model->format(), QStringLiteral("Numeric, extra"));
    EXPECT_EQ(model->formatType(), QStringLiteral("numeric"));
    EXPECT_EQ(model->mask(), QStringLiteral("00-00"));
    EXPECT_EQ(model->allow(), QStringLiteral("0-9"));
    EXPECT_EQ(model->deny(), QStringLiteral("x"));
    EXPECT_EQ(model->capitalization(), CapitalizationTypes::upper);
    EXPECT_EQ(model->keyboardtype(), QStringLiteral("text"));
    EXPECT_EQ(model->keyboardinput(), QStringLiteral("done"));
    EXPECT_EQ(model->obscure(), true);
    EXPECT_TRUE(model->clear());
    EXPECT_EQ(model->length(), 5);
    EXPECT_EQ(model->lines(), 2);
    EXPECT_EQ(model->maxlines(), 4);
    EXPECT_TRUE(model->touched());
    EXPECT_EQ(model->hint(), QStringLiteral("Name"));
    // Secret because of obscure="true", although the type is numeric; the last check of this test
    // reaches the same answer through type="password" alone.
    EXPECT_TRUE(model->secret());

    // Values that cannot be read count as absent: "five" is no integer, so length() is empty
    // instead of 0.
    auto plain = input(R"X(<INPUT id="p" case="UPPER" length="five"/>)X");
    EXPECT_EQ(plain->capitalization(), std::nullopt) << "case names are exact";
    EXPECT_EQ(plain->length(), std::nullopt);
    EXPECT_EQ(plain->hint(), QString()) << "an input always has a hint";
    EXPECT_FALSE(plain->touched());
    EXPECT_FALSE(plain->clear());
    EXPECT_FALSE(plain->secret());
    EXPECT_TRUE(input(R"X(<INPUT id="pw" type="password"/>)X")->secret());
}

TEST_F(InputModelTest, AnXmlValueIsTakenAsMarkupAndNeverBound) {
    // Gives `b` a value, so that a binding resolved by mistake would show as "resolved" in the
    // markup compared below.
    value(QStringLiteral("b"), QStringLiteral("resolved"));
    auto model =
        input(R"X(<INPUT id="x" type="xml" value="ignored"><VALUE><ROW a="{b}">t</ROW></VALUE></INPUT>)X");
    // The content of the VALUE element wins over the value attribute, and its braces stay as they
    // are.
    EXPECT_EQ(model->value(), Value(QStringLiteral(R"X(<ROW a="{b}">t</ROW>)X")));
    EXPECT_TRUE(model->postsXml());
    // Without a VALUE element the attribute is still not used: the value stays empty.
    EXPECT_EQ(input(R"X(<INPUT id="y" type="xml" value="ignored"/>)X")->value(), Value());
    EXPECT_FALSE(input(R"X(<INPUT id="z" type="XML"/>)X")->postsXml()) << "the format is exact";
}

TEST_F(InputModelTest, ValueRules) {
    // Without value or binding there is no observable; the default is read.
    auto plain = input(R"X(<INPUT id="a" default="d"/>)X");
    EXPECT_FALSE(page->scope()->observable(QStringLiteral("a.value")));
    EXPECT_EQ(plain->value(), Value(QStringLiteral("d")));

    // A clean empty field takes its default and tells its listeners.
    auto defaulted = input(R"X(<INPUT id="b" default="abc" value=""/>)X");
    ModelRecorder recorder;
    // Has to come before the first read, since it is the call of value() below that puts the
    // default in place and reports the change.
    defaulted->registerListener(&recorder);
    EXPECT_EQ(defaulted->value(), Value(QStringLiteral("abc")));
    EXPECT_EQ(recorder.changes, QStringList{QStringLiteral("b.value=abc")});
    // The recorder is destroyed before the model, being declared after it, so it must be taken off
    // the listeners first.
    defaulted->removeListener(&recorder);

    // A value set on the model replaces the text as it is.
    defaulted->setValue(Value(QStringLiteral("={b}")));
    // A text that looks like a binding is kept letter for letter when it comes through setValue.
    EXPECT_EQ(defaulted->value(), Value(QStringLiteral("={b}")));
}

TEST_F(InputModelTest, BuiltInCodeWithAnEmptyValue) {
    InputModel::Options options;
    // An empty string is a value, unlike an option left unset: it is enough to create the
    // observable checked below, which the input without a value in ValueRules does not have.
    options.value = QString();
    options.hint = QStringLiteral("Address");
    options.keyboardtype = QStringLiteral("url");
    auto model = std::make_shared<InputModel>(page.get(), QStringLiteral("address"), options);
    EXPECT_TRUE(page->scope()->observable(QStringLiteral("address.value")));
    EXPECT_EQ(model->value(), Value(QString()));
    EXPECT_EQ(model->hint(), QStringLiteral("Address"));
    EXPECT_EQ(model->keyboardtype(), QStringLiteral("url"));
    // This model was not made by build(), so the test disposes of it itself while its page still
    // exists.
    model->dispose();
}

} // namespace
} // namespace vyn::test
