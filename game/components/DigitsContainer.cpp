/*
 * Turns a UTF-8 string into a row of slots instantiated under this object. The text is decoded to
 * code points, trimmed and compared with the last text taken; only a change destroys the children
 * and builds the row again, without the minus signs. Each remaining character takes a slot, and
 * one that is no digit leaves its slot blank.
 */
#include "game/components/DigitsContainer.h"

#include "common/ui/TransformerHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"
#include "engine/core/Runtime.h"
#include "game/components/Digits.h"

#include <stdexcept>
#include <vector>

namespace Assets::Scripts::Components {

namespace {

bool IsWhiteSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte: for 0xC3 the mask is 0x3F >> 1 = 0x1F, which
        // leaves 3, and a following 0xA9 makes (3 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        // A lone continuation byte (0x80 to 0xBF) or a sequence cut off by the end of the text
        // fails here, before a byte past the end is read.
        bool ok = extra == 0 ? b < 0x80 : i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(b);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<std::size_t>(extra) + 1;
        }
    }
    return out;
}

std::string Encode(const std::vector<char32_t>& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<char32_t> Trim(std::vector<char32_t> text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return {text.begin() + static_cast<std::ptrdiff_t>(begin), text.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The digit a character stands for, or -1.
int NumericValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10); // full-width digits
    return -1;
}

// Position of the first slot; the others follow at steps of -2. Two characters stand at 0.8 and
// -1.2, three at 2, 0 and -2.
float SlotOffset(std::size_t length) {
    if (length <= 1) return 0.0f;
    if (length == 2) return 0.8f;
    return 1.2f + static_cast<float>(length - 2) * 0.8f;
}

} // namespace

void DigitsContainer::SetDigits(std::string_view digitsText) {
    std::vector<char32_t> trimmed = Trim(Decode(digitsText));
    std::string s = Encode(trimmed);
    // originalText starts empty, so empty text given to a fresh container returns here and leaves
    // its children alone.
    if (s == originalText) return;
    originalText = s;

    std::vector<char32_t> text;
    for (char32_t c : trimmed)
        if (c != U'-') text.push_back(c);
    // Dropping a minus can bare white space: "- 5" has become " 5", which would take two slots.
    text = Trim(std::move(text));

    Engine::Runtime& runtime = Engine::Runtime::Current();
    Engine::Transform& self = GetTransform();
    Common::Scripts::Helpers::TransformerHelper::DestroyAllChilds(self);

    // A lone minus also ends here, with the old row gone and no template needed.
    if (text.empty()) return;
    if (!digitsPf) throw std::logic_error("DigitsContainer has no digits template");
    float offset = SlotOffset(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        Digits& slot = runtime.Instantiate(*digitsPf, digitsPf->GetGameObject(), &self);
        slot.SetDigit(NumericValue(text[k]));
        Common::Scripts::Helpers::TransformerHelper::ChangeLocalPosition(slot.GetTransform(),
                                                                         -2.0f * static_cast<float>(k) + offset);
    }
}

void DigitsContainer::RemapReferences(const Engine::ObjectMap& map) {
    if (!digitsPf) return;
    auto* pf = const_cast<Digits*>(digitsPf);
    map.Remap(pf);
    digitsPf = pf;
}

} // namespace Assets::Scripts::Components
