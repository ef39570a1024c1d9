#pragma once
// A pixel position of the raster algorithms: column x, row y of a buffer.

struct TZPoint {
    int x = 0;
    int y = 0;

    bool operator==(const TZPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const TZPoint& other) const { return !(*this == other); }
};
