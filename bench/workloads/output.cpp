// output: a million short lines, each written out at once with a flush per line, as the
// script's writeln does: the reference for the cost of the output path.
#include <cstdio>

int main() {
    for (int i = 1; i <= 1000000; ++i) {
        std::printf("line %d\n", i);
        std::fflush(stdout);
    }
}
