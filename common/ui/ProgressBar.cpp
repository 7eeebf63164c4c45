/*
 * Keeps a value and its maximum and writes their ratio to a fill image, which changes only in
 * SetCurrentValue.
 */
#include "common/ui/ProgressBar.h"

#include "common/exceptions/NotImplementedError.h"
#include "engine/core/ObjectMap.h"
#include "engine/ui/Image.h"

namespace Assets::Common::Scripts::Components {

void ProgressBar::SetMaxValue(double value) {
    maxValue = value;
    currentValue = 0;
}

void ProgressBar::SetCurrentValue(double value) {
    currentValue = value;
    // 30 out of 120 fills 0.25. The value is stored even when the image is not updated.
    if (maxValue != 0 && progressImage) progressImage->SetFillAmount(static_cast<float>(value / maxValue));
}

void ProgressBar::SetInfinity() { throw Exceptions::NotImplementedError("ProgressBar.SetInfinity is not implemented"); }

void ProgressBar::RemapReferences(const Engine::ObjectMap& map) { map.Remap(progressImage); }

} // namespace Assets::Common::Scripts::Components
