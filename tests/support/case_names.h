#pragma once

// Readable cases of parameterised tests. A table of plain structs prints as its fields, "{"KeepTwoOfFive",
// 5, text [2], true, 2}", in names and failures alike, instead of the bytes of the struct:
//
//     namespace {
//     using test::PrintTo;   // next to the case structs, so the test framework finds it
//     struct BackCase { ... };
//     }
//     INSTANTIATE_TEST_SUITE_P(Values, NavigationBackTest, ::testing::Values(...), test::CaseNames());

#include "data/value.h"
#include "helper/s.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace vyn::test {

namespace case_detail {

/// Stands for any field while the fields of a struct are counted; never called.
struct AnyField {
    template <class T> operator T() const;
};

template <class T, class... Fields> constexpr std::size_t fieldCount() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

template <class T> struct IsFunction : std::false_type {};
template <class R, class... A> struct IsFunction<std::function<R(A...)>> : std::true_type {};

} // namespace case_detail

/// A plain struct of cases: an aggregate that has no printing of its own and is no container.
template <class T>
concept TableCase =
    std::is_class_v<T> && std::is_aggregate_v<T> && !requires(std::ostream & os, const T& value) {
    os << value;
}
&&!requires(const T& value) {
    value.begin();
};

template <TableCase T> void PrintTo(const T& value, std::ostream* os);

/// One field or parameter as text: strings quoted, values with their kind, everything else as the test
/// framework prints it.
template <class F> void printField(const F& field, std::ostream* os) {
    if constexpr (std::is_same_v<F, const char*> || std::is_same_v<F, char*>) {
        if (field)
            *os << '"' << field << '"';
        else
            *os << "null";
    } else if constexpr (std::is_same_v<F, QString>) {
        *os << '"' << field.toStdString() << '"';
    } else if constexpr (std::is_same_v<F, QByteArray>) {
        *os << '"' << field.toStdString() << '"';
    } else if constexpr (std::is_same_v<F, QStringList>) {
        *os << '[';
        for (qsizetype i = 0; i < field.size(); ++i)
            *os << (i ? ", " : "") << '"' << field[i].toStdString() << '"';
        *os << ']';
    } else if constexpr (std::is_same_v<F, Value>) {
        *os << Value::kindName(field.kind());
        if (!field.isNone())
            *os << ' ' << S::toStr(field).value_or(QString()).toStdString();
    } else if constexpr (case_detail::IsFunction<F>::value) {
        *os << "(function)";
    } else if constexpr (TableCase<F>) {
        PrintTo(field, os);
    } else {
        ::testing::internal::UniversalPrint(field, os);
    }
}

template <TableCase T> void PrintTo(const T& value, std::ostream* os) {
    const auto print = [os](const auto&... fields) {
        const char* separator = "";
        *os << '{';
        ((*os << separator, printField(fields, os), separator = ", "), ...);
        *os << '}';
    };
    constexpr std::size_t n = case_detail::fieldCount<T>();
    if constexpr (n == 1) {
        const auto& [a] = value;
        print(a);
    } else if constexpr (n == 2) {
        const auto& [a, b] = value;
        print(a, b);
    } else if constexpr (n == 3) {
        const auto& [a, b, c] = value;
        print(a, b, c);
    } else if constexpr (n == 4) {
        const auto& [a, b, c, d] = value;
        print(a, b, c, d);
    } else if constexpr (n == 5) {
        const auto& [a, b, c, d, e] = value;
        print(a, b, c, d, e);
    } else if constexpr (n == 6) {
        const auto& [a, b, c, d, e, f] = value;
        print(a, b, c, d, e, f);
    } else if constexpr (n == 7) {
        const auto& [a, b, c, d, e, f, g] = value;
        print(a, b, c, d, e, f, g);
    } else if constexpr (n == 8) {
        const auto& [a, b, c, d, e, f, g, h] = value;
        print(a, b, c, d, e, f, g, h);
    } else if constexpr (n == 9) {
        const auto& [a, b, c, d, e, f, g, h, i] = value;
        print(a, b, c, d, e, f, g, h, i);
    } else if constexpr (n == 10) {
        const auto& [a, b, c, d, e, f, g, h, i, j] = value;
        print(a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (n == 11) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k] = value;
        print(a, b, c, d, e, f, g, h, i, j, k);
    } else if constexpr (n == 12) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = value;
        print(a, b, c, d, e, f, g, h, i, j, k, l);
    } else if constexpr (n == 13) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = value;
        print(a, b, c, d, e, f, g, h, i, j, k, l, m);
    } else if constexpr (n == 14) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n] = value;
        print(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
    } else if constexpr (n == 15) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o] = value;
        print(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);
    } else {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p] = value;
        print(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p);
    }
}

/// The text as a test name: letters, digits and single underscores, at most `limit` characters.
inline std::string caseName(const std::string& text, std::size_t limit = 60) {
    std::string name;
    for (const char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
        if (name.size() >= limit)
            break;
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

/// Names the cases of a table by their number and their `name` field where they have one, otherwise
/// what they hold: "3_KeepTwoOfFive", "0_layout_HORIZONTAL_row". The number keeps names of one table
/// distinct.
struct CaseNames {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string described;
        if constexpr (requires { info.param.name; }) {
            std::ostringstream text;
            printField(info.param.name, &text);
            described = text.str();
        } else if constexpr (TableCase<Case>) {
            // A table's own printing, where it has one.
            described = ::testing::PrintToString(info.param);
        } else {
            std::ostringstream text;
            printField(info.param, &text);
            described = text.str();
        }
        described = caseName(described);
        return std::to_string(info.index) + (described.empty() ? "" : "_" + described);
    }
};

} // namespace vyn::test
