/*
 * Builds the 4×4 matrix of a turn and move in space from comma-separated attribute text.
 * matrixAt() parses the lists with numbers(), interpolates each component at the curved progress
 * and chains the elementary matrices with multiply(). Matrices act on column vectors, so the
 * rightmost factor reaches a point first. The result is about the origin; the align point is left
 * to the view.
 */
#include "widgets/animation/animation_child/transform/transform_transition_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/animation/animation_helper.h"

#include <QStringList>

#include <cmath>
#include <numbers>

namespace vyn {

namespace {

/// The parts of a comma-separated list as numbers (a part that is no number reads 0), padded with 0 to
/// `count`.
std::vector<double> numbers(const std::optional<QString>& text, qsizetype count) {
    const QStringList parts = text ? text->split(QLatin1Char(',')) : QStringList();
    std::vector<double> out;
    // The result has at least `count` entries, which lets matrixAt() index it without checks:
    // "0.5" with count 2 gives {0.5, 0}. Surplus parts are kept here, but matrixAt() does not read
    // them.
    for (qsizetype i = 0; i < std::max(count, parts.size()); ++i)
        out.push_back(i < parts.size() ? S::toDouble(Value(parts.at(i))).value_or(0) : 0);
    return out;
}

} // namespace

TransformTransitionModel::~TransformTransitionModel() = default;

void TransformTransitionModel::deserialize(const XmlElement& element) {
    AnimationChildModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setRotateFrom(Value(Xml::get(node, QStringLiteral("rotateFrom"))));
    setRotateTo(Value(Xml::get(node, QStringLiteral("rotateTo"))));
    setTranslateFrom(Value(Xml::get(node, QStringLiteral("translateFrom"))));
    setTranslateTo(Value(Xml::get(node, QStringLiteral("translateTo"))));
    setAlign(Value(Xml::get(node, QStringLiteral("align"))));
}

std::optional<QString> TransformTransitionModel::rotateFrom() const {
    return slotText(m_rotateFrom);
}

QString TransformTransitionModel::rotateTo() const {
    return slotText(m_rotateTo).value_or(QStringLiteral("0,0"));
}

std::optional<QString> TransformTransitionModel::translateFrom() const {
    return slotText(m_translateFrom);
}

QString TransformTransitionModel::translateTo() const {
    return slotText(m_translateTo).value_or(QStringLiteral("0, 0, 0"));
}

std::optional<QString> TransformTransitionModel::align() const {
    return slotText(m_align);
}

void TransformTransitionModel::setRotateFrom(const Value& value) {
    // The property key is all lower case, unlike the attribute rotateFrom that deserialize()
    // reads; the next three setters follow the same pattern.
    setProperty(m_rotateFrom, QStringLiteral("rotatefrom"), value);
}

void TransformTransitionModel::setRotateTo(const Value& value) {
    setProperty(m_rotateTo, QStringLiteral("rotateto"), value);
}

void TransformTransitionModel::setTranslateFrom(const Value& value) {
    setProperty(m_translateFrom, QStringLiteral("translatefrom"), value);
}

void TransformTransitionModel::setTranslateTo(const Value& value) {
    setProperty(m_translateTo, QStringLiteral("translateto"), value);
}

void TransformTransitionModel::setAlign(const Value& value) {
    setProperty(m_align, QStringLiteral("align"), value);
}

TransformTransitionModel::Matrix TransformTransitionModel::identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The order matters: the product applies `b` to a point first and `a` second.
TransformTransitionModel::Matrix TransformTransitionModel::multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            // Entry (row, col) sits at row * 4 + col, so out[3] sums a[0]*b[3], a[1]*b[7],
            // a[2]*b[11] and a[3]*b[15].
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + col];
            out[row * 4 + col] = sum;
        }
    return out;
}

TransformTransitionModel::Matrix TransformTransitionModel::rotationX(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A positive quarter turn takes the y axis to the z axis: (0, 1, 0) becomes (0, 0, 1).
    return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
}

TransformTransitionModel::Matrix TransformTransitionModel::rotationY(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // The sign of s is opposite to the one in rotationX(): a positive quarter turn takes (1, 0, 0)
    // to (0, 0, -1).
    return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
}

TransformTransitionModel::Matrix TransformTransitionModel::perspective() {
    Matrix m = identity();
    // This makes w = 1 + kPerspective * z. Dividing by w shrinks what has positive z and enlarges
    // what has slightly negative z.
    m[3 * 4 + 2] = kPerspective;
    return m;
}

TransformTransitionModel::Matrix TransformTransitionModel::matrixAt(double progress) const {
    const std::vector<double> rotateA = numbers(rotateFrom(), 2);
    const std::vector<double> rotateB = numbers(rotateTo(), 2);
    const std::vector<double> moveA = numbers(translateFrom(), 3);
    const std::vector<double> moveB = numbers(translateTo(), 3);
    const double t = curved(progress);
    const auto lerp = [t](double a, double b) { return AnimationHelper::lerp(a, b, t); };
    constexpr double kTurn = 2 * std::numbers::pi;

    Matrix translation = identity();
    // Indices 3, 7 and 11 are the last column of the first three rows, which a column vector's 1
    // adds to x, y and z.
    translation[3] = lerp(moveA[0], moveB[0]);
    translation[7] = lerp(moveA[1], moveB[1]);
    // Without turns, depth shows only through w: a z of 200 makes the last entry of the product 1
    // + 0.0015 * 200 = 1.3, so the drawing shrinks to about 0.77.
    translation[11] = lerp(moveA[2], moveB[2]);

    Matrix m = perspective();
    // The lists name x first and y second, while the y turn is multiplied in first: "0.25,0.5" is
    // a quarter turn about x and half a turn about y.
    m = multiply(m, rotationY(kTurn * lerp(rotateA[1], rotateB[1])));
    m = multiply(m, rotationX(kTurn * lerp(rotateA[0], rotateB[0])));
    // As the rightmost factor the move happens before the turns and is turned with the element:
    // 100 along x under half a turn about y ends at -100.
    return multiply(m, translation);
}

} // namespace vyn
