#pragma once
// The working image the ball-search benchmarks share (and bench/peers_ball_search.py makes
// alike): 1024 x 1024 bytes, three balls of radius 20 one above the other and 200 specks of
// 2 x 2 pixels placed by a plain linear congruential generator.
#include <cstdint>
#include <vector>

namespace bench {

constexpr int kBallImageSize = 1024;

inline std::vector<uint8_t> BallScanImage() {
    const int n = kBallImageSize;
    std::vector<uint8_t> image(static_cast<size_t>(n) * n, 0);
    const int balls[3][2] = {{512, 200}, {500, 512}, {520, 824}};
    for (const auto& b : balls)
        for (int y = b[1] - 20; y <= b[1] + 20; ++y)
            for (int x = b[0] - 20; x <= b[0] + 20; ++x)
                if ((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1]) <= 400)
                    image[static_cast<size_t>(y) * n + x] = 200;
    uint32_t state = 2026;
    auto next = [&state] {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return static_cast<int>(state % 1000u) + 12;
    };
    for (int i = 0; i < 200; ++i) {
        const int x = next(), y = next();
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) image[static_cast<size_t>(y + dy) * n + x + dx] = 150;
    }
    return image;
}

}  // namespace bench
