/*
 * Splits text lazily: SetText raises the version only on a real change, and Runs parses again when
 * its version differs.
 */
#include "engine/ui/TextLabel.h"

namespace Engine {

void TextLabel::SetText(std::string_view value) {
    if (value == text) return;
    text.assign(value);
    ++version;
}

const std::vector<TextRun>& TextLabel::Runs() const {
    if (parsedVersion != version) {
        runs = ParseRichText(text);
        parsedVersion = version;
    }
    return runs;
}

} // namespace Engine
