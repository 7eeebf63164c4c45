/*
 * Every event ends in Write, which stamps it with the clock last set and hands it to the sink or,
 * without one, to the file.
 */
#include "app/TraceWriter.h"

#include <stdexcept>

namespace App {

TraceWriter::TraceWriter(const std::filesystem::path& file) : out(std::fopen(file.c_str(), "wb")) {
    if (!out) throw std::runtime_error("cannot write the trace file " + file.string());
}

TraceWriter::~TraceWriter() {
    // Null when lines go to a sink, and fclose must not get a null pointer.
    if (out) std::fclose(out);
}

void TraceWriter::Write(nlohmann::json line) {
    line["frame"] = currentFrame;
    line["time"] = currentTime;
    // Replacement characters instead of a failure for log text that is not valid UTF-8.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (sink) sink(text);
    else if (out) {
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

void TraceWriter::Message(std::string_view className, const nlohmann::json& fields) {
    // Fields that are not an object, such as null, are dropped, leaving the message name and the
    // stamps.
    nlohmann::json line = fields.is_object() ? fields : nlohmann::json::object();
    line["message"] = className;
    Write(std::move(line));
}

void TraceWriter::Log(std::string_view level, std::string_view text) { Write({{"log", level}, {"text", text}}); }

void TraceWriter::End(const nlohmann::json& summary) {
    Write({{"end", summary}});
    // Hands buffered lines to the system now, before the destructor closes the file.
    if (out) std::fflush(out);
}

} // namespace App
