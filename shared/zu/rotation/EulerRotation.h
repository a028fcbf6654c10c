#pragma once

#include <array>

namespace zu
{

/** A 3x3 matrix of single-precision floats, rows of columns. */
using Matrix3 = std::array<std::array<float, 3>, 3>;

/** Rotations about the Cartesian axes x (front), y (left), z (up), angles in
    radians, positive by the right-hand rule (about z from x towards y).
    cosf and sinf in single precision. */
Matrix3 rotationAboutX(float radians) noexcept;
Matrix3 rotationAboutY(float radians) noexcept;
Matrix3 rotationAboutZ(float radians) noexcept;

/** out = a * b, summed k = 0, 1, 2 in that order onto a cleared out. */
void multiply(const Matrix3& a, const Matrix3& b, Matrix3& out) noexcept;

/** Degrees to radians as the tracker paths convert them: one multiplication. */
constexpr float degreesToRadiansByProduct(float degrees) noexcept
{
    return degrees * 0.017453292f;
}

/** The orientation (Rx(roll) * Ry(pitch)) * Rz(yaw) of angles in degrees,
    converted with degreesToRadiansByProduct, for owners that keep a
    reference orientation of their own. */
Matrix3 eulerRotationFromDegrees(float yaw, float pitch, float roll) noexcept;

/** The transpose, which is the inverse of a rotation. */
Matrix3 transposed(const Matrix3& m) noexcept;

} // namespace zu
