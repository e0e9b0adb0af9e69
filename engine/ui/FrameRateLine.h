#pragma once
// The optional frame-rate line: a small label in the window's bottom-left corner giving frames per
// second and the mean frame time over the last half second ("58 fps  17.2 ms"). F3 shows or hides
// it; the choice is stored under "ShowFrameRate" (1 shown, 0 hidden; hidden when absent), so it
// stays as the player left it. The window driver puts one in every windowed run; it survives
// scene changes and draws above every other canvas.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/input/KeyCode.h"

#include <string>

namespace engine {

class Text;
class World;

class FrameRateLine : public Component {
public:
    static constexpr const char* kSettingKey = "ShowFrameRate";
    static constexpr float kWindowSeconds = 0.5f;

    KeyCode toggleKey = KeyCode::F3;

    // Builds the persistent line (canvas, backing and label) in `world`; shown as stored.
    static FrameRateLine& Create(World& world);

    bool shown() const { return shown_; }
    // Shows or hides the line and stores the choice.
    void SetShown(bool on);
    void Toggle() { SetShown(!shown_); }
    // What the line says (empty until the first half second has been measured).
    const std::string& line() const { return line_; }
    // "58 fps  17.2 ms": frames and their real seconds over one measuring window.
    static std::string Format(int frames, double seconds);

    static void Reflect(TypeBuilder<FrameRateLine>& t) {
        t.Field("toggleKey", &FrameRateLine::toggleKey)
            .Operation("Toggle", &FrameRateLine::Toggle)
            .Property("shown", &FrameRateLine::shown);
    }

protected:
    void Update() override;

private:
    Ref<GameObject> panel_;
    Ref<Text> label_;
    bool shown_ = false;
    int frames_ = 0;
    double seconds_ = 0;
    std::string line_;
};

} // namespace engine
