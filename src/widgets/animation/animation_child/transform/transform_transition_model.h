#pragma once

#include "widgets/animation/animation_child/animation_child_model.h"

#include <array>

namespace vyn {

class StringObservable;

/// Turns the element it wraps about its x and y axes (in whole turns) and moves it in space, with
/// perspective, about its `align` point.
class TransformTransitionModel final : public AnimationChildModel {
public:
    /// A 4×4 matrix, row by row, that maps a column vector (x, y, z, 1).
    using Matrix = std::array<double, 16>;
    /// The perspective entry (row 3, column 2): depth scales the drawing.
    static constexpr double kPerspective = 0.0015;

    using AnimationChildModel::AnimationChildModel;
    ~TransformTransitionModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> rotateFrom() const;
    /// "0,0" when unset.
    QString rotateTo() const;
    std::optional<QString> translateFrom() const;
    /// "0, 0, 0" when unset.
    QString translateTo() const;
    std::optional<QString> align() const;
    void setRotateFrom(const Value& value);
    void setRotateTo(const Value& value);
    void setTranslateFrom(const Value& value);
    void setTranslateTo(const Value& value);
    void setAlign(const Value& value);

    /// The matrix at `progress` of the run: perspective, then the turn about y, then about x, then the
    /// move.
    Matrix matrixAt(double progress) const;

    static Matrix identity();
    static Matrix multiply(const Matrix& a, const Matrix& b);
    static Matrix rotationX(double radians);
    static Matrix rotationY(double radians);
    static Matrix perspective();

private:
    std::shared_ptr<StringObservable> m_rotateFrom;
    std::shared_ptr<StringObservable> m_rotateTo;
    std::shared_ptr<StringObservable> m_translateFrom;
    std::shared_ptr<StringObservable> m_translateTo;
    std::shared_ptr<StringObservable> m_align;
};

} // namespace vyn
