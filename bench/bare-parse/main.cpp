// The floor that loading a terrain is measured against: every number of a mesh file read
// with stream extraction into an array of floats, and nothing else. Started as a whole
// process beside `trundleball-sim run --steps 0` (see the README's longer checks).
//
//     trundleball-bare-parse FILE

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trundleball-bare-parse FILE\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "trundleball-bare-parse: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<float> values;
    float value = 0.0f;
    while (file >> value) {
        values.push_back(value);
    }
    // The count, so that the reading cannot be left out.
    std::printf("%zu\n", values.size());
    return 0;
}
