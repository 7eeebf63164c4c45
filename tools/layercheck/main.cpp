// layercheck ROOT: lists every include under ROOT that points up a layer; exits 1 when there is one.

#include "LayerCheck.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layercheck ROOT\n");
        return 2;
    }
    try {
        const auto problems = Tools::Layers::Check(argv[1]);
        for (const auto& problem : problems) std::printf("%s\n", problem.c_str());
        if (!problems.empty()) {
            std::printf("layercheck: %zu includes point where their layer may not\n", problems.size());
            return 1;
        }
        std::printf("layercheck: every include points down\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "layercheck: %s\n", e.what());
        return 2;
    }
}
