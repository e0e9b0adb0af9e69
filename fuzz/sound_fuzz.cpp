// Sound files on arbitrary bytes: the header probe, then the mixer's decoder (on SDL's dummy
// driver) for what the probe accepts, as the game loads a clip.
#include "FuzzSupport.h"

#include "engine/audio/AudioFileInfo.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/core/Log.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Log log;
    static std::unique_ptr<engine::MixerAudioBackend> mixer = [] {
        log.AddSink([](const engine::LogRecord&) {});
        std::string error;
        return engine::MixerAudioBackend::Create(log, error);
    }();
    std::string error;
    std::string_view bytes = zorvik::fuzz::AsText(data, size);
    std::optional<engine::AudioFileInfo> info = engine::AudioFileInfo::Probe(bytes, error);
    if (info && (info->channels <= 0 || info->sampleRate <= 0 || info->frames < 0)) std::abort();
    if (mixer) mixer->Decode("fuzz.wav", bytes, error);
    return 0;
}
