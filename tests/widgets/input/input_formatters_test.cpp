/*
 * Checks the text formatters and the input validators as plain objects and functions, without a
 * window. Keys or a pasted text are turned into a proposed EditingValue, which applyFormatters
 * reshapes against the value before it; the text that comes out is compared with a table, and a
 * separate test follows the caret. Typing and pasting are different routes: typing runs the
 * formatters after each key on the result of the key before, pasting runs them once on the whole
 * text, so the same characters can end differently. The validators take a string and answer yes or
 * no, and share no state with the formatters.
 */
#include "widgets/input/input_formatters.h"

#include <gtest/gtest.h>

#include "support/text_printer.h"

namespace vyn {
namespace {

/// Types `keys` one at a time at the end of the text, each change through the formatters.
QString type(const FormatterList& formatters, const QString& keys, const QString& start = {}) {
    EditingValue value = EditingValue::caretAt(start, int(start.size()));
    for (const QChar key : keys) {
        // The key goes in where the last round left the caret, so a formatter that returns a wrong
        // caret shows up as letters in the wrong order. With "AB" and the caret at 2, the key "c"
        // proposes "ABc" with the caret at 3.
        const QString proposed = value.text.left(value.extent) + key + value.text.mid(value.extent);
        // The formatted value, not the proposal, is the old value of the next key, so a refused
        // key leaves no trace: "12a" falls back to "12", and "3" then gives "123".
        value = applyFormatters(formatters, value, EditingValue::caretAt(proposed, value.extent + 1));
    }
    return value.text;
}

/// Pastes `text` into an empty field.
QString paste(const FormatterList& formatters, const QString& text) {
    // The formatters see the complete text in one change. That is why the numeric formatter keeps
    // a pasted "1e5", while the same keys typed stop at the unfinished "1e" and end as "15".
    return applyFormatters(formatters, EditingValue{}, EditingValue::caretAt(text, int(text.size()))).text;
}

// Makes a list holding one formatter F built from `args`, so that a table row can name the
// formatter and its settings in place.
template <class F, class... Args> FormatterList one(Args&&... args) {
    return {std::make_shared<F>(std::forward<Args>(args)...)};
}

// A row sets either `typed` or `pasted` and leaves the other null; `typed` is looked at first, so
// a row with both would never be pasted.
struct FormatCase {
    const char* name;
    FormatterList formatters;
    const char* typed;
    const char* pasted;
    const char* expected;
};

// Typed, "1.5" loses its point before the 5 arrives and becomes "15"; pasted, "2.5" and "-2.5"
// round away from zero to "3" and "-3". "1e400" is beyond the range of a double and leaves
// nothing.
TEST(InputFormattersTest, TypingAndPastingGiveTheFormattedText) {
    // Shared by the two filtering rows: with true the matches are kept and "a1b2" gives "12", with
    // false they are dropped and it gives "ab".
    const auto digits = QRegularExpression(QStringLiteral("[0-9]"));
    // A mask adds its fixed characters when a further character needs them, so "55" gives "(55"
    // without the closing bracket, and "12x34" under "00-00" ends as "12" without a dash. In an
    // expiry date a first digit 4 cannot begin a month and becomes "04", while month 19 is brought
    // down to 12.
    const FormatCase cases[] = {
        {"upper", one<UpperCaseTextFormatter>(), "abC1", nullptr, "ABC1"},
        {"lower", one<LowerCaseTextFormatter>(), "AbC1", nullptr, "abc1"},
        {"numeric sign alone", one<TextToNumericFormatter>(), "-", nullptr, "-"},
        {"numeric plus alone", one<TextToNumericFormatter>(), "+", nullptr, "+"},
        {"numeric minus point", one<TextToNumericFormatter>(), "-.", nullptr, "-"},
        {"numeric exponent typed", one<TextToNumericFormatter>(), "1e5", nullptr, "15"},
        {"numeric exponent pasted", one<TextToNumericFormatter>(), nullptr, "1e5", "1e5"},
        {"numeric letters", one<TextToNumericFormatter>(), "12a3", nullptr, "123"},
        {"integer typed", one<TextToIntegerFormatter>(), "1.5", nullptr, "15"},
        {"integer half up", one<TextToIntegerFormatter>(), nullptr, "2.5", "3"},
        {"integer half down", one<TextToIntegerFormatter>(), nullptr, "-2.5", "-3"},
        {"integer rounds", one<TextToIntegerFormatter>(), nullptr, "12.6", "13"},
        {"integer infinite", one<TextToIntegerFormatter>(), nullptr, "1e400", ""},
        {"boolean letters", one<TextToBooleanFormatter>(), "t", nullptr, ""},
        {"boolean one", one<TextToBooleanFormatter>(), "1", nullptr, "1"},
        {"boolean zero", one<TextToBooleanFormatter>(), "0", nullptr, "0"},
        {"boolean two", one<TextToBooleanFormatter>(), "2", nullptr, ""},
        {"boolean word pasted", one<TextToBooleanFormatter>(), nullptr, "Yes", "1"},
        {"length", one<LengthLimitingTextInputFormatter>(5), "abcdefg", nullptr, "abcde"},
        {"length pasted", one<LengthLimitingTextInputFormatter>(3), nullptr, "abcdef", "abc"},
        {"allow", one<FilteringTextInputFormatter>(digits, true), "a1b2", nullptr, "12"},
        {"deny", one<FilteringTextInputFormatter>(digits, false), "a1b2", nullptr, "ab"},
        {"phone mask full", one<MaskTextInputFormatter>(QStringLiteral("(000) 000-0000")), "5551234567",
         nullptr, "(555) 123-4567"},
        {"phone mask two digits", one<MaskTextInputFormatter>(QStringLiteral("(000) 000-0000")), "55",
         nullptr, "(55"},
        {"mask pasted with separators", one<MaskTextInputFormatter>(QStringLiteral("(000) 000-0000")),
         nullptr, "(555) 123-4567", "(555) 123-4567"},
        {"mask stops at a misfit", one<MaskTextInputFormatter>(QStringLiteral("00-00")), nullptr, "12x34",
         "12"},
        {"mask slots with allow",
         one<MaskTextInputFormatter>(QStringLiteral("##-##"), QRegularExpression(QStringLiteral("[a-z]+"))),
         "abcd", nullptr, "ab-cd"},
        {"mask slots refuse",
         one<MaskTextInputFormatter>(QStringLiteral("##-##"), QRegularExpression(QStringLiteral("[a-z]+"))),
         "aB", nullptr, "a"},
        {"cvc", one<CreditCardCvcInputFormatter>(), "12345", nullptr, "123"},
        {"expiry", one<CreditCardExpirationDateFormatter>(), "1225", nullptr, "12/25"},
        {"expiry corrects a leading digit", one<CreditCardExpirationDateFormatter>(), "425", nullptr,
         "04/25"},
        {"expiry corrects a month past 12", one<CreditCardExpirationDateFormatter>(), "1925", nullptr,
         "12/25"},
        {"card", one<CreditCardNumberInputFormatter>(), "4111111111111111", nullptr, "4111 1111 1111 1111"},
        {"card letters", one<CreditCardNumberInputFormatter>(), "41a11", nullptr, "4111"},
        {"card amex", one<CreditCardNumberInputFormatter>(), nullptr, "378282246310005", "3782 822463 10005"},
        {"currency", one<CurrencyInputFormatter>(), "1234567.891", nullptr, "1,234,567.89"},
        {"currency leading zeros", one<CurrencyInputFormatter>(), "007.5", nullptr, "7.5"},
        {"currency point first", one<CurrencyInputFormatter>(), ".5", nullptr, "0.5"},
        {"phone national", one<PhoneInputFormatter>(), "5551234567", nullptr, "(555) 123-4567"},
        {"phone national part", one<PhoneInputFormatter>(), "5551", nullptr, "(555) 1"},
        {"phone international", one<PhoneInputFormatter>(), "+447911123456", nullptr, "+44 791 112 345 6"},
        {"phone north america", one<PhoneInputFormatter>(), nullptr, "+1 (555) 123-4567", "+1 555 123 456 7"},
    };
    for (const FormatCase& c : cases) {
        const QString got = c.typed ? type(c.formatters, QString::fromUtf8(c.typed))
                                    : paste(c.formatters, QString::fromUtf8(c.pasted));
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(InputFormattersTest, FormattersRunInOrderAndKeepTheCaretInTheText) {
    // Case first, then the length: "abcdef" typed is cut to five upper-case letters.
    const FormatterList chain{std::make_shared<UpperCaseTextFormatter>(),
                              std::make_shared<LengthLimitingTextInputFormatter>(5)};
    // The sixth key proposes "ABCDEf"; the first formatter makes it "ABCDEF" and the second cuts
    // the last letter.
    EXPECT_EQ(type(chain, QStringLiteral("abcdef")), QStringLiteral("ABCDE"));

    // Shortened texts keep their caret inside.
    const EditingValue shortened =
        TextToIntegerFormatter().formatEditUpdate({}, EditingValue::caretAt(QStringLiteral("12.75"), 5));
    EXPECT_EQ(shortened.text, QStringLiteral("13"));
    // The caret came in at 5, behind "12.75", and has to be pulled back to the end of the two
    // digits left.
    EXPECT_EQ(shortened.extent, 2);

    // Typing in the middle of a masked text puts the caret after the digit typed.
    const MaskTextInputFormatter mask(QStringLiteral("(000) 000-0000"));
    // The caret stands behind "(5", and the 9 typed there makes eleven digits for ten slots. All
    // of them are laid into the mask again, so the later digits move one slot on and the final 7
    // falls off.
    const EditingValue before = EditingValue::caretAt(QStringLiteral("(555) 123-4567"), 2);
    const EditingValue after =
        mask.formatEditUpdate(before, EditingValue::caretAt(QStringLiteral("(5955) 123-4567"), 3));
    EXPECT_EQ(after.text, QStringLiteral("(595) 512-3456"));
    EXPECT_EQ(after.extent, 3);
}

// The address must be the whole text, so one inside a sentence is refused. The two long card
// numbers differ in their last digit alone, which shows that more than the length is checked.
// "12/25" has to stay valid on whatever day the test runs.
TEST(InputFormattersTest, ValidatorsAcceptAndRefuse) {
    struct Case {
        // The validators can be held as plain function pointers, which lets one table serve them
        // all.
        bool (*check)(const QString&);
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {TextInputValidators::isEmailValid, "jane.doe@example.com", true},
        {TextInputValidators::isEmailValid, "Jane.Doe@Example.COM", true},
        {TextInputValidators::isEmailValid, "write to jane@example.com today", false},
        {TextInputValidators::isEmailValid, "jane@localhost", false},
        {TextInputValidators::isEmailValid, "abc", false},
        {TextInputValidators::isPasswordValid, "Abcdefg1", true},
        {TextInputValidators::isPasswordValid, "abcdefg1", false},
        {TextInputValidators::isPasswordValid, "Abcde1", false},
        {TextInputValidators::isExpiryValid, "12/25", true},
        {TextInputValidators::isExpiryValid, "1225", true},
        {TextInputValidators::isExpiryValid, "01/2030", true},
        {TextInputValidators::isExpiryValid, "13/25", false},
        {TextInputValidators::isExpiryValid, "1/25", false},
        {TextInputValidators::isCardNumberValid, "4111 1111 1111 1111", true},
        {TextInputValidators::isCardNumberValid, "4111 1111 1111 1112", false},
        {TextInputValidators::isCardNumberValid, "4111", false},
        {TextInputValidators::isPhoneValid, "(555) 123-4567", true},
        {TextInputValidators::isPhoneValid, "+44 791 112 345 6", true},
        {TextInputValidators::isPhoneValid, "12345", false},
        {TextInputValidators::isPhoneValid, "555-CALL-NOW", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), c.valid) << c.text;
}

} // namespace
} // namespace vyn
