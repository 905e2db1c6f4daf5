// float, a third shape: eight Newton steps towards the square root of every integer up to
// 400000, summed; printed with 17 significant digits, as the script language prints it.
#include <cstdio>

int main() {
    double total = 0;
    for (volatile int a = 1; a <= 400000; a = a + 1) {
        double x = a;
        for (volatile int k = 0; k < 8; k = k + 1)
            x = (x + a / x) * 0.5;
        total = total + x;
    }
    std::printf("%.17g\n", total);
}
