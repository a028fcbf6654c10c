/*
 * Builds single-axis rotation matrices and chains them by a plain triple-loop product into Rx * Ry
 * * Rz, which turns a column vector about z by yaw first, then about y by pitch, then about x by
 * roll.
 */
#include "zu/rotation/EulerRotation.h"

#include <cmath>

namespace zu
{

Matrix3 rotationAboutX(float radians) noexcept
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Matrix3 rotationAboutY(float radians) noexcept
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

Matrix3 rotationAboutZ(float radians) noexcept
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

void multiply(const Matrix3& a, const Matrix3& b, Matrix3& out) noexcept
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Each cell of out is written while a and b are still being read, so out must be a
            // different matrix from both.
            out[i][j] = 0.0f;
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
        }
}

Matrix3 eulerRotationFromDegrees(float yaw, float pitch, float roll) noexcept
{
    Matrix3 xy{}, xyz{};
    multiply(rotationAboutX(degreesToRadiansByProduct(roll)),
             rotationAboutY(degreesToRadiansByProduct(pitch)), xy);
    multiply(xy, rotationAboutZ(degreesToRadiansByProduct(yaw)), xyz);
    return xyz;
}

Matrix3 transposed(const Matrix3& m) noexcept
{
    Matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[j][i];
    return t;
}

} // namespace zu
