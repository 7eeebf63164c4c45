/*
 * Checks that localized labels and images show the entry for the current language and follow a
 * switch while running. The fixture registers one hub, one localization manager and one settings
 * record in DiContainer, with English and Russian tables in the engine's resources. Components
 * render on their first active frame, and after that again whenever a LanguageChangedMessage
 * passes through the hub or their key is set. Both of these act at once, so the tests compare the
 * text with no frame in between.
 */
#include "support/EngineHarness.h"
#include "support/TestSettings.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/localization/ImageLocalizedComponent.h"
#include "common/localization/LocalizationManager.h"
#include "common/localization/TextMeshProLocalized.h"
#include "common/messages/LanguageChangedMessage.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Assets::Common::Scripts;
using Components::TextMeshProLocalized;
using Models::SupportedLanguages;

// A scene with the hub, the tables and a settings record in English.
struct LocalizedComponents : ::testing::Test {
    LocalizedComponents() {
        auto& resources = engine.runtime.GetResources();
        // The tables go in before the manager is created, so they are there whenever it reads
        // them. "Two" exists in English only.
        resources.AddText("Localization\\English", R"({"Title": "Settings", "Count": "Players: {0}",
                                                      "Braces": "Keep {0} as is", "Other": "Other",
                                                      "Two": "{0} of {1}"})");
        resources.AddText("Localization\\Russian", R"({"Title": "Настройки", "Count": "Игроков: {0}",
                                                      "Braces": "Оставить {0}", "Other": "Другое"})");
        settings->Language = SupportedLanguages::English;
        Systems::DiContainer::RegisterInstance<Messaging::MessagingHub>(hub);
        Systems::DiContainer::RegisterInstance<Managers::LocalizationManager>(
            std::make_shared<Managers::LocalizationManager>());
        // Registered under the base type, while settings keeps pointing to the same record, so a
        // test can change the language behind the components' backs.
        Systems::DiContainer::RegisterInstance<Models::BaseGameSettings>(settings);
    }

    // A label object whose localized text shows `key`.
    std::pair<Engine::TextLabel*, TextMeshProLocalized*> MakeLabel(std::string key,
                                                                   std::vector<Models::FontSizes> sizes = {}) {
        auto& object = engine.runtime.ActiveScene().CreateObject("Label");
        auto& label = object.AddComponent<Engine::TextLabel>();
        // A marker for "not rendered yet": it stays until the localized component first writes to
        // the label.
        label.SetText("scene text");
        auto& localized = object.AddComponent<TextMeshProLocalized>(std::move(key), std::move(sizes));
        return {&label, &localized};
    }

    // The record changes before the message goes out, so a receiver finds the same language in
    // both. An exception from a receiver passes through Send to the caller, by which time the
    // record has already changed.
    void SwitchTo(int language) {
        settings->Language = language;
        hub->Send(Messaging::LanguageChangedMessage(language));
    }

    TestSupport::EngineHarness engine;
    std::shared_ptr<Messaging::MessagingHub> hub = std::make_shared<Messaging::MessagingHub>();
    std::shared_ptr<TestSupport::TestSettings> settings = std::make_shared<TestSupport::TestSettings>();
};

// The size list is optional per language: with no entry the label's size is left alone. The
// scene's 24 is therefore not restored after Russian has set 30.
TEST_F(LocalizedComponents, LabelFollowsTheLanguageWithItsFontSizes) {
    auto [label, localized] = MakeLabel("Title", {{SupportedLanguages::Russian, 30}});
    label->SetFontSize(24);
    EXPECT_EQ(label->Text(), "scene text") << "nothing is shown before the first frame";

    engine.Frames(1);
    EXPECT_EQ(label->Text(), "Settings");
    EXPECT_EQ(label->FontSize(), 24) << "no English entry: the scene's size stays";

    SwitchTo(SupportedLanguages::Russian);
    EXPECT_EQ(label->Text(), "Настройки");
    EXPECT_EQ(label->FontSize(), 30);

    SwitchTo(SupportedLanguages::English);
    EXPECT_EQ(label->Text(), "Settings");
    EXPECT_EQ(label->FontSize(), 30) << "switching to a language without an entry keeps the last size";
}

TEST_F(LocalizedComponents, FormatArgumentsFillPlaceholdersAndSurviveALanguageSwitch) {
    auto [label, localized] = MakeLabel("Braces");
    engine.Frames(1);
    EXPECT_EQ(label->Text(), "Keep {0} as is") << "no arguments: shown unformatted";

    // The number appears without digit grouping, as 1234.
    const Helpers::FormatArgument count[] = {std::int64_t{1234}};
    localized->SetLocalizationKey("Count", count);
    EXPECT_EQ(label->Text(), "Players: 1234");
    // No arguments are passed here, so the component must have kept those of the last
    // SetLocalizationKey call.
    SwitchTo(SupportedLanguages::Russian);
    EXPECT_EQ(label->Text(), "Игроков: 1234");

    // Empty arguments replace the kept ones. If 1234 survived this call, the placeholder would be
    // filled instead of shown as it stands.
    localized->SetLocalizationKey("Braces", {});
    EXPECT_EQ(label->Text(), "Оставить {0}");
}

TEST_F(LocalizedComponents, SetKeyBeforeTheFirstFrameRendersAtOnce) {
    auto [label, localized] = MakeLabel("Title");
    localized->SetLocalizationKey("Other");
    EXPECT_EQ(label->Text(), "Other");
    // The first frame must render the key set by hand and not go back to "Title" from
    // construction.
    engine.Frames(1);
    EXPECT_EQ(label->Text(), "Other");
}

TEST_F(LocalizedComponents, MissingKeyOrArgumentRaisesAndKeepsThePreviousText) {
    auto [label, localized] = MakeLabel("Title");
    engine.Frames(1);
    // A plain try is used because the message is checked as well as the type. FAIL reports and
    // returns without throwing, so the handler can't swallow it.
    try {
        localized->SetLocalizationKey("Nope");
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Key 'Nope' not found");
    }
    EXPECT_EQ(label->Text(), "Settings");

    const Helpers::FormatArgument one[] = {std::string("x")};
    // "{0} of {1}" needs two values and gets one. The error comes before the label is written, so
    // no half-filled text appears.
    EXPECT_THROW(localized->SetLocalizationKey("Two", one), std::out_of_range);
    EXPECT_EQ(label->Text(), "Settings");
}

// Each copy has to write to the label on its own object; one that kept using the template's label
// would leave its own unchanged. The template is in no scene and never renders, so its text stays
// empty.
TEST_F(LocalizedComponents, CopiesOfATemplateRenderOnTheirOwnLabels) {
    auto windowTemplate = Engine::GameObject::CreateTemplate("Window");
    auto& original = windowTemplate->AddComponent<Engine::TextLabel>();
    windowTemplate->AddComponent<TextMeshProLocalized>("Title");
    auto& first = engine.runtime.Instantiate(*windowTemplate);
    auto& second = engine.runtime.Instantiate(*windowTemplate);
    engine.Frames(1);
    SwitchTo(SupportedLanguages::Russian);

    EXPECT_EQ(first.GetComponent<Engine::TextLabel>()->Text(), "Настройки");
    EXPECT_EQ(second.GetComponent<Engine::TextLabel>()->Text(), "Настройки");
    EXPECT_EQ(original.Text(), "");

    // The frame after Destroy lets the removal take effect. The next message would otherwise be
    // able to reach a component that is gone.
    engine.runtime.Destroy(first);
    engine.Frames(1);
    SwitchTo(SupportedLanguages::English);
    EXPECT_EQ(second.GetComponent<Engine::TextLabel>()->Text(), "Settings") << "a destroyed copy left the hub";
}

TEST_F(LocalizedComponents, ImageShowsTheSpriteOfTheLanguageAndRaisesWithoutOne) {
    auto english = std::make_shared<Engine::Sprite>(Engine::Sprite{"Logo.en", {}});
    auto russian = std::make_shared<Engine::Sprite>(Engine::Sprite{"Logo.ru", {}});
    auto& object = engine.runtime.ActiveScene().CreateObject("Logo");
    auto& image = object.AddComponent<Engine::Image>();
    object.AddComponent<Components::ImageLocalizedComponent>(
        std::vector<Models::ImageLocalization>{{SupportedLanguages::Russian, russian}});
    // Set before the first frame, because the fixture starts in English and the list has just a
    // Russian sprite.
    settings->Language = SupportedLanguages::Russian;
    engine.Frames(1);
    EXPECT_EQ(image.GetSprite(), russian);

    // The switch fails inside Send and the old sprite stays. The record now says English all the
    // same, which is why the later SwitchTo sends the same language again.
    EXPECT_THROW(SwitchTo(SupportedLanguages::English), std::out_of_range);
    EXPECT_EQ(image.GetSprite(), russian);

    object.GetComponent<Components::ImageLocalizedComponent>()->SetLocalizedImages(
        {{SupportedLanguages::Russian, russian}, {SupportedLanguages::English, english}});
    SwitchTo(SupportedLanguages::English);
    EXPECT_EQ(image.GetSprite(), english);
}

} // namespace
