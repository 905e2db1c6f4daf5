// primes: counts the primes below a bound by trial division.
#include <cstdio>

int main() {
    int count = 0;
    for (int n = 2; n < 100000; ++n) {
        for (int d = 2;; ++d) {
            if (d * d > n) {
                ++count;
                break;
            }
            if (n % d == 0) break;
        }
    }
    std::printf("%d\n", count);
}
