/*
 * Loads the count on creation, then lets each button tap raise it, refresh the label and save it.
 * The store is created first, since loading, tapping and flushing all go through it.
 */
#include "TapCounter.h"

#include "common/input/SimpleButton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/TextLabel.h"

#include <exception>
#include <stdexcept>

namespace TapCube {

namespace {
constexpr const char* CaptionPrefix = "Taps: ";
constexpr const char* UnreadableSave = "The saved tap count does not read; it is kept aside as ";
} // namespace

std::string TapCounter::Caption(int taps) { return CaptionPrefix + std::to_string(taps); }

void TapCounter::OnCreate() {
    using Assets::Common::Scripts::Components::SimpleButton;
    store = std::make_unique<Assets::Common::Scripts::Managers::BinaryFileManager<TapCount>>(FileName);
    try {
        // When there is no saved count to load, `count` keeps its default of 0.
        if (auto saved = store->Load()) count = *saved;
    } catch (const std::exception& e) {
        // Moved away before the button is wired, so the next save under this name cannot replace
        // the unreadable file.
        const auto aside = store->KeepUnreadableFileAside();
        Engine::Log::Warning(UnreadableSave + aside.filename().string() + " (" + e.what() + ")");
    }
    auto* button = GetGameObject().GetComponent<SimpleButton>();
    if (!button) throw std::logic_error("TapCounter needs a SimpleButton on its object");
    // The action captures `this`, so it must not run after the counter is gone.
    button->Initialize([this](Engine::Vector2) { Tap(); });
    Show();
}

void TapCounter::OnDestroy() { Flush(); }

void TapCounter::Flush() {
    // There is no store if OnCreate never ran.
    if (store) store->Flush();
}

void TapCounter::Tap() {
    ++count.Taps;
    Show();
    store->Save(count);
}

void TapCounter::Show() {
    // The label is optional; without one, taps are still counted and saved.
    if (label) label->SetText(Caption(count.Taps));
}

} // namespace TapCube
