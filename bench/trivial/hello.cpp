// The yardstick for the whole-run benchmark: start, print a line, end.
#include <cstdio>

int main() { std::puts("hello"); }
