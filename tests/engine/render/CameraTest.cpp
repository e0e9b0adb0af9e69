// Camera maths, headless: rays through the view, world-to-screen, and which camera is "main".
#include "engine/render/Camera.h"

#include "engine/core/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Checks the camera's conversions between pixels, viewport fractions, world points and rays, then
// the choice and order of cameras in a world. Expected slopes come from the two tangents here: at
// distance z the view reaches z times the tangent to either side of its axis. The fixture gives
// each test its own world, and MakeCamera fills it with cameras. Rays, projected points and the
// projection matrix are also compared with one another, so a change to one of them has to be
// carried through to the others.
constexpr float kTanHalfHeight = 0.57735027f;                      // tan(30 degrees): a 60 degree field of view
constexpr float kTanHalfWidth = kTanHalfHeight * 1280.0f / 720.0f; // at the default 1280 x 720

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CameraTest : public ::testing::Test {
protected:
    // Angles are in degrees. The reference is to a component owned by the world. Where several
    // cameras exist, the order of these calls matters, since the main camera is chosen by who came
    // first.
    Camera& MakeCamera(Vec3 position = {}, Vec3 euler = {}, std::string name = "Camera") {
        GameObject& object = world.Create(std::move(name));
        object.transform().SetPosition(position);
        object.transform().SetEulerAngles(euler);
        return *object.AddComponent<Camera>();
    }
    testing::TestWorld world;
};

struct RayCase {
    const char* name;
    // Fractions of the view, from (0, 0) at the bottom left to (1, 1) at the top right.
    Vec2 viewport;
    Vec3 localDirection; // before normalising: z = 1 at one metre ahead
};

// The camera sits unturned at the origin, so local directions are world directions too. The origin
// check uses the direction before normalising: with z = 1, multiplying by the near distance lands
// on the near plane, and a corner ray starts farther from the eye than the centre ray.
TEST_F(CameraTest, ViewportRaysGoThroughTheCentreAndTheCorners) {
    Camera& camera = MakeCamera();
    const RayCase cases[] = {
        {"centre", {0.5f, 0.5f}, {0, 0, 1}},
        {"bottom-left", {0, 0}, {-kTanHalfWidth, -kTanHalfHeight, 1}},
        {"bottom-right", {1, 0}, {kTanHalfWidth, -kTanHalfHeight, 1}},
        {"top-left", {0, 1}, {-kTanHalfWidth, kTanHalfHeight, 1}},
        {"top-right", {1, 1}, {kTanHalfWidth, kTanHalfHeight, 1}},
        {"right edge middle", {1, 0.5f}, {kTanHalfWidth, 0, 1}},
    };
    for (const RayCase& c : cases) {
        Ray ray = camera.ViewportPointToRay({c.viewport.x, c.viewport.y, 0});
        ExpectNear(ray.direction, c.localDirection.Normalized(), 1e-5f, c.name);
        // The ray starts on the near plane.
        ExpectNear(ray.origin, c.localDirection * camera.nearClipPlane, 1e-5f, c.name);
        EXPECT_NEAR(ray.direction.Length(), 1.0f, 1e-5f) << c.name;
    }
}

TEST_F(CameraTest, RaysFollowTheCamerasPlacement) {
    // Turned 90 degrees to the right, it looks along +X; up stays up.
    Camera& camera = MakeCamera({1, 2, 3}, {0, 90, 0});
    Ray centre = camera.ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(centre.direction, {1, 0, 0}, 1e-5f, "centre direction");
    // The ray starts 0.3 ahead of the eye, the default near distance, and here ahead means along
    // +X: 1 + 0.3.
    ExpectNear(centre.origin, {1.3f, 2, 3}, 1e-5f, "centre origin");
    Ray top = camera.ViewportPointToRay({0.5f, 1, 0});
    ExpectNear(top.direction, Vec3{1, kTanHalfHeight, 0}.Normalized(), 1e-5f, "top direction");
    // Pitching down 90 degrees looks at the floor.
    Camera& down = MakeCamera({0, 5, 0}, {90, 0, 0}, "Down");
    ExpectNear(down.ViewportPointToRay({0.5f, 0.5f, 0}).direction, {0, -1, 0}, 1e-5f, "looking down");
}

TEST_F(CameraTest, ScreenPointsArePixelsFromTheBottomLeft) {
    Camera& camera = MakeCamera();
    // Half of 1280 x 720 is exactly the centre, and (1280, 720) is exactly the viewport's (1, 1).
    // Pixel coordinates are plain fractions of the size, with no half-pixel shift.
    ExpectNear(camera.ScreenPointToRay({640, 360, 0}).direction, {0, 0, 1}, 1e-5f, "centre pixel");
    ExpectNear(camera.ScreenPointToRay({1280, 720, 0}).direction, camera.ViewportPointToRay({1, 1, 0}).direction, 1e-6f,
               "top-right pixel");
    // A square window narrows the view sideways: the corner ray's sideways slope equals its upward one.
    camera.SetPixelSize(500, 500);
    EXPECT_FLOAT_EQ(camera.aspect(), 1.0f);
    ExpectNear(camera.ScreenPointToRay({500, 500, 0}).direction, Vec3{kTanHalfHeight, kTanHalfHeight, 1}.Normalized(),
               1e-5f, "square corner");
    // Both values are raised to 1, which keeps the aspect and the pixel-to-viewport divisions
    // defined.
    camera.SetPixelSize(0, -3); // nonsense sizes never divide by zero
    EXPECT_EQ(camera.pixelWidth(), 1);
    EXPECT_EQ(camera.pixelHeight(), 1);
}

struct ProjectCase {
    const char* name;
    Vec3 world;
    Vec3 screen; // pixels from the bottom-left, z = distance ahead
};

// The camera stands at (0, 1, -2) looking along +Z, so the distance ahead is z + 2. For "quarter
// across" that is 4, and the point lies half of the half-width to the left: viewport x 0.25, pixel
// 320.
TEST_F(CameraTest, WorldToScreenPointOfKnownPoints) {
    Camera& camera = MakeCamera({0, 1, -2});
    const ProjectCase cases[] = {
        {"straight ahead", {0, 1, 8}, {640, 360, 10}},
        {"right edge", {kTanHalfWidth * 10, 1, 8}, {1280, 360, 10}},
        {"top edge", {0, 1 + kTanHalfHeight * 5, 3}, {640, 720, 5}},
        {"bottom-left corner", {-kTanHalfWidth * 2, 1 - kTanHalfHeight * 2, 0}, {0, 0, 2}},
        {"quarter across", {-kTanHalfWidth * 4 * 0.5f, 1, 2}, {320, 360, 4}},
        {"behind", {0, 1, -7}, {640, 360, -5}},
    };
    for (const ProjectCase& c : cases) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 0.01f, c.name);
        Vec3 viewport = camera.WorldToViewportPoint(c.world);
        // Viewport and screen differ only in the scale of x and y; z is the same distance in both.
        ExpectNear(viewport, {c.screen.x / 1280, c.screen.y / 720, c.screen.z}, 1e-5f, c.name);
        // Points behind the camera are left out of the way back. They do project, with a negative
        // z that callers have to check, since x and y alone look like a point on the screen.
        if (c.screen.z > 0) ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world, 1e-4f, c.name);
    }
}

TEST_F(CameraTest, TheProjectionMatrixAgreesWithTheRays) {
    // What the GPU is told and what game code computes must land on the same pixel.
    Camera& camera = MakeCamera({2, 1.5f, -3}, {10, -25, 0});
    camera.SetPixelSize(800, 600);
    // Read from right to left: world to camera space first, then the projection. MultiplyPoint
    // divides by w, so the result is already in the -1 to 1 range.
    const Mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
    const Vec3 points[] = {{2, 1.5f, 5}, {-1, 0, 4}, {3, 2.5f, 1}, {0.5f, 1, 10}};
    for (Vec3 p : points) {
        Vec3 ndc = viewProjection.MultiplyPoint(p);
        Vec3 viewport = camera.WorldToViewportPoint(p);
        // Maps -1..1 to the viewport's 0..1, so 0 becomes 0.5, the middle.
        EXPECT_NEAR(ndc.x * 0.5f + 0.5f, viewport.x, 1e-4f);
        EXPECT_NEAR(ndc.y * 0.5f + 0.5f, viewport.y, 1e-4f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
        // And the ray through that viewport point passes through the point.
        Ray ray = camera.ViewportPointToRay(viewport);
        Vec3 toPoint = p - ray.origin;
        // The cross product's length is the distance to the point times the sine of the angle
        // between them. The bound therefore allows about 0.001 rad at any distance.
        EXPECT_LT(Cross(ray.direction, toPoint).Length(), 1e-3f * toPoint.Length());
    }
    // The near and far planes map to the ends of the depth range.
    Vec3 forward = camera.transform().forward(), eye = camera.transform().position();
    EXPECT_NEAR(viewProjection.MultiplyPoint(eye + forward * camera.nearClipPlane).z, -1.0f, 1e-4f);
    EXPECT_NEAR(viewProjection.MultiplyPoint(eye + forward * camera.farClipPlane).z, 1.0f, 1e-3f);
}

// The tag wins over creation order, and among tagged cameras the earlier one wins. With no usable
// tagged camera the first active one serves, and with none at all the result is null, which
// callers must expect.
TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world.world()), nullptr);

    Camera& first = MakeCamera({}, {}, "First");
    EXPECT_EQ(Camera::main(world.world()), &first) << "without a tag, the first camera";

    Camera& tagged = MakeCamera({}, {}, "Tagged");
    tagged.gameObject().SetTag("MainCamera");
    Camera& taggedToo = MakeCamera({}, {}, "Tagged too");
    taggedToo.gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(world.world()), &tagged);

    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::main(world.world()), &taggedToo) << "a disabled camera is not main";
    taggedToo.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(world.world()), &first) << "nor one on an inactive object";
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(world.world()), nullptr);
}

// Lower depth comes first: -1, the default, then 5, although the cameras are created in another
// order. The disabled camera is missing from the list and not sorted to its end.
TEST_F(CameraTest, AllCamerasComeInDepthOrder) {
    Camera& front = MakeCamera({}, {}, "Overlay");
    front.depth = 5;
    Camera& back = MakeCamera({}, {}, "World");
    back.depth = -1;
    Camera& middle = MakeCamera({}, {}, "Middle");
    Camera& off = MakeCamera({}, {}, "Off");
    off.SetEnabled(false);
    std::vector<Camera*> order = Camera::allCameras(world.world());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &back);
    EXPECT_EQ(order[1], &middle);
    EXPECT_EQ(order[2], &front);
}

} // namespace
} // namespace engine
