// count, another shape: a nested loop that counts by three, then a countdown to zero.
#include <cstdio>

int main() {
    volatile int total = 0;
    for (int j = 0; j < 1000; ++j) {
        volatile int k = 0;
        do k = k + 3;
        while (k < 15000);
        total = total + k;
    }
    volatile int n = 5000000;
    do n = n - 1;
    while (n != 0);
    std::printf("%d %d\n", total, n);
}
