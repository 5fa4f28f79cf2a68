/*
 * Builds, composes, applies and inverts 2D affine transforms held as six numbers a to f, the
 * matrix [a c e; b d f; 0 0 1].
 */
#include <cmath>
#include <numbers>

#include "platform/svg/svg.h"

namespace horavanta::platform::svg {

Transform Transform::rotate(double degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return { cosine, sine, -sine, cosine, 0, 0 };
}

Transform Transform::operator*(const Transform& right) const
{
    // The right transform acts first: (this * right).apply(p) equals apply(right.apply(p)).
    return {
        a * right.a + c * right.b,
        b * right.a + d * right.b,
        a * right.c + c * right.d,
        b * right.c + d * right.d,
        a * right.e + c * right.f + e,
        b * right.e + d * right.f + f,
    };
}

Point Transform::apply(Point point) const
{
    return { a * point.x + c * point.y + e, b * point.x + d * point.y + f };
}

std::optional<Transform> Transform::inverse() const
{
    // A zero, infinite or NaN determinant gives none.
    const double determinant = a * d - b * c;
    if (determinant == 0 || !std::isfinite(determinant))
        return std::nullopt;
    const double ia = d / determinant;
    const double ib = -b / determinant;
    const double ic = -c / determinant;
    const double id = a / determinant;
    // The new translation is the old one taken through the inverted linear part and negated.
    return Transform { ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f) };
}

}
