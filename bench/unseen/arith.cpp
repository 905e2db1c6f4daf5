// arith, another shape: another generator counting down, division by a negative divisor,
// remainders of negative values, in 32-bit wrapping arithmetic truncated toward zero.
#include <cstdint>
#include <cstdio>

static std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

int main() {
    std::int32_t a = 7, b = 3, acc = 0;
    for (volatile std::int32_t i = 999999;;) {
        a = wrap(std::int64_t{a} * 1664525);
        a = wrap(std::int64_t{a} + 1013904223);
        std::int32_t t = a % 10007;
        std::int32_t u = a / -977;
        b = wrap(std::int64_t{b} + t);
        b = wrap(std::int64_t{b} - u);
        acc = wrap(std::int64_t{acc} * 17);
        acc = wrap(std::int64_t{acc} + b);
        acc = acc % 1000003;
        i = i - 1;
        if (!(i >= 0)) break;
    }
    std::printf("%d %d %d\n", acc, a, b);
}
