// primes, another shape: odd candidates and odd divisors only, a count and a sum of the primes
// below 150000.
#include <cstdio>

int main() {
    int count = 1, sum = 2;
    for (volatile int n = 3; n <= 149999; n = n + 2) {
        for (int d = 3;; d += 2) {
            if (d * d > n) {
                ++count;
                sum += n;
                break;
            }
            if (n % d == 0) break;
        }
    }
    std::printf("%d %d\n", count, sum);
}
