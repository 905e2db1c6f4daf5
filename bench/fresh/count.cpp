// count, a third shape: a countdown nested in a countdown, the sum kept by twos.
#include <cstdio>

int main() {
    volatile int total = 0;
    volatile int i = 20000;
    do {
        volatile int j = 1200;
        do {
            total = total + 2;
            j = j - 1;
        } while (j > 0);
        i = i - 1;
    } while (i != 0);
    std::printf("%d\n", total);
}
