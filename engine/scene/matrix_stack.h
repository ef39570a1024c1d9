#pragma once
// The projection and model-view matrix stacks. They are CPU state: the renderer reads the tops
// when it draws, and node visits push, transform and pop the model-view stack.

#include "engine/core/geometry.h"

#include <vector>

namespace eng {

// A 4 x 4 float matrix stored column-major, as GL expects it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(float x, float y, float z);
    static Mat4 scaling(float x, float y, float z);
    // Counter-clockwise by `radians` about the axis (x, y, z), which need not be normalised.
    static Mat4 rotation(float radians, float x, float y, float z);
    static Mat4 orthographic(float left, float right, float bottom, float top, float zNear,
                             float zFar);
    // The 2D transform embedded in the x-y plane.
    static Mat4 fromAffine(const AffineTransform& transform);

    // this * other: `other` applies to a point first.
    Mat4 operator*(const Mat4& other) const;
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }
    // Applies the matrix to (x, y, 0, 1) and returns x and y (no perspective divide).
    Point apply(const Point& point) const;
};

class MatrixStack {
public:
    MatrixStack() : m_stack(1) {}

    void push();
    // Popping the last matrix is a logged failure that leaves the stack unchanged.
    void pop();
    void loadIdentity();
    void load(const Mat4& matrix);
    // Post-multiplies the top, so `matrix` applies to points before what was there.
    void multiply(const Mat4& matrix);
    void translate(float x, float y, float z);
    void rotate(float radians, float x, float y, float z);
    void scale(float x, float y, float z);
    const Mat4& get() const { return m_stack.back(); }
    size_t depth() const { return m_stack.size(); }
    // Back to one identity matrix.
    void reset();

private:
    std::vector<Mat4> m_stack;
};

enum class MatrixMode { Projection, ModelView };

// The process's two stacks; main thread only.
MatrixStack& matrixStack(MatrixMode mode);

} // namespace eng
