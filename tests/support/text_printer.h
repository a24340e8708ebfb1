#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for texts: the test framework prints a QString as its characters in quotes
// instead of its bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
