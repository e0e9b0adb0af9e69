// Bodies that share a collision group pass through each other and touch everything else as
// usual; a kinematic body in the group lets the dynamic one it rests against fall asleep.
#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

namespace engine::physicstest {
namespace {

TEST(CollisionGroupTest, BodiesOfOneGroupPassThroughEachOtherButNotThroughOthers) {
    struct Case {
        const char* what;
        uint64_t lower, upper;
        bool passes;
    };
    for (Case c : {Case{"no group", 0, 0, false}, Case{"one group", 7, 7, true}, Case{"two groups", 7, 8, false},
                   Case{"only one in a group", 7, 0, false}}) {
        SCOPED_TRACE(c.what);
        TestWorld tw;
        Floor(tw);
        GameObject& lower = Box(tw, "Lower", {0, 0.5f, 0});
        Rigidbody& lowerBody = Body(lower);
        lowerBody.collisionGroup = c.lower;
        GameObject& upper = Box(tw, "Upper", {0, 2.0f, 0});
        Body(upper).collisionGroup = c.upper;
        tw.Frames(120);
        float y = upper.transform().position().y;
        if (c.passes) EXPECT_LT(y, 1.0f) << "fell through the other box onto the floor";
        else EXPECT_GT(y, 1.3f) << "rests on the other box";
    }
}

TEST(CollisionGroupTest, AKinematicBodyOfTheGroupDoesNotKeepTheOtherAwake) {
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "not grouped");
        TestWorld tw;
        Floor(tw);
        GameObject& item = Box(tw, "Item", {0, 0.5f, 0});
        Rigidbody& itemBody = Body(item);
        GameObject& piece = Box(tw, "Piece", {0, 1.27f, 0}, {0.5f, 0.5f, 0.5f}); // just above the item
        Rigidbody& pieceBody = Body(piece);
        pieceBody.isKinematic = true;
        if (grouped) itemBody.collisionGroup = pieceBody.collisionGroup = 3;
        tw.Frames(300);
        EXPECT_EQ(itemBody.IsSleeping(), grouped);
    }
}

} // namespace
} // namespace engine::physicstest
