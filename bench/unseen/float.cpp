// float, another shape: a series whose sign alternates as an integer, a quotient of integers
// added to a floating sum, then a nested loop whose inner bound is a floating comparison;
// printed with 17 significant digits, as the script language prints these values.
#include <cstdio>

int main() {
    double s = 0;
    volatile int p = 1;
    for (volatile int i = 1;;) {
        double t = static_cast<double>(p) / i;
        s = s + t;
        p = p * -1;
        i = i + 2;
        if (!(i < 2000001)) break;
    }
    s = s * 4;
    double y = 0, z = 0;
    for (volatile int j = 0;;) {
        y = 0.5;
        do {
            y = y * 1.0625;
            z = z + y;
        } while (y < 300.75);
        j = j + 1;
        if (j == 20000) break;
    }
    std::printf("%.17g\n%.17g\n", s, z);
}
