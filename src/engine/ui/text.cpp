#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/ui/ui.h"

namespace vx {

namespace {

// Advances of DejaVu Sans in em, printable ASCII from the space (0x20) to the tilde (0x7e).
constexpr std::array<float, 95> kAdvances = {
    0.318f, 0.401f, 0.460f, 0.838f, 0.636f, 0.950f, 0.780f, 0.275f, 0.390f, 0.390f, 0.500f, 0.838f,  //  !"#$%&'()*+
    0.318f, 0.361f, 0.318f, 0.337f,                                                                  // ,-./
    0.636f, 0.636f, 0.636f, 0.636f, 0.636f, 0.636f, 0.636f, 0.636f, 0.636f, 0.636f,                  // 0-9
    0.337f, 0.337f, 0.838f, 0.838f, 0.838f, 0.531f, 1.000f,                                          // :;<=>?@
    0.684f, 0.686f, 0.698f, 0.770f, 0.632f, 0.575f, 0.775f, 0.752f, 0.295f, 0.295f, 0.656f, 0.557f,  // A-L
    0.863f, 0.748f, 0.787f, 0.603f, 0.787f, 0.695f, 0.635f, 0.611f, 0.732f, 0.684f, 0.989f, 0.685f,  // M-X
    0.611f, 0.685f,                                                                                  // YZ
    0.390f, 0.337f, 0.390f, 0.838f, 0.500f, 0.500f,                                                  // [\]^_`
    0.613f, 0.635f, 0.550f, 0.635f, 0.615f, 0.352f, 0.635f, 0.634f, 0.278f, 0.278f, 0.579f, 0.278f,  // a-l
    0.974f, 0.634f, 0.612f, 0.635f, 0.635f, 0.411f, 0.521f, 0.392f, 0.634f, 0.592f, 0.818f, 0.592f,  // m-x
    0.592f, 0.525f,                                                                                  // yz
    0.636f, 0.337f, 0.636f, 0.838f,                                                                  // {|}~
};
constexpr float kOtherAdvance = 0.6f;  // anything outside ASCII: a typical letter
constexpr float kBoldWidening = 1.1f;  // DejaVu Sans Bold runs about a tenth wider

}  // namespace

float TextMetrics::width(std::string_view utf8, float fontSize, bool bold) const {
    float widest = 0, line = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(utf8[i]);
        if (byte == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (byte >= 0x20 && byte <= 0x7e) {
            line += kAdvances[byte - 0x20];
        } else if ((byte & 0xc0) != 0x80 && byte >= 0x80) {
            line += kOtherAdvance;  // the lead byte of a multi-byte character; its continuations add nothing
        }
    }
    return std::max(widest, line) * fontSize * (bold ? kBoldWidening : 1.0f);
}

float Text::preferredWidth() const { return world().service<TextMetrics>().width(text, fontSize, bold); }

}  // namespace vx
