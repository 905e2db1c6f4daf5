// arith: a linear congruential generator and a checksum, in 32-bit wrapping arithmetic with
// division truncated toward zero.
#include <cstdint>
#include <cstdio>

static std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

int main() {
    std::int32_t x = 12345, c = 0;
    for (std::int32_t i = 0; i < 1000000; ++i) {
        x = wrap(std::int64_t{x} * 1103515245);
        x = wrap(std::int64_t{x} + 12345);
        std::int32_t q = x / 65536;
        std::int32_t r = q % 1000;
        c = wrap(std::int64_t{c} * 31);
        c = wrap(std::int64_t{c} + r);
        c = wrap(std::int64_t{c} - q);
    }
    std::printf("%d %d\n", c, x);
}
