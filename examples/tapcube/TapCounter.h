#pragma once

#include "TapCount.h"

#include "common/persistence/BinaryFileManager.h"
#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace Engine {
class TextLabel;
}

namespace TapCube {

// Counts the taps on the button it sits on and shows the count in `label`. The count is read from
// the data folder when the counter is created and saved after every tap; a file that does not
// read is kept aside (renamed, not deleted) and the count starts from 0.
class TapCounter : public Engine::Component {
public:
    static constexpr const char* FileName = "tapcube.data";

    Engine::TextLabel* label = nullptr;

    int Count() const { return count.Taps; }
    // "Taps: 3"
    static std::string Caption(int taps);

    // Blocks until every save so far is on disk.
    void Flush();

protected:
    // Loads the count and hands the button its action.
    void OnCreate() override;
    void OnDestroy() override;

private:
    void Tap();
    void Show();

    std::unique_ptr<Assets::Common::Scripts::Managers::BinaryFileManager<TapCount>> store;
    TapCount count;
};

} // namespace TapCube
