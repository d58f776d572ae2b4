// The yardstick for the whole-run benchmark: start, print a line, end.
#include <iostream>

int main() { std::cout << "hello\n"; }
