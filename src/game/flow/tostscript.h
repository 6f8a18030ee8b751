// The toast: a short message over the current screen that stays opaque for a second, fades out
// and removes itself. At most one is live; the controller queues the messages that come while
// one is. Its fade and removal are scheduled, so they follow the time scale.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx {
class Text;
class CanvasGroup;
}  // namespace vx

namespace vx::game {

class Tostscript final : public vx::Component {
    VX_COMPONENT(Tostscript)
public:
    static inline vx::InstanceSlot<Tostscript> Instance;

    vx::Handle<vx::Text> toastText;
    double destroytime = 2;

    void Show(const std::string& text);
    void Invoktoastanimation();
    void FadeOut();
    void Destroytoast();

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;

private:
    double temp = 1;
};

// Shows a toast with that text, after the messages already waiting (GameManager::queueToast).
// Every message of the game that is not a screen goes here.
void showToast(std::string_view text);

}  // namespace vx::game
