/*
 * Plays clips through SDL_mixer, one channel per voice, on a device shared by the whole process.
 * Decode checks the bytes and turns them into a chunk in the device's format. Start takes a free
 * channel, sets volume and panning, and plays the chunk that fits the pitch. Channels are reused,
 * so the device's owner table tells which backend and voice started last on each, and later calls
 * check it before touching a channel. Whether a voice plays is asked of the mixer, while its
 * position comes from the clock that Advance moves.
 */
#include "engine/audio/MixerAudioBackend.h"

#include "engine/audio/AudioFileInfo.h"
#include "engine/audio/SpatialAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {

namespace detail {

// The process's one mixer device. Backends and clips hold it; the last to go closes it.
class MixerDevice {
public:
    // The limit on sounds at one time, shared by all backends of the process.
    static constexpr int kChannels = 32;

    // The static pointer is weak, so it does not keep the device open by itself; once the last
    // holder is gone, the next call opens a new one. A failed open is not stored, so a later call
    // tries again.
    static std::shared_ptr<MixerDevice> Acquire(Log& log, std::string& error) {
        static std::weak_ptr<MixerDevice> current;
        if (auto device = current.lock()) return device;
        auto device = std::shared_ptr<MixerDevice>(new MixerDevice());
        if (!device->Open(log, error)) return nullptr;
        current = device;
        return device;
    }

    ~MixerDevice() {
        // A failed Open has already undone its own SDL start, so there is nothing to close.
        if (!open_) return;
        // Channel -1 means all channels; they are halted before the device under them closes.
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Who started last on a channel. The entry stays when a sound ends by itself, so it does not
    // prove that the voice still plays.
    struct Owner {
        const void* backend = nullptr;
        AudioVoiceId voice = 0;
    };
    std::vector<Owner> owners = std::vector<Owner>(kChannels);
    std::string driver;
    // What the device really opened with, read back in Open; it may differ from what was asked
    // for.
    int frequency = 0;
    int channels = 0;
    uint16_t format = 0;

private:
    MixerDevice() = default;

    bool Open(Log& log, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // No driver would even start: the dummy one always does.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error = std::string("SDL audio would not start: ") + SDL_GetError();
                return false;
            }
        }
        // Noted before opening, because a failure on the dummy driver leaves nothing to fall back
        // on.
        const char* first = SDL_GetCurrentAudioDriver();
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            std::string why = Mix_GetError();
            if (first && std::string_view(first) == "dummy") {
                error = "the dummy audio driver would not open: " + why;
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return false;
            }
            log.Info("audio: no sound device (" + why + "); playing to the dummy driver");
            // The first driver started but could not open a device, so the dummy is chosen by name
            // and the open repeated.
            if (SDL_AudioInit("dummy") != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
                error = std::string("neither the sound device nor the dummy driver would open: ") + Mix_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return false;
            }
        }
        // From here on the destructor has a device to close.
        open_ = true;
        Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS); // for Ogg clips; WAV needs nothing
        Mix_AllocateChannels(kChannels);
        Mix_QuerySpec(&frequency, &format, &channels);
        const char* name = SDL_GetCurrentAudioDriver();
        driver = name ? name : "unknown";
        return true;
    }

    bool open_ = false;
};

} // namespace detail

namespace {

// Each variant is a whole resampled copy of the sound, so this bounds the memory a clip can take:
// at pitch 0.5 a copy is twice the original's size.
constexpr int kMaxPitchVariants = 16;

// The decoded chunk, and resampled copies of it for pitches other than 1.
class MixerClipData final : public AudioClipData {
public:
    MixerClipData(std::shared_ptr<detail::MixerDevice> device, Mix_Chunk* chunk)
        : device_(std::move(device)), chunk_(chunk) {}
    // Frees the chunks while device_ is still held, since members are released after this body. A
    // variant's buffer is freed separately because its chunk only refers to it.
    ~MixerClipData() override {
        for (Variant& v : variants_) {
            Mix_FreeChunk(v.chunk);
            SDL_free(v.buffer);
        }
        Mix_FreeChunk(chunk_);
    }
    MixerClipData(const MixerClipData&) = delete;
    MixerClipData& operator=(const MixerClipData&) = delete;

    // Pitches are told apart in hundredths: 1.004 becomes key 100 and plays the original, 1.256
    // becomes 126. Resampling reads 16-bit samples, so in any other device format the original
    // chunk plays at its own speed.
    Mix_Chunk* ChunkFor(float pitch) {
        int key = static_cast<int>(std::lround(pitch * 100));
        if (key == 100 || device_->format != AUDIO_S16SYS || device_->channels <= 0) return chunk_;
        Variant* nearest = nullptr;
        for (Variant& v : variants_) {
            if (v.key == key) return v.chunk;
            if (!nearest || std::abs(v.key - key) < std::abs(nearest->key - key)) nearest = &v;
        }
        // With the table full, the closest variant stands in: for key 150 with 145 and 160 at
        // hand, 145 plays. None is evicted, as a channel may still be playing it. The table is not
        // empty here, so nearest is set.
        if (static_cast<int>(variants_.size()) >= kMaxPitchVariants) return nearest->chunk;
        Variant v{key, nullptr, nullptr};
        // Too short a clip or a failed allocation plays at the original speed instead of not at
        // all.
        if (!Resample(key / 100.0, v)) return chunk_;
        variants_.push_back(v);
        return v.chunk;
    }

private:
    struct Variant {
        int key;
        Mix_Chunk* chunk;
        Uint8* buffer;
    };

    // Linear interpolation is plenty for footsteps and creaks sped up or slowed down a little.
    bool Resample(double pitch, Variant& out) const {
        const int channels = device_->channels;
        const auto* in = reinterpret_cast<const int16_t*>(chunk_->abuf);
        const size_t inFrames = chunk_->alen / (sizeof(int16_t) * channels);
        // Higher pitch means fewer frames: 44100 frames become 22050 at pitch 2 and 88200 at pitch
        // 0.5.
        const auto outFrames = static_cast<size_t>(static_cast<double>(inFrames) / pitch);
        if (inFrames < 2 || outFrames == 0) return false;
        const size_t bytes = outFrames * channels * sizeof(int16_t);
        auto* buffer = static_cast<Uint8*>(SDL_malloc(bytes));
        if (!buffer) return false;
        auto* dst = reinterpret_cast<int16_t*>(buffer);
        for (size_t i = 0; i < outFrames; ++i) {
            double at = static_cast<double>(i) * pitch;
            // Both indexes are held to the last frame, so slowed sounds do not read past the end.
            // At pitch 1.5, output frame 1 falls at 1.5, halfway between input frames 1 and 2;
            // with 4 input frames at pitch 0.5, output frame 7 falls at 3.5 and repeats frame 3.
            auto i0 = std::min(static_cast<size_t>(at), inFrames - 1);
            size_t i1 = std::min(i0 + 1, inFrames - 1);
            double t = at - static_cast<double>(i0);
            for (int c = 0; c < channels; ++c) {
                double a = in[i0 * channels + c], b = in[i1 * channels + c];
                dst[i * channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * t));
            }
        }
        // The chunk uses the buffer in place without copying it, so the buffer must live as long
        // as the chunk.
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(buffer, static_cast<Uint32>(bytes));
        if (!chunk) {
            SDL_free(buffer);
            return false;
        }
        out.chunk = chunk;
        out.buffer = buffer;
        return true;
    }

    std::shared_ptr<detail::MixerDevice> device_;
    Mix_Chunk* chunk_;
    std::vector<Variant> variants_;
};

// Maps 0..1 to the mixer's 0..128, so 0.5 gives 64; a gain that is not finite is silent.
int ToMixerVolume(float gain) {
    return static_cast<int>(std::lround(Clamp01(std::isfinite(gain) ? gain : 0) * MIX_MAX_VOLUME));
}

} // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Create(Log& log, std::string& error) {
    auto device = detail::MixerDevice::Acquire(log, error);
    if (!device) return nullptr;
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(device)));
}

MixerAudioBackend::MixerAudioBackend(std::shared_ptr<detail::MixerDevice> device) : device_(std::move(device)) {}

MixerAudioBackend::~MixerAudioBackend() {
    // Ids are copied first because Stop erases from voices_.
    std::vector<AudioVoiceId> ids;
    for (const auto& [id, v] : voices_) ids.push_back(id);
    for (AudioVoiceId id : ids) Stop(id);
}

const std::string& MixerAudioBackend::driver() const { return device_->driver; }

std::shared_ptr<AudioClip> MixerAudioBackend::Decode(const std::string& path, std::string_view bytes,
                                                     std::string& error) {
    // Only what the probe knows reaches the mixer, and a WAV whose header claims more sound than
    // the file holds goes with its sizes cut to what is there: the mixer allocates what the
    // header says before reading (4 GB for a 200-byte file), and plays a short file whole.
    std::optional<AudioFileInfo> info = AudioFileInfo::Probe(bytes, error);
    if (!info) return nullptr;
    // SDL takes the size as an int, so a larger one would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "a file too large to play";
        return nullptr;
    }
    std::string mended;
    if (info->format == AudioFileInfo::Format::Wav && info->dataCutShort) {
        // For data at offset 44 with 156 bytes present, 200 bytes are kept, the size at offset 4
        // becomes 192 and the one at offset 40 becomes 156.
        mended.assign(bytes.substr(0, info->dataOffset + info->dataBytes));
        // RIFF sizes are little-endian, so the lowest byte is written first whatever the machine.
        auto put32 = [&mended](size_t at, uint64_t value) {
            for (size_t i = 0; i < 4; ++i) mended[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        put32(4, mended.size() - 8);
        put32(info->dataOffset - 4, info->dataBytes);
        // bytes now views mended, which therefore has to outlive the load below.
        bytes = mended;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 has the mixer close rw, whether or not the load succeeds.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        error = Mix_GetError();
        return nullptr;
    }
    // In 16-bit stereo a frame is 4 bytes, so a chunk of 88200 bytes at 44100 Hz lasts 0.5
    // seconds.
    const int bytesPerFrame = device_->channels * static_cast<int>(SDL_AUDIO_BITSIZE(device_->format) / 8);
    double length = bytesPerFrame > 0 && device_->frequency > 0
                        ? static_cast<double>(chunk->alen) / bytesPerFrame / device_->frequency
                        : 0;
    // The file's own rate and channels, for those who ask; the chunk is in the device's format.
    return std::make_shared<AudioClip>(path, length, info->sampleRate, info->channels,
                                       std::make_unique<MixerClipData>(device_, chunk));
}

// False once another voice, of this backend or another, has started on the same channel.
bool MixerAudioBackend::Owns(AudioVoiceId id, const Voice& voice) const {
    if (voice.channel < 0 || voice.channel >= static_cast<int>(device_->owners.size())) return false;
    const auto& owner = device_->owners[static_cast<size_t>(voice.channel)];
    return owner.backend == this && owner.voice == id;
}

AudioVoiceId MixerAudioBackend::Start(const std::shared_ptr<AudioClip>& clip, const AudioVoiceSettings& settings) {
    auto* data = clip ? dynamic_cast<MixerClipData*>(clip->data()) : nullptr;
    if (!data) return 0; // not decoded by a mixer backend
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0 || channel >= static_cast<int>(device_->owners.size())) return 0;
    AudioVoiceId id = nextId_++;
    Voice& voice = voices_[id];
    voice.clip = clip;
    voice.channel = channel;
    voice.settings = settings;
    // Set before Push, which keeps the pitch already stored in the voice.
    voice.settings.pitch = std::clamp(std::isfinite(settings.pitch) ? settings.pitch : 1.0f, 0.1f, 4.0f);
    // Volume and panning first, so not one sample sounds at the channel's previous settings.
    Push(voice, settings);
    Mix_Chunk* chunk = data->ChunkFor(voice.settings.pitch);
    // A loop count of -1 repeats without end and 0 plays once. On failure the voice is dropped
    // before any owner entry names it.
    if (Mix_PlayChannel(channel, chunk, settings.loop ? -1 : 0) < 0) {
        voices_.erase(id);
        return 0;
    }
    // Replaces the entry of whichever voice ended on this channel earlier, so that voice no longer
    // owns it.
    device_->owners[static_cast<size_t>(channel)] = {this, id};
    if (settings.paused) {
        Mix_Pause(channel);
        voice.paused = true;
    }
    return id;
}

void MixerAudioBackend::Push(Voice& voice, const AudioVoiceSettings& settings) {
    // Pitch and loop are fixed when the channel starts; the clock must go by what plays.
    AudioVoiceSettings kept = voice.settings;
    voice.settings = settings;
    voice.settings.pitch = kept.pitch;
    voice.settings.loop = kept.loop;
    int volume = ToMixerVolume(settings.gain);
    // The mixer is called only when the rounded value changes, as this runs for each voice at
    // every refresh.
    if (volume != voice.volume) {
        Mix_Volume(voice.channel, volume);
        voice.volume = volume;
    }
    StereoGains g = PanToGains(settings.pan);
    int left = static_cast<int>(std::lround(g.left * 255)), right = static_cast<int>(std::lround(g.right * 255));
    if (left != voice.left || right != voice.right) {
        Mix_SetPanning(voice.channel, static_cast<Uint8>(left),
                       static_cast<Uint8>(right)); // 255/255 removes the effect
        voice.left = left;
        voice.right = right;
    }
}

void MixerAudioBackend::Apply(AudioVoiceId id, const AudioVoiceSettings& settings) {
    auto it = voices_.find(id);
    // A voice that lost its channel must not change the sound now playing there.
    if (it == voices_.end() || !Owns(id, it->second)) return;
    Voice& voice = it->second;
    Push(voice, settings);
    if (settings.paused != voice.paused) {
        if (settings.paused) Mix_Pause(voice.channel);
        else Mix_Resume(voice.channel);
        voice.paused = settings.paused;
    }
}

// An unknown id is ignored, so stopping twice does no harm. The record goes even if the channel
// has passed to another voice, but only an owned channel is halted.
void MixerAudioBackend::Stop(AudioVoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    if (Owns(id, it->second)) {
        Mix_HaltChannel(it->second.channel);
        device_->owners[static_cast<size_t>(it->second.channel)] = {};
    }
    voices_.erase(it);
}

bool MixerAudioBackend::IsPlaying(AudioVoiceId id) const {
    auto it = voices_.find(id);
    // Mix_Playing also counts a paused channel, so a paused voice is still playing here.
    return it != voices_.end() && Owns(id, it->second) && Mix_Playing(it->second.channel) != 0;
}

double MixerAudioBackend::Position(AudioVoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return 0;
    // Worked out from the voice's own clock, the clip's length and whether it loops; the mixer is
    // not asked.
    return it->second.time.Position(it->second.clip->length(), it->second.settings.loop);
}

void MixerAudioBackend::Advance(double seconds) {
    std::vector<AudioVoiceId> ended;
    for (auto& [id, v] : voices_) {
        v.time.Advance(seconds, v.settings);
        // The mixer decides when a sound has ended, not the clock. Ended ids are collected first,
        // since Stop would erase from the map during the walk.
        if (!IsPlaying(id)) ended.push_back(id);
    }
    for (AudioVoiceId id : ended) Stop(id);
}

} // namespace engine
