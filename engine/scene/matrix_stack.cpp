/*
 * Builds 4 x 4 transforms as plain values and keeps them in two process-wide stacks, one for
 * projection and one for model-view. Translate, rotate and scale each build a matrix and pass it
 * to multiply(), which replaces the top with top * matrix, so the latest transform reaches a point
 * first. A push() duplicates the top, letting a caller change the copy and get the earlier matrix
 * back with a matching pop(). The stack starts with one matrix and pop() refuses to remove it, so
 * there is a top to read.
 */
#include "engine/scene/matrix_stack.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

#include <cmath>

namespace eng {

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 result;
    result.m[12] = x;
    result.m[13] = y;
    result.m[14] = z;
    return result;
}

Mat4 Mat4::scaling(float x, float y, float z) {
    Mat4 result;
    result.m[0] = x;
    result.m[5] = y;
    result.m[10] = z;
    return result;
}

// Axis-angle rotation, with the axis scaled to unit length first. A quarter turn about (0, 0, 1)
// has c = 0, s = 1 and t = 1, so m[1] = 1 and m[4] = -1, and the point (1, 0) goes to (0, 1).
Mat4 Mat4::rotation(float radians, float x, float y, float z) {
    Mat4 result;
    float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction and would divide by zero below, so it yields the identity.
    if (length == 0) {
        return result;
    }
    x /= length;
    y /= length;
    z /= length;
    float c = std::cos(radians);
    float s = std::sin(radians);
    float t = 1 - c;
    result.m[0] = t * x * x + c;
    result.m[1] = t * x * y + s * z;
    result.m[2] = t * x * z - s * y;
    result.m[4] = t * x * y - s * z;
    result.m[5] = t * y * y + c;
    result.m[6] = t * y * z + s * x;
    result.m[8] = t * x * z + s * y;
    result.m[9] = t * y * z - s * x;
    result.m[10] = t * z * z + c;
    return result;
}

// Maps the box onto -1..1 on each axis. With left 0 and right 480, m[0] is 2 / 480 and m[12] is
// -1, so x = 0 gives -1 and x = 480 gives 1. The bounds of a pair must differ, since their
// difference is a divisor.
Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
    Mat4 result;
    result.m[0] = 2 / (right - left);
    result.m[5] = 2 / (top - bottom);
    result.m[10] = -2 / (zFar - zNear);
    result.m[12] = -(right + left) / (right - left);
    result.m[13] = -(top + bottom) / (top - bottom);
    result.m[14] = -(zFar + zNear) / (zFar - zNear);
    return result;
}

Mat4 Mat4::fromAffine(const AffineTransform& transform) {
    Mat4 result;
    result.m[0] = transform.a;
    result.m[1] = transform.b;
    result.m[4] = transform.c;
    result.m[5] = transform.d;
    result.m[12] = transform.tx;
    result.m[13] = transform.ty;
    return result;
}

Mat4 Mat4::operator*(const Mat4& other) const {
    Mat4 result;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                // Element (row, column) lives at column * 4 + row, so k walks along a row of this
                // matrix and down a column of the other.
                sum += m[k * 4 + row] * other.m[column * 4 + k];
            }
            result.m[column * 4 + row] = sum;
        }
    }
    return result;
}

bool Mat4::operator==(const Mat4& other) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != other.m[i]) {
            return false;
        }
    }
    return true;
}

Point Mat4::apply(const Point& point) const {
    return {m[0] * point.x + m[4] * point.y + m[12], m[1] * point.x + m[5] * point.y + m[13]};
}

void MatrixStack::push() {
    ENG_ASSERT_MAIN_THREAD();
    m_stack.push_back(m_stack.back());
}

void MatrixStack::pop() {
    ENG_ASSERT_MAIN_THREAD();
    if (m_stack.size() <= 1) {
        log("MatrixStack::pop: the stack holds only its base matrix");
        return;
    }
    m_stack.pop_back();
}

void MatrixStack::loadIdentity() {
    m_stack.back() = Mat4::identity();
}

void MatrixStack::load(const Mat4& matrix) {
    m_stack.back() = matrix;
}

void MatrixStack::multiply(const Mat4& matrix) {
    m_stack.back() = m_stack.back() * matrix;
}

void MatrixStack::translate(float x, float y, float z) {
    multiply(Mat4::translation(x, y, z));
}

void MatrixStack::rotate(float radians, float x, float y, float z) {
    multiply(Mat4::rotation(radians, x, y, z));
}

void MatrixStack::scale(float x, float y, float z) {
    multiply(Mat4::scaling(x, y, z));
}

void MatrixStack::reset() {
    m_stack.assign(1, Mat4::identity());
}

// Both stacks are created on the first call and shared by all callers, so an unbalanced push or
// pop shows up in everyone else's matrices.
MatrixStack& matrixStack(MatrixMode mode) {
    static MatrixStack projection;
    static MatrixStack modelView;
    return mode == MatrixMode::Projection ? projection : modelView;
}

} // namespace eng
