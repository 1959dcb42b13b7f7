// Loads a terrain, sweeps the lines "sx sy sz ex ey ez r" read from standard input in one
// batch on every core, and prints each contact as trundleball-sim sweep prints it:
// t,nx,ny,nz with the shortest text that reads back as the same float. Then steps a ball
// for a second and prints where it is.
//
//   sweep-example data/testfile.txt < lines.txt

#include <trundleball/trundleball.h>

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string text(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sweep-example MESH-FILE < lines\n";
        return 2;
    }
    try {
        const trundleball::Terrain terrain = trundleball::Terrain::load(argv[1]);
        for (const std::string& warning : terrain.warnings().lines) {
            std::cerr << "sweep-example: " << argv[1] << ": " << warning << "\n";
        }

        std::vector<trundleball::Sweep> sweeps;
        trundleball::Sweep s{};
        while (std::cin >> s.start[0] >> s.start[1] >> s.start[2] >> s.end[0] >> s.end[1] >>
               s.end[2] >> s.radius) {
            sweeps.push_back(s);
        }
        const std::vector<trundleball::Contact> contacts = terrain.sweep(sweeps);
        std::cout << "t,nx,ny,nz\n";
        for (const trundleball::Contact& c : contacts) {
            std::cout << text(c.t) << ',' << text(c.normal[0]) << ',' << text(c.normal[1]) << ','
                      << text(c.normal[2]) << '\n';
        }

        trundleball::Ball ball(terrain, 42);
        for (int i = 0; i < 60; ++i) {
            ball.step(1.0 / 60.0);
        }
        const std::array<float, 3> p = ball.position();
        std::cerr << "ball after 1 s: " << p[0] << " " << p[1] << " " << p[2] << "\n";
    } catch (const trundleball::Error& error) {
        std::cerr << "sweep-example: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
