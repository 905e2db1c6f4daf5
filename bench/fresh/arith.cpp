// arith, a third shape: the total number of Collatz steps of every start below 100000.
#include <cstdio>

int main() {
    volatile int steps = 0;
    for (volatile int n = 1; n < 100000; n = n + 1) {
        int m = n;
        while (m > 1) {
            if (m % 2 == 0)
                m = m / 2;
            else
                m = m * 3 + 1;
            steps = steps + 1;
        }
    }
    std::printf("%d\n", steps);
}
