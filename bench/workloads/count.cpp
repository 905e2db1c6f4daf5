// count: an integer counting loop.
#include <cstdio>

int main() {
    int i = 0;
    while (i < 10000000)
        ++i;
    std::printf("%d\n", i);
}
