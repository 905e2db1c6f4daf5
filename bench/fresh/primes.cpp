// primes, a third shape: the primes below 300000 by trial division, a divisor found by an
// integer quotient multiplied back instead of a remainder.
#include <cstdio>

int main() {
    volatile int count = 0;
    for (volatile int n = 2; n < 300000; n = n + 1) {
        for (int d = 2;; ++d) {
            if (d * d > n) {
                count = count + 1;
                break;
            }
            if (n / d * d == n) break;
        }
    }
    std::printf("%d\n", count);
}
