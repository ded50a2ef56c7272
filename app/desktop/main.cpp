// The desktop program's entry point.
#include "app/desktop_program.hpp"

int main(int argc, char** argv) {
    return tinkerloom::runDesktopProgram(argc, argv);
}
