#include "display/engine/matrix_mapping.h"

#include <cmath>

namespace {

bool Usable(const RECT* r, const SIZE* size) {
    return size->cx > 0 && size->cy > 0 && r->right - r->left + 1 > 0 && r->bottom - r->top + 1 > 0;
}

}  // namespace

int ClientToMatrix(POINT* matrix, const POINT* client, const RECT* r, const SIZE* size, float* fx,
                   float* fy) {
    if (!matrix || !client || !r || !size || !Usable(r, size)) return 0;
    // The painting stretches the image over the rectangle's width and height (right and bottom
    // outside it) and fills each screen pixel from the image pixel under its centre, so image
    // column k covers [k s, (k + 1) s): the point takes the pixel painted under it (floor).
    const int32_t w = r->right - r->left, h = r->bottom - r->top;
    if (w < 1 || h < 1) return 0;
    const double x = static_cast<double>(size->cx) / w * (client->x - r->left + 0.5);
    const double fromTop = static_cast<double>(size->cy) / h * (client->y - r->top + 0.5);
    if (fx) *fx = static_cast<float>(x);
    if (fy) *fy = static_cast<float>(size->cy - fromTop);
    matrix->x = static_cast<int32_t>(std::floor(x));
    matrix->y = size->cy - 1 - static_cast<int32_t>(std::floor(fromTop));
    return matrix->x >= 0 && matrix->x < size->cx && matrix->y >= 0 && matrix->y < size->cy;
}

int MatrixToClient(const POINT* matrix, POINT* client, const RECT* r, const SIZE* size) {
    if (!matrix || !client || !r || !size || !Usable(r, size)) return 0;
    if (matrix->x < 0 || matrix->x >= size->cx || matrix->y < 0 || matrix->y >= size->cy) return 0;
    const float sx = static_cast<float>(r->right - r->left + 1) / static_cast<float>(size->cx);
    const float sy = static_cast<float>(r->bottom - r->top + 1) / static_cast<float>(size->cy);
    client->x = static_cast<int32_t>(sx * static_cast<float>(matrix->x) + 0.5f) + r->left;
    client->y = r->bottom - static_cast<int32_t>(sy * static_cast<float>(matrix->y) + 0.5f) - 1;
    return 1;
}
