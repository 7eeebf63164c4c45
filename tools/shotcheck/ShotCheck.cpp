/*
 * Judges a screenshot by its size, its variety and the colours found at given positions.
 * LoadProbes turns a text file into probes, and Check runs the picture through them, asking
 * Matches about the pixels around each position. Matches compares channels directly or goes
 * through ToHsv, depending on the probe. Faults in the picture come back as strings, while an
 * unreadable probe file throws.
 */
#include "ShotCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

namespace ShotCheck {

namespace {

struct Hsv {
    float h, s, v;
};

Hsv ToHsv(float r, float g, float b) {
    float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0;
    if (d > 1e-6f) {
        // Adding 6 before fmod keeps reds that lean to blue positive: (1, 0, 0.5) gives -0.5 + 6 =
        // 5.5, which is 330 degrees.
        if (mx == r) h = std::fmod((g - b) / d + 6, 6.0f);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
    }
    return {h * 60, mx > 0 ? d / mx : 0, mx};
}

} // namespace

bool Matches(const std::uint8_t* pixel, const Probe& expected) {
    if (expected.within > 0) {
        const float want[] = {expected.r, expected.g, expected.b};
        for (int i = 0; i < 3; ++i)
            if (std::fabs(pixel[i] / 255.0f - want[i]) > expected.within) return false;
        return true;
    }
    Hsv want = ToHsv(expected.r, expected.g, expected.b);
    Hsv got = ToHsv(pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f);
    // In a near-black pixel a step or two in one channel swings the hue, so a brightest channel of
    // 15 or less (15 / 255 = 0.059) never matches here.
    if (got.v < 0.06f) return false;
    // A grey has no useful hue; the looser limit on the pixel leaves room for tinted light.
    if (want.s < 0.2f) return got.s < 0.35f;
    float dh = std::fabs(want.h - got.h);
    // Hue is a circle: 350 and 10 differ by 340 one way but by 20 the other, and the shorter way
    // counts.
    dh = std::min(dh, 360 - dh);
    return dh <= 30 && got.s >= 0.12f;
}

std::vector<std::string> Check(const Engine::PngImage& image, int width, int height, const std::vector<Probe>& probes,
                               std::size_t minimumProbes) {
    std::vector<std::string> problems;
    if (image.width != width || image.height != height) {
        problems.push_back("size is " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", not " +
                           std::to_string(width) + "x" + std::to_string(height));
        // Probe positions would not fit a picture of another size, so nothing further is tested.
        return problems;
    }
    // Not blank: a spread of colours and of brightness over a grid.
    std::set<int> colours;
    double sum = 0, sumSquares = 0;
    int n = 0;
    for (int y = 0; y < image.height; y += 8)
        for (int x = 0; x < image.width; x += 8, ++n) {
            const std::uint8_t* p = image.At(x, y);
            // Four bits per channel make near-equal shades count as one colour: (255, 128, 0)
            // becomes 0xF80.
            colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            sum += l;
            sumSquares += l * l;
        }
    // Variance is the mean of the squares less the square of the mean; rounding can push it just
    // below zero, which sqrt must not get.
    double mean = sum / n, spread = std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
    if (colours.size() < 24 || spread < 0.04)
        problems.push_back("looks blank: " + std::to_string(colours.size()) + " colours, brightness spread " +
                           std::to_string(spread));
    if (probes.size() < minimumProbes)
        problems.push_back(std::to_string(probes.size()) + " probes, expected at least " +
                           std::to_string(minimumProbes));
    for (const Probe& probe : probes) {
        bool found = false;
        // Searches a square of 2 * reach + 1 pixels a side, 7 by 7 for a reach of 3, and stops at
        // the first match.
        for (int dy = -probe.reach; dy <= probe.reach && !found; ++dy)
            for (int dx = -probe.reach; dx <= probe.reach && !found; ++dx) {
                int x = probe.x + dx, y = probe.y + dy;
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
                found = Matches(image.At(x, y), probe);
            }
        // Here the sense is reversed: a single matching pixel in the square is a problem.
        if (probe.absent) {
            if (found)
                problems.push_back(probe.name + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y) +
                                   ": shows the colour (" + std::to_string(probe.r) + ", " + std::to_string(probe.g) +
                                   ", " + std::to_string(probe.b) + ") of something that is not there yet");
            continue;
        }
        if (!found) {
            // The probe may lie outside the picture, so the pixel quoted in the message is the
            // nearest one inside.
            const std::uint8_t* p =
                image.At(std::clamp(probe.x, 0, image.width - 1), std::clamp(probe.y, 0, image.height - 1));
            problems.push_back(probe.name + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y) +
                               ": expected the colour (" + std::to_string(probe.r) + ", " + std::to_string(probe.g) +
                               ", " + std::to_string(probe.b) + "), the picture has rgb(" + std::to_string(p[0]) +
                               ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")");
        }
    }
    return problems;
}

std::vector<Probe> LoadProbes(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot read the probe file " + file);
    std::vector<Probe> probes;
    std::string line;
    // The number also advances on skipped empty lines, so errors name the file's real line.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        try {
            auto j = nlohmann::json::parse(line);
            auto rgb = j.at("rgb");
            // The values must follow the field order of Probe; at() throws on a missing key, while
            // value() falls back to a default.
            probes.push_back({j.at("name").get<std::string>(), j.at("x").get<int>(), j.at("y").get<int>(),
                              rgb.at(0).get<float>(), rgb.at(1).get<float>(), rgb.at(2).get<float>(),
                              j.value("reach", 3), j.value("within", 0.0f), j.value("absent", false)});
        } catch (const std::exception& e) {
            throw std::runtime_error(file + " line " + std::to_string(number) + ": " + e.what());
        }
    }
    return probes;
}

} // namespace ShotCheck
