/*
 * Adds a screenshot command whose action asks the world's renderer for a picture, runs one frame
 * and then reads what the callback left. The file name is taken at parse time and the renderer is
 * looked up when the command runs.
 */
#include "engine/app/RenderScenarioCommands.h"

#include "engine/app/ScenarioScript.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <string>

namespace engine {

namespace {

std::optional<ScenarioCommandSet::Action> ParseScreenshot(const ScenarioLine& line, std::string& error) {
    if (line.words.size() != 1) {
        error = "screenshot takes 1 argument, got " + std::to_string(line.words.size());
        return std::nullopt;
    }
    std::string file = line.words[0];
    return ScenarioCommandSet::Action([file](ScenarioContext& ctx) {
        Renderer* renderer = Renderer::Of(ctx.world());
        if (!renderer) {
            ctx.Note("screenshot " + file +
                     " skipped: a headless run draws nothing (run without --headless to take it)");
            return ScenarioFlow::Continue;
        }
        // Shared, because the renderer keeps the request if the run ends before the frame is drawn.
        struct Outcome {
            bool answered = false;
            bool written = false;
            std::string message;
        };
        auto outcome = std::make_shared<Outcome>();
        renderer->RequestScreenshot(file, [outcome](bool written, const std::string& message) {
            *outcome = {true, written, message};
        });
        // The request is answered while this frame is drawn. If the run has already been asked to
        // stop, no frame runs and the outcome stays unanswered.
        ctx.RunFrames(1);
        // Must come before the written check, since written is also false when no answer came.
        if (!outcome->answered) return ctx.Error("the run ended before the frame was drawn");
        if (!outcome->written) return ctx.Error(outcome->message);
        return ScenarioFlow::Continue;
    });
}

} // namespace

void AddRenderScenarioCommands(ScenarioCommandSet& commands) {
    commands.Add("screenshot", "screenshot FILE", ParseScreenshot);
}

} // namespace engine
