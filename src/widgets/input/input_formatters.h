#pragma once

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// The text of a field and its selection (base and extent offsets; equal for a caret).
struct EditingValue {
    QString text;
    int base = 0;
    int extent = 0;

    /// `text` with the caret at `caret` (kept within the text).
    static EditingValue caretAt(const QString& text, int caret);
    bool operator==(const EditingValue&) const = default;
};

/// Turns the proposed new editing value of a field into the one the field takes; the formatters of a
/// field run in order, each on the result of the one before.
class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual EditingValue formatEditUpdate(const EditingValue& oldValue,
                                          const EditingValue& newValue) const = 0;
};

using FormatterList = std::vector<std::shared_ptr<TextInputFormatter>>;

/// Runs `formatters` in order over the change from `oldValue` to `newValue`.
EditingValue applyFormatters(const FormatterList& formatters, const EditingValue& oldValue,
                             const EditingValue& newValue);

/// The new text in upper case, with the new selection.
class UpperCaseTextFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// The new text in lower case, with the new selection.
class LowerCaseTextFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// Accepts an empty text, a lone sign or a number; refuses anything else.
class TextToNumericFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// Accepts an empty text or a lone sign; a number becomes the nearest integer (halves away from zero);
/// refuses anything else.
class TextToIntegerFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// Accepts an empty text; a boolean text becomes "1" or "0"; refuses anything else.
class TextToBooleanFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// Cuts the text to at most `length` characters.
class LengthLimitingTextInputFormatter final : public TextInputFormatter {
public:
    explicit LengthLimitingTextInputFormatter(int length)
        : m_length(length) {}
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    int m_length;
};

/// Keeps only the characters that match a one-character pattern (`allow`), or removes them.
class FilteringTextInputFormatter final : public TextInputFormatter {
public:
    FilteringTextInputFormatter(QRegularExpression pattern, bool allow);
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    QRegularExpression m_pattern;
    bool m_allow;
};

/// Fills a mask: "0" takes one digit, "#" one character (matching the slot pattern when one is given),
/// any other character of the mask is a separator, written in its place before the next filled slot.
/// Separators the user typed are dropped first; filling stops at the first character that does not
/// fit its slot.
class MaskTextInputFormatter : public TextInputFormatter {
public:
    explicit MaskTextInputFormatter(QString mask,
                                    std::optional<QRegularExpression> slotPattern = std::nullopt);
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
    /// The mask filled with `text` (separators in it are not dropped first).
    QString fill(const QString& text) const;

protected:
    const QString& mask() const { return m_mask; }

private:
    bool isSeparator(QChar c) const;
    bool fits(QChar slot, const QString& character) const;

    QString m_mask;
    std::optional<QRegularExpression> m_slotPattern;
};

/// A card's security code: three digits.
class CreditCardCvcInputFormatter final : public MaskTextInputFormatter {
public:
    CreditCardCvcInputFormatter()
        : MaskTextInputFormatter(QStringLiteral("000")) {}
};

/// A card's expiry "MM/YY"; a first digit above 1 becomes a month with a leading 0, and a month above
/// 12 becomes 12.
class CreditCardExpirationDateFormatter final : public MaskTextInputFormatter {
public:
    CreditCardExpirationDateFormatter()
        : MaskTextInputFormatter(QStringLiteral("00/00")) {}
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// A card number: digits only, in groups of four (American Express: four, six and five), at most 19
/// digits (15 for American Express).
class CreditCardNumberInputFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
    /// The digits grouped.
    static QString format(const QString& digits);
};

/// An amount: digits with a comma between thousands and at most two decimal places after a point, no
/// leading zeros and no currency symbol.
class CurrencyInputFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

/// A phone number: a leading "+" and digits. Ten digits without "+" read "(NNN) NNN-NNNN" as they are
/// typed; a number with "+" has its digits in groups of three after the first one to three; at most 15
/// digits.
class PhoneInputFormatter final : public TextInputFormatter {
public:
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
    static QString format(const QString& plusAndDigits);
};

/// The checks of committed text.
class TextInputValidators final {
public:
    /// An e-mail address, the whole text, letters in any case.
    static bool isEmailValid(const QString& text);
    /// At least 8 characters with a digit, a lower-case and an upper-case letter.
    static bool isPasswordValid(const QString& text);
    /// A month 01 to 12, an optional "/", and a two- or four-digit year.
    static bool isExpiryValid(const QString& text);
    /// 12 to 19 digits (blanks and hyphens ignored) that pass the Luhn check.
    static bool isCardNumberValid(const QString& text);
    /// 7 to 15 digits, with an optional leading "+" and blanks, hyphens, points and brackets between.
    static bool isPhoneValid(const QString& text);
};

} // namespace vyn
