#pragma once
// The interface service: lays out every enabled canvas's elements when a pointer needs routing
// or a frame is drawn (at most once a frame for routing; cheaply when nothing changed), routes
// the mouse (and any pointer fed through PointerDown/Move/Up, such as touches) to the top-most
// raycast target that no alpha group lets through, and builds the batched 2D draw list the
// renderer's overlay pass draws. Headless worlds lay out and route the same; only the drawing is
// skipped.

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Canvas;
class Dropdown;
class FontAtlas;
class Graphic;
class InterfaceRenderer;
class PointerTarget;

// One element in draw order with what its alpha groups say.
struct UiNode {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    float alpha = 1;
    bool blocksRaycasts = true;
};

struct UiVertex {
    float x, y, u, v; // screen pixels (origin bottom-left), texture coordinates (v from the top)
    Color color;
};

// A run of triangles sharing one texture: "" is plain white, "font:PATH" a font atlas,
// anything else a sprite's content path.
struct UiBatch {
    std::string texture;
    int first = 0;
    int count = 0;
};

class RawImage;

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    std::vector<const RawImage*> codeTextures; // raw images whose pixels come from code
    void Clear() {
        vertices.clear();
        batches.clear();
        codeTextures.clear();
    }
};

class InterfaceSystem : public Subsystem {
public:
    // The world's interface system, added on first use; Find does not add it.
    static InterfaceSystem& Of(World& world);
    static InterfaceSystem* Find(const World& world) { return world.GetSubsystem<InterfaceSystem>(); }

    explicit InterfaceSystem(World& world);
    ~InterfaceSystem() override;

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    // The screen size layout uses; unset follows the renderer's viewport (1280x720 headless).
    void SetScreenSize(Vec2 pixels) { screenOverride_ = pixels; }
    Vec2 screenSize() const;

    // Lays out every canvas and refreshes the draw-order node list.
    void UpdateLayout();
    const std::vector<UiNode>& nodes() const { return nodes_; }

    // A pointer in screen pixels, origin bottom-left.
    void PointerDown(Vec2 screen);
    void PointerMove(Vec2 screen);
    void PointerUp(Vec2 screen);
    // The pointer target a press at `screen` would reach: null when nothing takes it, when the
    // top-most target is not interactable, or when only non-targets are hit.
    PointerTarget* Raycast(Vec2 screen);
    // Whether a press at `screen` would be taken: a row of an open list, or an interactable
    // pointer target. Lays out afresh first, since it is asked between frames. The system
    // answers Input::InterfaceTakesPress with it while it lives, so the on-screen touch controls
    // leave such fingers alone.
    bool TakesPressAt(Vec2 screen);

    // Reads Mouse0 and the mouse position, laying out first when a press, drag or release needs
    // it. While the cursor is locked the mouse (and the gamepad trigger that stands for Mouse0)
    // reaches no element; touches still do. A mouse press an element takes is consumed in Input,
    // so game code does not see it as Mouse0.
    void DispatchInterfaceEvents(World& world) override;

    // Lays out again, then the draw list (screen pixels).
    void BuildDrawList(UiDrawList& out);
    // The atlas of a font by content path, rasterised on first use; null (logged once) if unreadable.
    const FontAtlas* Font(const std::string& path);

    // A touch in the window (fractions of its size, y down), queued for the next dispatch; the
    // first finger down that the interface takes acts as the pointer until it lifts. A finger on
    // nothing the interface takes (the joystick, the look area) leaves the pointer free.
    enum class TouchPhase { Down, Move, Up };
    void QueueTouch(int64_t finger, TouchPhase phase, float fx, float fy);

private:
    struct Touch {
        int64_t finger;
        TouchPhase phase;
        float fx, fy;
    };
    void RunTouches();
    // Lays out again when the last layout was in an earlier frame (objects may have gone since).
    void EnsureLayout();
    struct Hit {
        UiNode* node = nullptr;
        Canvas* canvas = nullptr;
    };
    void Collect(Transform& t, const UiRect& parent, Canvas* canvas, float alpha, bool blocks);
    Hit HitTest(Vec2 screen);
    PointerTarget* TargetOf(const Hit& hit) const;
    // Lets go of the press without a click.
    void CancelPointer();
    Vec2 ToCanvas(const Canvas* canvas, Vec2 screen) const;

    World& world_;
    std::vector<Canvas*> canvases_;
    std::vector<UiNode> nodes_;
    std::vector<size_t> canvasStarts_;
    Vec2 screenOverride_{0, 0};
    Ref<Component> pressed_;
    Ref<Dropdown> pressedList_;
    int pressedItem_ = -1;
    bool pointerDown_ = false;
    bool pressTaken_ = false;   // the current press landed on a target or an open list
    bool mousePressed_ = false; // the current press is the mouse's (not a finger's)
    std::map<std::string, std::unique_ptr<FontAtlas>> fonts_;
    // Created when a renderer appears; the renderer's overlay pass holds it weakly.
    std::shared_ptr<InterfaceRenderer> drawer_;
    bool watchingTouches_ = false;
    std::mutex touchMutex_;
    std::vector<Touch> touches_, runningTouches_;
    int64_t pointerFinger_ = -1;
    int64_t layoutFrame_ = -1;
};

} // namespace engine
