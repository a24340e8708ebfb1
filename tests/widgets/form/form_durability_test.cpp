// A saved form survives the process being killed right after its save answered.

#include "widgets/form/form_fixture.h"

#include "support/killed_child.h"

namespace vyn::test {
namespace {

using FormDurabilityTest = FormTest;

TEST_F(FormDurabilityTest, AnAcknowledgedSaveIsFoundWholeAfterAKill) {
    TempRoot other;
    const QString hive = other.filePath(QStringLiteral("hive"));
    const QString note = QStringLiteral("  line one\nline two <b> & more  ");
    ASSERT_TRUE(runInKilledChild([&] {
        // The child opens its own store (a connection is never carried across a fork) and is killed with
        // it still open.
        auto* store = new Database;
        if (!store->initialize(hive))
            return false;
        Database::setInstance(store);
        const auto page = framePage(QStringLiteral(R"X(<VYN key="durable"><FORM id="form">
            <INPUT id="name"/><INPUT id="note"/></FORM></VYN>)X"));
        answer(fieldOf(page, QStringLiteral("name")), QStringLiteral("Ada"));
        answer(fieldOf(page, QStringLiteral("note")), note);
        return run(formOf(page)->save()).has_value();
    }));

    Database reopened;
    ASSERT_TRUE(reopened.initialize(hive));
    Database& previous = Database::instance();
    Database::setInstance(&reopened);
    const std::optional<Form> record = Form::find(QStringLiteral("durable"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->data().asMap().value(QStringLiteral("name")), Value(QStringLiteral("Ada")));
    EXPECT_EQ(record->data().asMap().value(QStringLiteral("note")), Value(note));
    // The stored template reopens the form with every answer.
    const auto page = framePage(record->templateText().value_or(QString()));
    EXPECT_EQ(fieldOf(page, QStringLiteral("name"))->value(), Value(QStringLiteral("Ada")));
    EXPECT_EQ(fieldOf(page, QStringLiteral("note"))->value(), Value(note));
    Database::setInstance(&previous);
}

} // namespace
} // namespace vyn::test
