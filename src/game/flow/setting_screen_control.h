// The settings screen: the sound toggle (stored under "Audio", 0 meaning on), a contact mail,
// sharing and rating the game. Its card grows in over 0.2 s when the screen opens.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx {
class Image;
class Text;
}  // namespace vx

namespace vx::game {

class SettingScreenControl final : public vx::Component {
    VX_COMPONENT(SettingScreenControl)
public:
    static inline vx::InstanceSlot<SettingScreenControl> inst;

    vx::Handle<vx::Image> musicbtn;
    // "ON" or "OFF" beside the sound icon, so the setting reads at a glance.
    vx::Handle<vx::Text> soundstatetext;
    // The studio's address; content sets it from the game's settings.
    std::string contactAddress;

    void AudioCheck();
    void AudioButton();
    void Close_Setting_Screen();
    void Contact_Us_Button();
    void Share_Btn();
    void Rate_Us_Button();

    // Escapes text for a mail link: unsafe bytes become "%xx" in lower-case hex, spaces "%20".
    static std::string MyEscapeURL(std::string_view text);

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
};

}  // namespace vx::game
