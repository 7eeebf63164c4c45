#include <cstdio>

int main() {
    std::puts("Brevantolmirade: nothing to run yet.");
    return 0;
}
