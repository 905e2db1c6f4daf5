// float: floating accumulation, a running sum of 0.1 and a harmonic sum, printed with 17
// significant digits (both results are fractional and between 0.1 and 1e16, where the
// script language prints the same digits).
#include <cstdio>

int main() {
    double s = 0.0, h = 0.0;
    for (int i = 0; i < 1000000;) {
        s += 0.1;
        ++i;
        double t = 1.0 / i;
        h += t;
    }
    std::printf("%.17g\n%.17g\n", s, h);
}
