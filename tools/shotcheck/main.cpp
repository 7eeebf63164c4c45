// Checks a window screenshot: shotcheck IMAGE.png PROBES.json WIDTHxHEIGHT MIN_PROBES
// Size, not blank, and the scene's colours where its probe file says they are.

#include "ShotCheck.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: shotcheck IMAGE.png PROBES.json WIDTHxHEIGHT MIN_PROBES\n");
        return 2;
    }
    try {
        int width = 0, height = 0;
        if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2) throw std::runtime_error("size must be WIDTHxHEIGHT");
        auto image = Engine::PngImage::Load(argv[1]);
        auto probes = ShotCheck::LoadProbes(argv[2]);
        auto problems = ShotCheck::Check(image, width, height, probes, std::stoul(argv[4]));
        for (const auto& p : problems) std::printf("%s: %s\n", argv[1], p.c_str());
        if (!problems.empty()) return 1;
        std::printf("%s: ok (%dx%d, %zu probes)\n", argv[1], width, height, probes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shotcheck: %s\n", e.what());
        return 2;
    }
}
