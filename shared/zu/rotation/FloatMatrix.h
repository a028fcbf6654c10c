#pragma once

#include <algorithm>
#include <vector>

namespace zu
{

/** A rectangular matrix of floats in one flat allocation, rows of columns.
    Resizing keeps the cells that exist in both shapes and zeroes the new
    ones; it is the only operation that allocates. */
class FloatMatrix
{
public:
    FloatMatrix() = default;
    FloatMatrix(int numRows, int numColumns) { resizeKeeping(numRows, numColumns); }

    void resizeKeeping(int numRows, int numColumns)
    {
        if (numRows == rows && numColumns == columns)
            return;

        std::vector<float> resized((size_t)numRows * (size_t)numColumns, 0.0f);
        for (int r = 0; r < std::min(rows, numRows); ++r)
            for (int c = 0; c < std::min(columns, numColumns); ++c)
                resized[(size_t)r * (size_t)numColumns + (size_t)c] = (*this)(r, c);

        cells.swap(resized);
        rows = numRows;
        columns = numColumns;
    }

    int getNumRows() const noexcept { return rows; }
    int getNumColumns() const noexcept { return columns; }

    float& operator()(int row, int column) noexcept
    {
        return cells[(size_t)row * (size_t)columns + (size_t)column];
    }
    float operator()(int row, int column) const noexcept
    {
        return cells[(size_t)row * (size_t)columns + (size_t)column];
    }

    float* row(int r) noexcept { return cells.data() + (size_t)r * (size_t)columns; }
    const float* row(int r) const noexcept { return cells.data() + (size_t)r * (size_t)columns; }

private:
    std::vector<float> cells;
    int rows = 0, columns = 0;
};

} // namespace zu
