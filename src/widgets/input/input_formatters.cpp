/*
 * Corrects text while it is being edited and checks whether entered values are well formed. An
 * edit runs through a list of formatters, each of which accepts it, rewrites it or answers with
 * the value from before the edit. Formatters that add or drop characters place the caret by
 * counting the characters that matter before it, so it stays beside the same digit or letter. The
 * masks and the card, amount and phone formats rebuild their punctuation from the bare characters
 * on every edit. The validators keep no state between calls and just answer yes or no.
 */
#include "widgets/input/input_formatters.h"

#include "helper/s.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// A negative offset becomes 0, and one past the text becomes its end.
int clampCaret(int caret, const QString& text) {
    return std::clamp(caret, 0, int(text.size()));
}

/// The value with the text replaced and the selection kept within it.
EditingValue withText(const EditingValue& value, const QString& text) {
    // Keeps the offsets as numbers, not at the same characters: a caret at 3 in "3.7" ends at 1
    // when the text becomes "4".
    return {text, clampCaret(value.base, text), clampCaret(value.extent, text)};
}

/// The value with its text changed by `map`, the selection kept at the same characters although the
/// change may alter the length (the upper case of "ß" is "SS").
template <class Map> EditingValue mapped(const EditingValue& value, Map map) {
    const QString text = map(value.text);
    // Measures where an offset lands by changing just the text before it. In "Straße" the caret
    // after "ß" is at 5; "STRASS" is 6 long, so it moves to 6. The outer clamp covers a part that
    // changes differently on its own than within the whole.
    const auto at = [&](int offset) {
        return clampCaret(int(map(value.text.left(clampCaret(offset, value.text))).size()), text);
    };
    return {text, at(value.base), at(value.extent)};
}

/// The number of characters a user sees in `text`: an emoji or a letter with its accent counts once.
int userCharacters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder answers -1 past the last boundary, which ends the count; empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

/// The first `count` characters a user sees in `text`, never half of one.
QString leftCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer characters than asked for, so `end` stays on its last boundary and
        // the whole text is returned.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

/// How many characters before `caret` `keep` takes.
template <class Keep> int keptBefore(const QString& text, int caret, Keep keep) {
    int kept = 0;
    for (int i = 0; i < clampCaret(caret, text); ++i)
        if (keep(text.at(i)))
            ++kept;
    return kept;
}

/// The offset in `text` just after its `count`-th character that `counts`; the end when there are
/// fewer.
template <class Counts> int offsetAfter(const QString& text, int count, Counts counts) {
    // With nothing counted before it, the caret goes to the very start, ahead of any leading
    // punctuation.
    if (count <= 0)
        return 0;
    int seen = 0;
    // Stops right after the counted character and before the punctuation that follows: the third
    // digit of "(123) 4" gives 4, in front of the bracket.
    for (int i = 0; i < text.size(); ++i)
        if (counts(text.at(i)) && ++seen == count)
            return i + 1;
    return int(text.size());
}

// Takes the ASCII digits alone, whereas `QChar::isDigit` also accepts those of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (isDigit(c))
            out.append(c);
    return out;
}

/// The caret in `text` after as many characters that `counts` as were before it in the new text; a
/// caret at the end of the new text stays at the end.
template <class Counts>
EditingValue caretAfterSame(const EditingValue& newValue, const QString& text, Counts counts) {
    // At the end the caret must follow punctuation that was added, so that typing goes on behind
    // it.
    if (newValue.extent >= newValue.text.size())
        return EditingValue::caretAt(text, int(text.size()));
    // A selection collapses to a caret at its extent. In "12345 678" with the caret at 5, five
    // digits lie before it, so in "1234 5678" it lands at 6, past the space.
    return EditingValue::caretAt(
        text, offsetAfter(text, keptBefore(newValue.text, newValue.extent, counts), counts));
}

/// The reformatted text with the caret after as many digits as were before it in the new text.
EditingValue reformatted(const EditingValue& newValue, const QString& text) {
    return caretAfterSame(newValue, text, isDigit);
}

} // namespace

EditingValue EditingValue::caretAt(const QString& text, int caret) {
    const int at = clampCaret(caret, text);
    return {text, at, at};
}

EditingValue applyFormatters(const FormatterList& formatters, const EditingValue& oldValue,
                             const EditingValue& newValue) {
    EditingValue value = newValue;
    // The order of the list matters, as each formatter sees the previous one's result. The old
    // value stays the same for all, so a refusal undoes the earlier corrections as well, and the
    // next formatter works on the old value.
    for (const auto& formatter : formatters)
        value = formatter->formatEditUpdate(oldValue, value);
    return value;
}

EditingValue UpperCaseTextFormatter::formatEditUpdate(const EditingValue&,
                                                      const EditingValue& newValue) const {
    return mapped(newValue, [](const QString& text) { return text.toUpper(); });
}

EditingValue LowerCaseTextFormatter::formatEditUpdate(const EditingValue&,
                                                      const EditingValue& newValue) const {
    return mapped(newValue, [](const QString& text) { return text.toLower(); });
}

EditingValue TextToNumericFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                      const EditingValue& newValue) const {
    const QString& text = newValue.text;
    // Empty text and a lone sign are no numbers yet, but refusing them would make it impossible to
    // clear the field or to start typing "-5".
    if (S::isNullOrEmpty(Value(text)) || text == QLatin1String("-") || text == QLatin1String("+"))
        return newValue;
    if (S::isNumber(Value(text)))
        return newValue;
    // A refusal brings back the old text together with its selection.
    return oldValue;
}

EditingValue TextToIntegerFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                      const EditingValue& newValue) const {
    const QString& text = newValue.text;
    if (S::isNullOrEmpty(Value(text)) || text == QLatin1String("-") || text == QLatin1String("+"))
        return newValue;
    const std::optional<double> number = S::isNumber(Value(text)) ? S::toDouble(Value(text)) : std::nullopt;
    // A number without an integer form (infinite, or beyond 64 bits) is refused like any other text.
    if (!number || !std::isfinite(*number) || std::abs(*number) > 9.0e18)
        return oldValue;
    // Halves round away from zero, so 2.5 is written as 3 and -2.5 as -3. The limit above lies
    // below the largest 64-bit integer, which keeps the conversion in range.
    return withText(newValue, QString::number(qint64(std::round(*number))));
}

EditingValue TextToBooleanFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                      const EditingValue& newValue) const {
    const QString& text = newValue.text;
    if (S::isNullOrEmpty(Value(text)))
        return newValue;
    if (!S::isBool(Value(text)))
        return oldValue;
    // "yes" and "no" read as booleans too, though S::toBool leaves them out.
    const QString word = text.trimmed().toLower();
    // What `S::isBool` accepted and is not one of these three words counts as false and is written
    // as "0".
    const bool on =
        word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1");
    return withText(newValue, on ? QStringLiteral("1") : QStringLiteral("0"));
}

EditingValue LengthLimitingTextInputFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                                const EditingValue& newValue) const {
    // A negative length means no limit. Lengths are counted in characters a user sees, so an emoji
    // costs one.
    if (m_length < 0 || userCharacters(newValue.text) <= m_length)
        return newValue;
    // When the field was already full, the edit is refused whole; cutting instead would let a
    // letter typed in the middle push out the last one.
    if (userCharacters(oldValue.text) >= m_length)
        return oldValue;
    // Reached when there was still room, as with a long paste: with a limit of 5, "abc" changed to
    // "abcdefg" becomes "abcde".
    return withText(newValue, leftCharacters(newValue.text, m_length));
}

FilteringTextInputFormatter::FilteringTextInputFormatter(QRegularExpression pattern, bool allow)
    : m_pattern(std::move(pattern))
    , m_allow(allow) {}

EditingValue FilteringTextInputFormatter::formatEditUpdate(const EditingValue&,
                                                           const EditingValue& newValue) const {
    // Tests one character at a time, so the pattern has to describe a single character and not the
    // whole text. With `m_allow` unset, the matching characters are the ones dropped.
    const auto keep = [this](QChar c) { return m_pattern.match(QString(c)).hasMatch() == m_allow; };
    QString text;
    for (const QChar c : newValue.text)
        if (keep(c))
            text.append(c);
    if (text.size() == newValue.text.size())
        return newValue;
    // Both ends move back by the number of characters dropped before them: with digits denied,
    // "a1b2" with the caret at 4 becomes "ab" with the caret at 2.
    return {text, keptBefore(newValue.text, newValue.base, keep),
            keptBefore(newValue.text, newValue.extent, keep)};
}

// ---- Masks

MaskTextInputFormatter::MaskTextInputFormatter(QString mask, std::optional<QRegularExpression> slotPattern)
    : m_mask(std::move(mask))
    , m_slotPattern(std::move(slotPattern)) {}

// Separators are the mask's characters other than the slots "0" and "#". They are taken out of the
// typed text wherever they stand, and `fill` puts them back.
bool MaskTextInputFormatter::isSeparator(QChar c) const {
    for (const QChar m : m_mask)
        if (m != QLatin1Char('0') && m != QLatin1Char('#') && m == c)
            return true;
    return false;
}

bool MaskTextInputFormatter::fits(QChar slot, const QString& character) const {
    if (slot == QLatin1Char('0'))
        return character.size() == 1 && isDigit(character.at(0));
    if (!m_slotPattern)
        return true;
    // The match must span the whole character; for one of two code units, matching half of it is
    // not enough.
    const QRegularExpressionMatch match = m_slotPattern->match(character);
    return match.hasMatch() && match.capturedLength() == character.size();
}

// Lays the bare characters into the mask's slots. With the mask "00/00", "12" gives "12" and "123"
// gives "12/3".
QString MaskTextInputFormatter::fill(const QString& text) const {
    QString out;
    QString separators;
    qsizetype next = 0;
    for (const QChar slot : m_mask) {
        if (next >= text.size())
            break;
        if (slot != QLatin1Char('0') && slot != QLatin1Char('#')) {
            // Held back until a later character fits. A separator at the end of the text would be
            // added again after every backspace, and the user could not delete past it.
            separators.append(slot);
            continue;
        }
        // A character beyond the first plane (an emoji) is two code units and takes one slot whole.
        const bool pair =
            text.at(next).isHighSurrogate() && next + 1 < text.size() && text.at(next + 1).isLowSurrogate();
        const QString character = text.mid(next, pair ? 2 : 1);
        // The first character that does not fit ends the filling, and the rest is dropped: "1a2"
        // in "00/00" gives "1".
        if (!fits(slot, character))
            break;
        out.append(separators).append(character);
        next += character.size();
        separators.clear();
    }
    return out;
}

EditingValue MaskTextInputFormatter::formatEditUpdate(const EditingValue&,
                                                      const EditingValue& newValue) const {
    // The caret counts what is not a separator, the same characters that are passed to `fill`.
    const auto content = [this](QChar c) { return !isSeparator(c); };
    QString typed;
    for (const QChar c : newValue.text)
        if (content(c))
            typed.append(c);
    return caretAfterSame(newValue, fill(typed), content);
}

EditingValue CreditCardExpirationDateFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                                 const EditingValue& newValue) const {
    QString digits = digitsOf(newValue.text);
    // No month starts with 2 to 9, so a typed "5" becomes "05" at once; a first 0 or 1 waits for
    // its second digit.
    if (!digits.isEmpty() && digits.at(0) > QLatin1Char('1'))
        digits.prepend(QLatin1Char('0'));
    if (digits.size() >= 2) {
        // Out-of-range months move to the nearest valid one: "00" becomes "01" and "13" becomes
        // "12". This swaps two digits for two, so the number of digits stays the same.
        const int month = digits.left(2).toInt();
        if (month == 0)
            digits.replace(0, 2, QStringLiteral("01"));
        else if (month > 12)
            digits.replace(0, 2, QStringLiteral("12"));
    }
    const QString text = fill(digits);
    // Counting typed digits places the caret correctly as long as none was added; the prepended
    // zero is the one correction that adds one.
    EditingValue value = reformatted(newValue, text);
    // A month completed by the correction puts the caret at the end.
    if (digits.size() != digitsOf(newValue.text).size())
        value = EditingValue::caretAt(text, int(text.size()));
    Q_UNUSED(oldValue);
    return value;
}

// ---- Card numbers, amounts and phone numbers

QString CreditCardNumberInputFormatter::format(const QString& digits) {
    const bool amex = digits.startsWith(QLatin1String("34")) || digits.startsWith(QLatin1String("37"));
    // The limits equal the sums of the groups below (4 + 6 + 5 = 15 and 4 * 4 + 3 = 19), so no
    // kept digit is lost.
    const QString kept = digits.left(amex ? 15 : 19);
    const std::vector<int> groups = amex ? std::vector<int>{4, 6, 5} : std::vector<int>{4, 4, 4, 4, 3};
    QString out;
    int at = 0;
    for (const int group : groups) {
        // Leaves before adding a space, so none trails: "3412" stays as it is, and "3412345678"
        // becomes "3412 345678".
        if (at >= kept.size())
            break;
        if (!out.isEmpty())
            out.append(QLatin1Char(' '));
        out.append(kept.mid(at, group));
        at += group;
    }
    return out;
}

EditingValue CreditCardNumberInputFormatter::formatEditUpdate(const EditingValue&,
                                                              const EditingValue& newValue) const {
    return reformatted(newValue, format(digitsOf(newValue.text)));
}

EditingValue CurrencyInputFormatter::formatEditUpdate(const EditingValue&,
                                                      const EditingValue& newValue) const {
    QString whole;
    QString fraction;
    bool point = false;
    for (const QChar c : newValue.text) {
        // The first point splits the amount. Later points, further fraction digits after two and
        // any other characters, commas included, are dropped.
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (isDigit(c)) {
            if (!point)
                whole.append(c);
            else if (fraction.size() < 2)
                fraction.append(c);
        }
    }
    // Leading zeros go, but the last digit stays: "007" becomes "7", and "0" remains.
    while (whole.size() > 1 && whole.at(0) == QLatin1Char('0'))
        whole.remove(0, 1);
    // An amount that starts with its point gets a zero in front: ".5" becomes "0.5".
    if (whole.isEmpty() && point)
        whole = QStringLiteral("0");
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "1234567" that is
        // before the 2 and the 5, giving "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(whole.at(i));
    }
    // Kept even without a fraction; otherwise the point would vanish before its first digit could
    // be typed.
    if (point)
        grouped.append(QLatin1Char('.')).append(fraction);
    // The point counts along with the digits, so a caret just behind it stays there: 5 in "1234.5"
    // becomes 6 in "1,234.5".
    return caretAfterSame(newValue, grouped, [](QChar c) { return isDigit(c) || c == QLatin1Char('.'); });
}

QString PhoneInputFormatter::format(const QString& plusAndDigits) {
    const bool plus = plusAndDigits.startsWith(QLatin1Char('+'));
    const QString digits = digitsOf(plusAndDigits).left(15);
    if (!plus) {
        // Beyond ten digits the bracketed form no longer fits, so the digits are left bare.
        if (digits.size() > 10)
            return digits;
        QString out;
        // Punctuation is added just before the digit that needs it and so never trails: "123"
        // gives "(123" and "1234567" gives "(123) 456-7".
        for (int i = 0; i < digits.size(); ++i) {
            if (i == 0)
                out.append(QLatin1Char('('));
            if (i == 3)
                out.append(QStringLiteral(") "));
            if (i == 6)
                out.append(QLatin1Char('-'));
            out.append(digits.at(i));
        }
        return out;
    }
    QString out = QStringLiteral("+");
    // The country code: one digit for the codes 1 and 7, two otherwise.
    const int country =
        !digits.isEmpty() && (digits.at(0) == QLatin1Char('1') || digits.at(0) == QLatin1Char('7')) ? 1 : 2;
    out.append(digits.left(country));
    // The rest follows in groups of three, the last one possibly shorter: "+12345" becomes "+1 234
    // 5".
    for (int i = country; i < digits.size(); i += 3)
        out.append(QLatin1Char(' ')).append(digits.mid(i, 3));
    return out;
}

EditingValue PhoneInputFormatter::formatEditUpdate(const EditingValue&, const EditingValue& newValue) const {
    // Trimmed first, so that a leading space does not hide the plus. A plus further inside is
    // dropped with the other punctuation.
    const QString trimmed = newValue.text.trimmed();
    const QString text = format(trimmed.startsWith(QLatin1Char('+')) ? QStringLiteral("+") + digitsOf(trimmed)
                                                                     : digitsOf(trimmed));
    return reformatted(newValue, text);
}

// ---- Validators

bool TextInputValidators::isEmailValid(const QString& text) {
    // Compiled once, on the first call. The domain needs at least one dot, and its parts may not
    // begin or end with a hyphen; case is ignored.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@)"
                       R"((?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool TextInputValidators::isPasswordValid(const QString& text) {
    // Each group in front looks ahead from the start without using up text, so the digit, the
    // small letter and the capital may come in any order. "Abcdefg1" passes, while "abcdefg1"
    // lacks a capital.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?=.*\d)(?=.*[a-z])(?=.*[A-Z])(?=.*[a-zA-Z]).{8,}$)"));
    return pattern.match(text).hasMatch();
}

bool TextInputValidators::isExpiryValid(const QString& text) {
    // Checks the form alone, not whether the date has passed. The slash is optional and the year
    // has two or four digits: "12/25" and "122025" pass, "13/25" and "12/202" do not.
    static const QRegularExpression pattern(QStringLiteral(R"(^(0[1-9]|1[0-2])\/?([0-9]{4}|[0-9]{2})$)"));
    return pattern.match(text).hasMatch();
}

bool TextInputValidators::isCardNumberValid(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (isDigit(c))
            digits.append(c);
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return false;
    }
    if (digits.size() < 12 || digits.size() > 19)
        return false;
    int sum = 0;
    bool twice = false;
    // The Luhn checksum: counted from the right, every second digit is doubled, so the direction
    // matters for numbers of odd and even length alike. "000000000018" adds 8 and twice 1 to reach
    // 10, and passes.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        // Taking 9 from a two-digit result equals adding its digits: 7 doubled is 14, which gives
        // 5, the same as 1 + 4.
        if (twice && (d *= 2) > 9)
            d -= 9;
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

bool TextInputValidators::isPhoneValid(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\+?[0-9 ().-]+$)"));
    if (!pattern.match(text.trimmed()).hasMatch())
        return false;
    // The pattern limits which characters may occur but would accept punctuation alone, so the
    // digits are counted separately.
    const qsizetype digits = digitsOf(text).size();
    return digits >= 7 && digits <= 15;
}

} // namespace vyn
