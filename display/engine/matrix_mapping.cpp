#include "display/engine/matrix_mapping.h"

namespace {

bool Usable(const RECT* r, const SIZE* size) {
    return size->cx > 0 && size->cy > 0 && r->right - r->left + 1 > 0 && r->bottom - r->top + 1 > 0;
}

}  // namespace

int ClientToMatrix(POINT* matrix, const POINT* client, const RECT* r, const SIZE* size, float* fx,
                   float* fy) {
    if (!matrix || !client || !r || !size || !Usable(r, size)) return 0;
    const float x = static_cast<float>(size->cx) / static_cast<float>(r->right - r->left + 1) *
                    static_cast<float>(client->x - r->left);
    const float y = static_cast<float>(size->cy) / static_cast<float>(r->bottom - r->top + 1) *
                    static_cast<float>(r->bottom - client->y - 1);
    if (fx) *fx = x;
    if (fy) *fy = y;
    // Truncation toward zero: a point less than half a pixel off the left or bottom edge still
    // lands on the first column or row.
    matrix->x = static_cast<int32_t>(x + 0.5f);
    matrix->y = static_cast<int32_t>(y + 0.5f);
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
