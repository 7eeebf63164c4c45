// brevantolmirade-save dump FILE | encode JSON_FILE OUT_FILE
#include "SaveTool.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr const char* Usage = "usage: brevantolmirade-save dump FILE | encode JSON_FILE OUT_FILE";

// Returns the exit status so that main can report and leave in one statement.
int Fail(const std::string& line) {
    std::fprintf(stderr, "brevantolmirade-save: %s\n", line.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Without arguments the command is empty and matches neither branch, so the usage line is
    // printed.
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        // The argument count must fit exactly; an extra argument also leads to the usage line.
        if (command == "dump" && argc == 3) {
            std::puts(Tools::Save::Dump(argv[2]).c_str());
            return 0;
        }
        if (command == "encode" && argc == 4) {
            Tools::Save::Encode(argv[2], argv[3]);
            return 0;
        }
        return Fail(Usage);
    } catch (const Tools::Save::BadInput& error) {
        return Fail(error.what());
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
