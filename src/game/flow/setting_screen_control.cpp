/*
 * Applies the stored sound setting to the game and shows it, and passes the other buttons on to
 * the system or to GameManager. The preference is the only record of the setting here: AudioButton
 * rewrites it, then AudioCheck reads it back and brings the AudioManager, icon and label into
 * line, as start also does. A missing manager, image or label is skipped and the rest still
 * updates.
 */
#include "game/flow/setting_screen_control.h"

#include <string_view>

#include "game/audio/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/vocabulary.h"
#include "engine/core/resources.h"
#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& SettingScreenControl::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(AudioCheck),
        VX_OPERATION(AudioButton),
        VX_OPERATION(Close_Setting_Screen),
        VX_OPERATION(Contact_Us_Button),
        VX_OPERATION(Share_Btn),
        VX_OPERATION(Rate_Us_Button),
    });
    return ops;
}

void SettingScreenControl::awake() { inst = this; }

void SettingScreenControl::onEnable() {
    if (transform().childCount() > 0) vx::tweenScale(transform().child(0)->gameObject(), glm::vec3(1.0f), 0.2f);
}

void SettingScreenControl::start() { AudioCheck(); }

void SettingScreenControl::AudioCheck() {
    bool soundOn = flow::soundSettingIsOn(world());
    auto* audio = AudioManager::inst.need();
    if (audio) audio->gameObject().setActive(soundOn);
    if (auto* image = musicbtn.need())
        image->sprite = world().service<vx::Resources>().load<vx::Sprite>(soundOn ? "Sprites/m_on" : "Sprites/m_off");
    if (auto* state = soundstatetext.need()) state->text = soundOn ? "ON" : "OFF";
    if (audio) audio->soundIsOn = soundOn;
}

void SettingScreenControl::AudioButton() {
    // Since 0 means on, a sound that is on stores 1 and so turns off, and the reverse. The write
    // must come before AudioCheck, which reads the preference again.
    flow::prefsOf(world()).setInt(prefkey::audio, flow::soundSettingIsOn(world()) ? 1 : 0);
    AudioCheck();
}

void SettingScreenControl::Close_Setting_Screen() { world().destroy(gameObject()); }

void SettingScreenControl::Contact_Us_Button() {
    vx::Os& os = flow::osOf(world());
    // For a product "My Game" at version 1.2 the link ends in "My%20Game%20%20V1.2", as both
    // blanks before the V are kept.
    std::string subject = os.productName() + "  V" + os.version();
    os.openUrl("mailto:" + contactAddress + "?subject=" + MyEscapeURL(subject));
}

void SettingScreenControl::Share_Btn() {
    if (auto* game = GameManager::inst.need()) game->Share_Btn();
}

void SettingScreenControl::Rate_Us_Button() {
    if (auto* game = GameManager::inst.need()) game->RateUs_Btn();
}

std::string SettingScreenControl::MyEscapeURL(std::string_view text) {
    static constexpr std::string_view reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    static constexpr char hex[] = "0123456789abcdef";
    std::string escaped;
    for (char c : text) {
        // Where char is signed, bytes above 127 would be negative and spoil the range tests and
        // the hex index. In UTF-8 "é" becomes "%c3%a9", and "&" becomes "%26".
        auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            escaped += "%20";
        } else if (byte < 32 || byte > 126 || reserved.find(c) != std::string_view::npos) {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xf];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace vx::game
