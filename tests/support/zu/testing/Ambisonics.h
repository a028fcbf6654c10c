#pragma once

#include <array>
#include <vector>

namespace zu::testing
{

/** A Cartesian direction or vector: x front, y left, z up. */
using Vector3 = std::array<double, 3>;

/** The real SN3D spherical harmonics of orders 0 to order at a unit
    direction, in ACN order (index n^2 + n + m), without the Condon-Shortley
    phase: the encoding of a plane wave from that direction. Written from
    the textbook definition (Legendre functions of the standard library,
    cos(m az) for m >= 0, sin(|m| az) for m < 0), independently of the
    rotation engine. */
std::vector<double> encodeDirection(int order, const Vector3& direction);

/** A unit vector from azimuth (from x towards y) and elevation in degrees. */
Vector3 directionFromDegrees(double azimuthDegrees, double elevationDegrees);

/** v turned by an angle in degrees about a unit axis, right-handed
    (Rodrigues' formula, double precision). */
Vector3 rotateAboutAxis(const Vector3& v, const Vector3& axis, double degrees);

/** Where a direction goes under yaw (about z), then pitch (about y), then
    roll (about x), each about the fixed axes: the rotator's convention. */
Vector3 rotateYawPitchRoll(const Vector3& v, double yaw, double pitch, double roll);

} // namespace zu::testing
