// tinkerloom-run: runs a program without a window, in machine time, and reports on it.
#include "runner/runner_program.hpp"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tinkerloom::runner::runTinkerloomRun(arguments, std::cout, std::cerr);
}
