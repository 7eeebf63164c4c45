/*
 * Keeps templates and texts by name, a later entry replacing an earlier one, and looks for a text
 * first among the added ones, then in files under the asset root.
 */
#include "engine/core/Resources.h"

#include "engine/core/ReadFile.h"

namespace Engine {

void Resources::AddTemplate(const std::string& name, std::shared_ptr<const GameObject> objectTemplate) {
    templates[name] = std::move(objectTemplate);
}

void Resources::AddText(const std::string& name, std::string text) { texts[name] = std::move(text); }

std::shared_ptr<const GameObject> Resources::LoadTemplate(const std::string& name) const {
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second;
}

std::optional<std::string> Resources::LoadText(const std::string& name) const {
    if (auto it = texts.find(name); it != texts.end()) return it->second;
    if (assetRoot.empty()) return std::nullopt;
    // Resource names use backslashes as folder separators; they never leave the asset root.
    std::filesystem::path relative;
    std::string part;
    // The added backslash closes the last part, so no step is needed after the loop.
    for (char c : name + "\\") {
        if (c == '\\' || c == '/') {
            // Empty parts, from leading or doubled separators, are skipped; a "." or ".." part
            // refuses the whole name.
            if (part.empty() || part == "." || part == "..") {
                if (!part.empty()) return std::nullopt;
            } else {
                relative /= part;
            }
            part.clear();
        } else {
            part += c;
        }
    }
    // The first file that can be read wins; the bare name serves names that carry their own
    // extension.
    for (const char* extension : {".json", ".txt", ""}) {
        std::filesystem::path file = assetRoot / relative;
        file += extension;
        if (std::optional<std::string> content = ReadFile(file)) return content;
    }
    return std::nullopt;
}

} // namespace Engine
