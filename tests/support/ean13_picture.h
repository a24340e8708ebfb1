#pragma once

// Barcode pictures drawn by hand, for tests of programs that do not link the scanner library's writer.

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace vyn::test {

/// An EAN-13 code of the 13 `digits` (its check digit included), drawn bar by bar on white.
inline QImage ean13Picture(const QString& digits) {
    // The seven modules of each digit in the left half's odd (L) set; the right half's (R) set is their
    // complement and the left half's even (G) set the R set reversed. The first digit picks which of the
    // left half's digits are even.
    static const char* const odd[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                      "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};
    const auto digit = [&](int i) { return digits.at(i).digitValue(); };
    const auto complement = [](QString bits) {
        for (QChar& bit : bits)
            bit = bit == u'0' ? u'1' : u'0';
        return bits;
    };
    QString modules = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        const QString left = QString::fromLatin1(odd[digit(i)]);
        if (parity[digit(0)][i - 1] == 'L') {
            modules += left;
        } else {
            QString even = complement(left);
            std::reverse(even.begin(), even.end());
            modules += even;
        }
    }
    modules += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        modules += complement(QString::fromLatin1(odd[digit(i)]));
    modules += QStringLiteral("101");
    constexpr int kModule = 3;
    constexpr int kQuiet = 12 * kModule;
    QImage picture(int(modules.size()) * kModule + 2 * kQuiet, 100, QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter painter(&picture);
    for (qsizetype i = 0; i < modules.size(); ++i)
        if (modules.at(i) == u'1')
            painter.fillRect(kQuiet + int(i) * kModule, 10, kModule, 80, Qt::black);
    return picture;
}

} // namespace vyn::test
