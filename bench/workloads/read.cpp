// read: reads a count and then that many whole numbers (words separated by white space) from
// standard input, and prints their sum.
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    long n = 0, sum = 0;
    std::cin >> n;
    for (long i = 0; i < n; ++i) {
        long x = 0;
        std::cin >> x;
        sum += x;
    }
    std::cout << sum << '\n';
}
