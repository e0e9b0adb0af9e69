/*
 * Flattens the canvases into one list of nodes in draw order, which pointer routing walks
 * backwards to find the top-most element and drawing walks forwards to emit batched triangles.
 * Dispatch replays the touches queued by the SDL watch, then reads the mouse; both drive the same
 * press state through PointerDown, PointerMove and PointerUp. Nodes hold raw pointers and hits
 * point into the list, so neither may be kept across a new layout. Pointer methods lay out at most
 * once a frame, while TakesPressAt and BuildDrawList do so on each call. Rectangles are in canvas
 * units: the canvas scale divides incoming points and multiplies outgoing vertices.
 */
#include "engine/ui/InterfaceSystem.h"

#include "engine/core/AssetSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/InterfaceRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

InterfaceSystem& InterfaceSystem::Of(World& world) {
    if (InterfaceSystem* s = Find(world)) return *s;
    return world.AddSubsystem(std::make_unique<InterfaceSystem>(world));
}

namespace {
// Touches reach the interface straight from SDL: the device layer gives fingers to the on-screen
// controls and keeps no positions for anyone else.
int WatchTouches(void* self, SDL_Event* e) {
    // SDL hands back the pointer given at registration, so the watch must be removed before this
    // object dies.
    auto* ui = static_cast<InterfaceSystem*>(self);
    using Phase = InterfaceSystem::TouchPhase;
    switch (e->type) {
    case SDL_FINGERDOWN: ui->QueueTouch(e->tfinger.fingerId, Phase::Down, e->tfinger.x, e->tfinger.y); break;
    case SDL_FINGERMOTION: ui->QueueTouch(e->tfinger.fingerId, Phase::Move, e->tfinger.x, e->tfinger.y); break;
    case SDL_FINGERUP: ui->QueueTouch(e->tfinger.fingerId, Phase::Up, e->tfinger.x, e->tfinger.y); break;
    default: break;
    }
    // SDL ignores the result of an event watch, so this neither keeps nor drops the event for
    // other readers.
    return 1;
}
} // namespace

InterfaceSystem::InterfaceSystem(World& world) : world_(world) {
    // Input speaks normalised screen coordinates; presses here are in pixels.
    world_.input().AddInterfacePressTest(this, [this](Vec2 point) {
        Vec2 screen = screenSize();
        return TakesPressAt({point.x * screen.x, point.y * screen.y});
    });
}

InterfaceSystem::~InterfaceSystem() {
    // The press test captures this object, so Input must let go of it before the members are
    // destroyed.
    world_.input().RemoveInterfacePressTest(this);
    // SDL matches a watch by function and user pointer together, so both must equal those passed
    // to SDL_AddEventWatch.
    if (watchingTouches_) SDL_DelEventWatch(WatchTouches, this);
}

void InterfaceSystem::QueueTouch(int64_t finger, TouchPhase phase, float fx, float fy) {
    // SDL may run an event watch on the thread that adds the event, so the queue is shared.
    // Nothing but the push happens here; the routing waits for RunTouches.
    std::lock_guard lock(touchMutex_);
    touches_.push_back({finger, phase, fx, fy});
}

void InterfaceSystem::RunTouches() {
    {
        std::lock_guard lock(touchMutex_);
        // Swapping keeps the lock short and lets callbacks run without it. Both vectors keep their
        // capacity, as runningTouches_ is only cleared at the end.
        runningTouches_.swap(touches_);
    }
    Vec2 screen = screenSize();
    for (const Touch& t : runningTouches_) {
        // SDL's y runs down and the interface's runs up, hence the flip: on a 1280x720 screen a
        // touch at (0.5, 0.25) becomes (640, 540).
        Vec2 p{t.fx * screen.x, (1 - t.fy) * screen.y};
        if (t.phase == TouchPhase::Down && pointerFinger_ < 0) {
            // With the flag cleared, a mouse button still held can no longer move or release the
            // press that now belongs to the finger. A second finger landing while one holds the
            // pointer matches neither branch and is ignored.
            mousePressed_ = false; // the finger takes the pointer over
            PointerDown(p);
            // A thumb on the joystick or the look area must not hold the pointer, or a second
            // finger could never press a button while walking.
            if (pressTaken_) pointerFinger_ = t.finger;
            else CancelPointer();
        } else if (t.finger == pointerFinger_) {
            if (t.phase == TouchPhase::Move) PointerMove(p);
            if (t.phase == TouchPhase::Up) {
                PointerUp(p);
                pointerFinger_ = -1;
            }
        }
    }
    runningTouches_.clear();
}

void InterfaceSystem::AddCanvas(Canvas* canvas) {
    // A canvas added twice stays listed once; otherwise its elements would be collected, and so
    // drawn, twice.
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void InterfaceSystem::RemoveCanvas(Canvas* canvas) {
    std::erase(canvases_, canvas);
    // Nodes may point into the canvas's objects, which may be about to go.
    nodes_.clear();
}

Vec2 InterfaceSystem::screenSize() const {
    // The override counts only when both sides are positive, so setting it to zero returns to the
    // viewport. A viewport with a zero side is passed over too, which keeps the result above zero.
    if (screenOverride_.x > 0 && screenOverride_.y > 0) return screenOverride_;
    if (const Renderer* r = Renderer::Of(world_); r && r->viewportWidth() > 0 && r->viewportHeight() > 0)
        return {static_cast<float>(r->viewportWidth()), static_cast<float>(r->viewportHeight())};
    return {1280, 720};
}

// Walks depth first and adds a parent before its children, so children draw over it and are hit
// before it. Alpha and blocking are passed down by value, so a group affects its own object and
// what lies below it, not its siblings.
void InterfaceSystem::Collect(Transform& t, const UiRect& parent, Canvas* canvas, float alpha, bool blocks) {
    for (Transform* child : t.children()) {
        GameObject& go = child->gameObject();
        if (!go.activeInHierarchy()) continue;
        RectTransform* rt = nullptr;
        Graphic* graphic = nullptr;
        float a = alpha;
        bool b = blocks;
        for (const auto& c : go.components()) {
            Component* comp = c.get();
            if (!rt) rt = dynamic_cast<RectTransform*>(comp);
            if (!graphic) graphic = dynamic_cast<Graphic*>(comp);
            // Groups multiply: a 0.5 group inside another 0.5 group gives 0.25. Blocking can only
            // be switched off on the way down, never back on. The group may come after the graphic
            // among the components, so the node is added once the loop has ended.
            if (auto* g = dynamic_cast<CanvasGroup*>(comp); g && g->enabled()) {
                a *= std::clamp(g->alpha, 0.0f, 1.0f);
                b = b && g->blocksRaycasts;
            }
        }
        // An object without a RectTransform gets no node, but its children are still laid out,
        // against the rectangle it was given.
        UiRect rect = parent;
        if (rt) {
            rt->Layout(parent);
            rect = rt->rect();
            nodes_.push_back({&go, rt, graphic, canvas, a, b});
        }
        if (!child->children().empty()) Collect(*child, rect, canvas, a, b);
    }
}

void InterfaceSystem::EnsureLayout() {
    // layoutFrame_ starts at -1, so the first pointer event lays out whatever the frame count is,
    // provided that count is not negative.
    if (layoutFrame_ != world_.frameCount()) UpdateLayout();
}

void InterfaceSystem::UpdateLayout() {
    layoutFrame_ = world_.frameCount();
    nodes_.clear();
    // Higher sort orders come later and so end on top. The sort is stable so that equal orders
    // keep their places: A(5), B(0), C(0) becomes B, C, A each time instead of flickering between
    // frames.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* x, const Canvas* y) { return x->sortOrder < y->sortOrder; });
    Vec2 screen = screenSize();
    for (Canvas* canvas : canvases_) {
        canvas->UpdateScale(screen);
        float alpha = 1;
        bool blocks = true;
        // Collect looks only at the components of children, so a group on the canvas's own object
        // has to be applied here.
        if (auto* g = canvas->GetComponent<CanvasGroup>(); g && g->enabled()) {
            alpha = g->alpha;
            blocks = g->blocksRaycasts;
        }
        Collect(canvas->transform(), canvas->rect(), canvas, alpha, blocks);
    }
}

// Undoes the scaling that Emitter::Vertex applies: at scale 2, pixel (400, 100) is canvas point
// (200, 50).
Vec2 InterfaceSystem::ToCanvas(const Canvas* canvas, Vec2 screen) const {
    float s = canvas ? canvas->scaleFactor() : 1;
    return {screen.x / s, screen.y / s};
}

InterfaceSystem::Hit InterfaceSystem::HitTest(Vec2 screen) {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        UiNode& n = *it;
        // A graphic that fails here lets the point fall through to what lies beneath it. Alpha is
        // not looked at, so an invisible element stops the pointer unless a group or its
        // raycastTarget says otherwise.
        if (!n.graphic || !n.graphic->raycastTarget || !n.graphic->isActiveAndEnabled() || !n.blocksRaycasts) continue;
        if (n.rect->ContainsPoint(ToCanvas(n.canvas, screen))) return {&n, n.canvas};
    }
    return {};
}

PointerTarget* InterfaceSystem::TargetOf(const Hit& hit) const {
    if (!hit.node) return nullptr;
    // The graphic that was hit is often only a part of the control, such as a label on a button,
    // so the search climbs from it to the nearest enabled target.
    for (Transform* t = &hit.node->object->transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            auto* target = dynamic_cast<PointerTarget*>(c.get());
            if (!target || !c->enabled()) continue;
            // A control that cannot be used ends the search; climbing on would hand its press to a
            // target further up.
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->IsInteractable()) return nullptr;
            return target;
        }
        // The check comes after the components were looked at, so a target on the canvas object
        // itself still counts, but nothing above it does.
        if (hit.canvas && &t->gameObject() == &hit.canvas->gameObject()) break;
    }
    return nullptr;
}

PointerTarget* InterfaceSystem::Raycast(Vec2 screen) {
    EnsureLayout();
    return TargetOf(HitTest(screen));
}

// Only asks: unlike PointerDown it closes no list and leaves the press state alone, though it does
// rebuild nodes_.
bool InterfaceSystem::TakesPressAt(Vec2 screen) {
    UpdateLayout();
    // The same order PointerDown asks in: an open list first, then the hit target.
    for (const UiNode& n : nodes_) {
        auto* dd = n.object->GetComponent<Dropdown>();
        if (dd && dd->isExpanded() && dd->ItemAt(ToCanvas(n.canvas, screen)) >= 0) return true;
    }
    return TargetOf(HitTest(screen)) != nullptr;
}

// Clears the previous press first, so at most one of pressed_ and pressedList_ is set afterwards.
// pressTaken_ tells the caller whether to consume the mouse press or keep the finger.
void InterfaceSystem::PointerDown(Vec2 screen) {
    EnsureLayout();
    pointerDown_ = true;
    pressTaken_ = false;
    pressed_.Reset();
    pressedList_.Reset();
    pressedItem_ = -1;
    // An open list sits above everything: it takes the press, or closes when pressed outside.
    for (UiNode& n : nodes_) {
        auto* dd = n.object->GetComponent<Dropdown>();
        if (!dd || !dd->isExpanded()) continue;
        Vec2 p = ToCanvas(n.canvas, screen);
        if (int item = dd->ItemAt(p); item >= 0) {
            pressedList_.Reset(dd);
            pressedItem_ = item;
            pressTaken_ = true;
            return;
        }
        // There is no return after closing the list, so the same press goes on to the element
        // beneath. A press on the dropdown's own rectangle leaves the list to the dropdown.
        if (!n.rect->ContainsPoint(p)) dd->Hide();
    }
    Hit hit = HitTest(screen);
    PointerTarget* target = TargetOf(hit);
    if (!target) return;
    auto* comp = dynamic_cast<Component*>(target);
    pressed_.Reset(comp);
    pressTaken_ = true;
    // OnPointerDown carries no position, so a slider has to be told it beforehand.
    if (auto* slider = dynamic_cast<Slider*>(target)) slider->SetPointer(ToCanvas(hit.canvas, screen));
    target->OnPointerDown();
}

void InterfaceSystem::PointerMove(Vec2 screen) {
    if (!pointerDown_) return;
    EnsureLayout();
    // Drags go to the element that was pressed even when the pointer has left it. A press on a
    // list row leaves pressed_ empty, so moving does nothing until the release.
    auto* s = dynamic_cast<Selectable*>(pressed_.Get());
    if (!s) return;
    Canvas* canvas = s->gameObject().GetComponentInParent<Canvas>();
    s->OnPointerDrag(ToCanvas(canvas, screen));
}

void InterfaceSystem::PointerUp(Vec2 screen) {
    pointerDown_ = false;
    EnsureLayout();
    if (Dropdown* dd = pressedList_.Get()) {
        Canvas* canvas = dd->gameObject().GetComponentInParent<Canvas>();
        // The row is chosen only if the release is over the row that was pressed; sliding off to
        // another one leaves the list open and the value as it was.
        if (dd->ItemAt(ToCanvas(canvas, screen)) == pressedItem_) {
            dd->SetValue(pressedItem_);
            dd->Hide();
        }
        pressedList_.Reset();
        pressedItem_ = -1;
        return;
    }
    Component* comp = pressed_.Get();
    // Cleared before the callbacks, so that they already see no press in progress.
    pressed_.Reset();
    auto* target = dynamic_cast<PointerTarget*>(comp);
    if (!target) return;
    target->OnPointerUp();
    // The hit test runs again at the release point: up is sent wherever the pointer ends, a click
    // only when it ends on the same target.
    if (Raycast(screen) == target) target->OnPointerClick();
}

void InterfaceSystem::DispatchInterfaceEvents(World& world) {
    // Tried on each dispatch until a renderer exists; from then on drawer_ is set and the pass and
    // the watch are registered just once.
    if (!drawer_) {
        if (Renderer* renderer = Renderer::Of(world)) {
            drawer_ = std::make_shared<InterfaceRenderer>(world);
            // The pass also captures this object, and the weak pointer guards that use: drawer_ is
            // owned here, so once the system is gone the lock fails and Draw is not reached.
            std::weak_ptr<InterfaceRenderer> weak = drawer_;
            renderer->AddOverlayPass([weak, this](const OverlayContext& context) {
                if (auto drawer = weak.lock()) drawer->Draw(*this, context);
            });
            SDL_AddEventWatch(WatchTouches, this);
            watchingTouches_ = true;
        }
    }
    // No layout here: what routes a pointer lays out first (once a frame), so a frame with no
    // pointer at work, as every headless one, walks no interface tree.
    RunTouches();
    Input& in = world.input();
    if (in.cursorLockMode() == CursorLockMode::Locked) {
        // The mouse looks around and its button fires: the hidden pointer presses nothing, and a
        // press it held when the lock came is let go without a click.
        if (mousePressed_) {
            mousePressed_ = false;
            CancelPointer();
        }
        return;
    }
    // Only a press that began here (unlocked) moves and releases the pointer: a shot held across
    // the unlock is no stale click.
    Vec2 p = in.mousePosition();
    // The IgnoringConsumed calls are needed because the press is consumed below: the interface
    // must still follow the button it has hidden from the game.
    if (in.GetKeyDownIgnoringConsumed(KeyCode::Mouse0)) {
        mousePressed_ = true;
        PointerDown(p);
        // What the interface took is not the game's press.
        if (pressTaken_) in.ConsumeKeyPress(KeyCode::Mouse0);
    } else if (mousePressed_ && in.GetKeyIgnoringConsumed(KeyCode::Mouse0)) {
        PointerMove(p);
    }
    // Not an else branch, so a button pressed and released within one frame gets both calls and
    // still clicks.
    if (mousePressed_ && in.GetKeyUpIgnoringConsumed(KeyCode::Mouse0)) {
        mousePressed_ = false;
        PointerUp(p);
    }
}

// The target still gets OnPointerUp, so it can leave its pressed state. With nothing pressed the
// cast yields null and this only resets fields.
void InterfaceSystem::CancelPointer() {
    pointerDown_ = false;
    pressTaken_ = false;
    pressedList_.Reset();
    pressedItem_ = -1;
    Component* comp = pressed_.Get();
    pressed_.Reset();
    if (auto* target = dynamic_cast<PointerTarget*>(comp)) target->OnPointerUp();
}

const FontAtlas* InterfaceSystem::Font(const std::string& path) {
    auto it = fonts_.find(path);
    if (it != fonts_.end()) return it->second.get();
    std::unique_ptr<FontAtlas> atlas;
    if (auto bytes = world_.assets().ReadText(path)) {
        atlas = std::make_unique<FontAtlas>(*bytes);
        if (!atlas->ok()) {
            world_.log().Warning("font '" + path + "': " + atlas->error() + "; its texts draw nothing");
            atlas.reset();
        }
    } else {
        world_.log().Warning("font '" + path + "' cannot be read; its texts draw nothing");
    }
    // A failed font is stored as null, so later calls return from the lookup above without reading
    // the file or warning again.
    return fonts_.emplace(path, std::move(atlas)).first->second.get();
}

namespace {

struct Emitter {
    UiDrawList& out;
    float scale;
    Vec2 pivot;
    float cosR = 1, sinR = 0;

    // Must come before any Vertex call, which counts into the last batch. Only neighbours merge:
    // textures A, A, B, A give three batches, since reordering them would change what covers what.
    void Begin(const std::string& texture) {
        if (out.batches.empty() || out.batches.back().texture != texture)
            out.batches.push_back({texture, static_cast<int>(out.vertices.size()), 0});
    }
    void Vertex(Vec2 p, Vec2 uv, Color c) {
        float dx = p.x - pivot.x, dy = p.y - pivot.y;
        // Rotates about the pivot in canvas units and scales afterwards. With a turn of 90
        // degrees, a point 10 right of the pivot lands 10 above it.
        Vec2 q{pivot.x + dx * cosR - dy * sinR, pivot.y + dx * sinR + dy * cosR};
        out.vertices.push_back({q.x * scale, q.y * scale, uv.x, uv.y, c});
        ++out.batches.back().count;
    }
    // Two triangles; corners counter-clockwise from bottom-left, uvs matching.
    void Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Color col) {
        Vertex(a, ua, col), Vertex(b, ub, col), Vertex(c, uc, col);
        Vertex(a, ua, col), Vertex(c, uc, col), Vertex(d, ud, col);
    }
    void Solid(const UiRect& r, Color col) {
        Vec2 s = FontAtlas::kSolidUv;
        Quad({r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}, s, s, s, s, col);
    }
    void Rect(const UiRect& r, Color col) {
        // Positions grow upwards and v downwards, so the bottom-left corner takes v = 1.
        Quad({r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}, {0, 1}, {1, 1},
             {1, 0}, {0, 0}, col);
    }
};

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
Color Times(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

void EmitText(Emitter& e, const FontAtlas* font, const std::string& fontPath, const std::vector<TextRun>& runs,
              const UiRect& r, TextAlignment alignment, bool wrap, float alpha, std::vector<GlyphQuad>& glyphs) {
    if (!font || runs.empty()) return;
    // The buffer is shared by all texts of one draw list to save allocations, so the last text's
    // glyphs must go first.
    glyphs.clear();
    font->Layout(runs, r, alignment, wrap, glyphs);
    e.Begin("font:" + fontPath);
    for (const GlyphQuad& g : glyphs)
        e.Quad({g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x + g.skew, g.max.y}, {g.min.x + g.skew, g.max.y},
               {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, {g.uvMin.x, g.uvMin.y},
               WithAlpha(g.color, alpha));
}

} // namespace

void InterfaceSystem::BuildDrawList(UiDrawList& out) {
    UpdateLayout(); // tweens and scripts may have changed things since the frame's dispatch
    out.Clear();
    std::vector<GlyphQuad> glyphs;
    // Lists are only noted during the walk, because rows emitted now would be covered by the nodes
    // that follow.
    std::vector<Dropdown*> open;
    const std::string solidKey = "font:" + std::string(Text::kDefaultFont);
    const bool solidFont = Font(std::string(Text::kDefaultFont)) != nullptr;
    for (const UiNode& n : nodes_) {
        if (auto* dd = n.object->GetComponent<Dropdown>(); dd && dd->isExpanded()) open.push_back(dd);
        if (!n.graphic || !n.graphic->isActiveAndEnabled() || n.alpha <= 0) continue;
        const UiRect& r = n.rect->rect();
        float rad = n.rect->rotation * 3.14159265f / 180.0f;
        Emitter e{out, n.canvas->scaleFactor(), n.rect->pivotPosition(), std::cos(rad), std::sin(rad)};
        if (auto* img = dynamic_cast<UiImage*>(n.graphic)) {
            Color col = WithAlpha(img->color, n.alpha);
            if (auto* control = n.object->GetComponent<Selectable>()) {
                // The disabled tint wins over the pressed one, and both multiply the image's
                // colour, alpha included.
                if (!control->IsInteractable()) col = Times(col, control->disabledColor);
                else if (pressed_.Get() == control) col = Times(col, control->pressedColor);
            }
            // Plain quads draw from the default font atlas's solid spot: texts and panels batch together.
            bool plain = img->sprite.empty() && solidFont;
            e.Begin(plain ? solidKey : img->sprite);
            if (img->type == ImageType::Simple) {
                plain ? e.Solid(r, col) : e.Rect(r, col);
            } else {
                // The fill points are fractions of the rectangle with y up: (0.5, 0.25) in a
                // 200x40 image lies 100 right and 10 up, with texture coordinates (0.5, 0.75).
                for (Vec2 p :
                     UiImage::FillTriangles(img->fillMethod, img->fillOrigin, img->fillAmount, img->fillClockwise))
                    e.Vertex({r.x + p.x * r.width, r.y + p.y * r.height},
                             plain ? FontAtlas::kSolidUv : Vec2{p.x, 1 - p.y}, col);
            }
        } else if (auto* raw = dynamic_cast<RawImage*>(n.graphic)) {
            if (raw->HasPixels()) out.codeTextures.push_back(raw);
            e.Begin(raw->TextureKey());
            // Texture rows run from the top: v grows downwards.
            Vec2 lo = raw->uvOffset, hi = raw->uvOffset + raw->uvSize;
            e.Quad({r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height},
                   {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}, WithAlpha(raw->color, n.alpha));
        } else if (auto* text = dynamic_cast<Text*>(n.graphic)) {
            EmitText(e, Font(text->font), text->font, text->Runs(), r, text->alignment, text->wrap, n.alpha, glyphs);
        }
    }
    // Open lists draw last, over everything.
    for (Dropdown* dd : open) {
        Canvas* canvas = dd->gameObject().GetComponentInParent<Canvas>();
        // The rotation members keep their defaults of cosine 1 and sine 0, so rows are drawn
        // upright and the pivot does not matter.
        Emitter e{out, canvas ? canvas->scaleFactor() : 1, {0, 0}};
        std::string font{Text::kDefaultFont};
        for (int i = 0; i < static_cast<int>(dd->options.size()); ++i) {
            UiRect r = dd->ItemRect(i);
            e.Begin(solidFont ? solidKey : "");
            Color background = i == dd->value ? Color(0.35f, 0.35f, 0.4f, 0.97f) : Color(0.15f, 0.15f, 0.17f, 0.97f);
            solidFont ? e.Solid(r, background) : e.Rect(r, background);
            // Leaves 10 units free on each side: a row 200 wide and 30 high gives its label 180
            // units, at text size 15.
            UiRect inner{r.x + 10, r.y, r.width - 20, r.height};
            std::vector<TextRun> runs{
                {dd->options[static_cast<size_t>(i)], false, false, Color::White(), r.height * 0.5f}};
            EmitText(e, Font(font), font, runs, inner, TextAlignment::MiddleLeft, false, 1, glyphs);
        }
    }
}

} // namespace engine
