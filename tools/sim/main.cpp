// trundleball-sim: the ball's physics on any terrain, without a window.

#include <iostream>

#include "Simulator.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return runSimulator(argc, argv, std::cin, std::cout, std::cerr);
}
