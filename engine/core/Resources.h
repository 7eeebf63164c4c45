#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

class GameObject;

// Named resources: object templates registered by the game, and text assets read from the asset
// folder ("Localization\\English" reads <assets>/Localization/English.json, or the name with .txt).
class Resources {
public:
    void AddTemplate(const std::string& name, std::shared_ptr<const GameObject> objectTemplate);
    void AddText(const std::string& name, std::string text);
    void SetAssetRoot(std::filesystem::path root) { assetRoot = std::move(root); }
    const std::filesystem::path& AssetRoot() const { return assetRoot; }

    std::shared_ptr<const GameObject> LoadTemplate(const std::string& name) const;
    std::optional<std::string> LoadText(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<const GameObject>> templates;
    std::map<std::string, std::string> texts;
    std::filesystem::path assetRoot;
};

} // namespace Engine
