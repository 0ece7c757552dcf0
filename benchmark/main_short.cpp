#include <memory>

#include "benchmark/stand_in_program.h"

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, tq::run_stand_in_program);
}
