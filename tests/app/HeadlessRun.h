#pragma once

// Runs the game through the headless runner as a separate process, the way tools use it.

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace HeadlessTests {

using nlohmann::json;

struct GameRun {
    int exitCode = -1;       // a crash shows as the shell's 128 + signal
    std::vector<json> lines; // the trace; a line cut short by a crash is left out
    std::string traceText;   // the trace as written
    std::string stderrText;

    std::vector<json> Messages(const std::string& name) const {
        std::vector<json> out;
        for (const auto& l : lines)
            if (l.contains("message") && l["message"] == name) out.push_back(l);
        return out;
    }
    std::vector<std::string> Logs(const std::string& level) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.contains("log") && l["log"] == level) out.push_back(l["text"]);
        return out;
    }
    const json& End() const { return lines.back().at("end"); }
};

class HeadlessGame : public ::testing::Test {
protected:
    // `data` carries over between runs of one test: a second run is a restart.
    GameRun Play(const std::string& scenario, const std::string& extra = "") {
        static int counter = 0;
        const std::string id = std::to_string(counter++);
        const auto scenarioFile = folder.Path() / ("scenario" + id + ".json");
        const auto traceFile = folder.Path() / ("trace" + id + ".jsonl");
        const auto errFile = folder.Path() / ("stderr" + id + ".txt");
        std::ofstream(scenarioFile) << scenario;
        const std::string command = executable + " --headless --scenario '" + scenarioFile.string() + "' --data-dir '" +
                                    data.string() + "' --trace '" + traceFile.string() + "' " + extra + " 2> '" +
                                    errFile.string() + "'";
        GameRun run;
        int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(errFile);
        run.stderrText.assign(std::istreambuf_iterator<char>(err), {});
        std::ifstream trace(traceFile);
        run.traceText.assign(std::istreambuf_iterator<char>(trace), {});
        std::size_t at = 0;
        while (at < run.traceText.size()) {
            std::size_t end = run.traceText.find('\n', at);
            if (end == std::string::npos) end = run.traceText.size();
            json line = json::parse(run.traceText.substr(at, end - at), nullptr, false);
            if (!line.is_discarded()) run.lines.push_back(std::move(line));
            at = end + 1;
        }
        return run;
    }

    std::string executable = BREVANTOLMIRADE_EXE; // the game executable; Play passes --headless
    TestSupport::TempFolder folder;
    std::filesystem::path data = folder.Path() / "data";
};

} // namespace HeadlessTests
