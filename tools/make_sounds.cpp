// Writes the game's small generated sounds into content/sounds/: test tones of known length for
// the audio tests, the sample sounds (click, footstep, ambient drone) and the game's effects and
// chase music, all made from sines, seeded noise, envelopes and filters, so no recorded asset is
// needed. Deterministic: the same files every run. New sounds go after the old ones, each with its
// own noise seed, so adding one never changes a file the tests already know.
//
//   g++ -std=c++20 -O2 tools/make_sounds.cpp -lvorbisenc -lvorbis -logg -o /tmp/make_sounds
//   /tmp/make_sounds content/sounds

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sound {
    int rate = 22050;
    std::vector<float> samples; // mono, -1..1
};

// The same "random" numbers on every machine.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

Sound Make(double seconds, int rate, const std::function<float(double t, size_t i)>& f) {
    Sound s;
    s.rate = rate;
    auto n = static_cast<size_t>(std::llround(seconds * rate));
    s.samples.resize(n);
    for (size_t i = 0; i < n; ++i) s.samples[i] = f(static_cast<double>(i) / rate, i);
    return s;
}

// Short fades at both ends so a tone starts and stops without a click.
float Fade(double t, double length, double fade = 0.01) {
    return static_cast<float>(std::min({1.0, t / fade, (length - t) / fade}));
}

// An RBJ biquad; coefficients may be reset every sample for sweeps.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void Set(double c0, double c1, double c2, double d0, double d1, double d2) {
        b0 = c0 / d0;
        b1 = c1 / d0;
        b2 = c2 / d0;
        a1 = d1 / d0;
        a2 = d2 / d0;
    }
    void BandPass(double freq, double q, int rate) {
        double w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q);
        Set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
    }
    void LowPass(double freq, double q, int rate) {
        double w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    void HighPass(double freq, double q, int rate) {
        double w = 2 * kPi * freq / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    float Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
};

// A struck resonance: a sine that dies away from a start time; nothing before it.
double Ping(double t, double start, double freq, double decay) {
    if (t < start) return 0;
    double u = t - start;
    return std::exp(-u * decay) * std::sin(2 * kPi * freq * u);
}

// A thump whose pitch falls from `from` towards `to`, as a body landing does.
double Thump(double t, double start, double from, double to, double decay) {
    if (t < start) return 0;
    double u = t - start, k = 30;
    double phase = 2 * kPi * (to * u + (from - to) * (1 - std::exp(-u * k)) / k);
    return std::exp(-u * decay) * std::sin(phase);
}

// Attack-then-exponential-decay envelope from a start time.
double Hit(double t, double start, double attack, double decay) {
    if (t < start) return 0;
    double u = t - start;
    return std::min(1.0, u / attack) * std::exp(-u * decay);
}

// Scales a sound so its loudest sample sits at `peak`, so every effect plays at a like level.
Sound Normalise(Sound s, float peak) {
    float top = 0;
    for (float v : s.samples) top = std::max(top, std::abs(v));
    if (top > 0)
        for (float& v : s.samples) v *= peak / top;
    return s;
}

bool WriteWav(const std::filesystem::path& path, const Sound& s) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v));
        out.put(static_cast<char>(v >> 8));
    };
    auto bytes = static_cast<uint32_t>(s.samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(s.rate));
    u32(static_cast<uint32_t>(s.rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : s.samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return static_cast<bool>(out);
}

bool WriteOgg(const std::filesystem::path& path, const Sound& s, float quality) {
    std::ofstream out(path, std::ios::binary);
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, s.rate, quality) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "zorvik make_sounds");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5a6f7276); // a fixed serial keeps the file the same every run
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto writePage = [&]() {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) writePage();
            }
        }
    };
    const size_t chunk = 1024;
    for (size_t at = 0; at < s.samples.size(); at += chunk) {
        size_t n = std::min(chunk, s.samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) buffer[0][i] = s.samples[at + i];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return static_cast<bool>(out);
}

// The game's effects and chase music. Each keeps its own noise seed and filter state.
bool WriteEffects(const std::filesystem::path& root) {
    const int rate = 22050;
    bool ok = true;

    // Something small dropped on boards: a knock, then two smaller bounces.
    {
        Noise n{101};
        Biquad body;
        body.BandPass(900, 2.0, rate);
        ok &= WriteWav(
            root / "item-drop.wav",
            Normalise(Make(0.45, rate,
                           [&](double t, size_t) {
                               double knock = 0;
                               const double at[] = {0.0, 0.16, 0.27};
                               const double level[] = {1.0, 0.45, 0.2};
                               for (int i = 0; i < 3; ++i)
                                   knock += level[i] * (Thump(t, at[i], 260, 150, 40) + 0.6 * Ping(t, at[i], 1370, 70) +
                                                        0.4 * Hit(t, at[i], 0.001, 90) * n.Next());
                               return body.Run(knock) * 0.6f + static_cast<float>(0.5 * knock) * Fade(t, 0.45);
                           }),
                      0.8f));
    }

    // Glass shattering: a bright crash of noise and a shower of shards ringing at random pitches.
    {
        Noise n{103};
        Biquad bright;
        bright.HighPass(2500, 0.7, rate);
        struct Shard {
            double start, freq, decay, level;
        };
        std::vector<Shard> shards;
        Noise pick{107};
        for (int i = 0; i < 40; ++i) {
            double r = 0.5 + 0.5 * pick.Next();
            double start = 0.9 * r * r * r; // most shards fall early
            shards.push_back({start, 2800 + 3600 * (0.5 + 0.5 * pick.Next()), 25 + 20 * (0.5 + 0.5 * pick.Next()),
                              (0.4 + 0.3 * pick.Next()) * std::exp(-start * 3)});
        }
        ok &= WriteWav(root / "glass-break.wav",
                       Normalise(Make(1.1, rate,
                                      [&](double t, size_t) {
                                          double crash = bright.Run(n.Next()) *
                                                         (Hit(t, 0, 0.002, 14) + 0.15 * Hit(t, 0, 0.002, 4));
                                          double ring = 0;
                                          for (const Shard& s : shards)
                                              ring += s.level * Ping(t, s.start, s.freq, s.decay);
                                          double thud = 0.4 * Thump(t, 0, 180, 90, 30);
                                          return static_cast<float>((crash + 0.7 * ring + thud) * Fade(t, 1.1, 0.05));
                                      }),
                                 0.85f));
    }

    // A door creaking open: stick-slip pulses of a dry hinge, fast enough to groan with a pitch
    // that wanders, through the wood's resonances.
    {
        Biquad low, high, soften;
        low.BandPass(520, 10, rate);
        high.BandPass(1350, 14, rate);
        soften.LowPass(2200, 0.7, rate); // the pulses' clicks would hiss above the wood's ring
        Noise n{109};
        double phase = 0;
        ok &= WriteWav(root / "door-creak.wav",
                       Normalise(Make(1.3, rate,
                                      [&](double t, size_t) {
                                          double pulseRate = 230 + 120 * std::sin(2 * kPi * 0.9 * t) +
                                                             45 * std::sin(2 * kPi * 2.7 * t + 1);
                                          phase += pulseRate * (1 + 0.15 * n.Next()) / rate;
                                          double pulse = 0;
                                          if (phase >= 1) {
                                              phase -= 1;
                                              pulse = 1 + 0.4 * n.Next();
                                          }
                                          double swell = std::sin(kPi * std::min(1.0, t / 1.3)) *
                                                         (0.7 + 0.3 * std::sin(2 * kPi * 1.7 * t));
                                          double v = soften.Run(low.Run(pulse) + high.Run(pulse) * 0.7) +
                                                     0.002 * n.Next();
                                          return static_cast<float>(v * swell * Fade(t, 1.3, 0.03));
                                      }),
                                 0.75f));
    }

    // A door slammed shut: a heavy boom, the crack of the latch and the frame rattling after.
    {
        Noise n{113};
        Biquad boom, rattle;
        boom.LowPass(300, 0.8, rate);
        rattle.BandPass(1900, 5, rate);
        ok &= WriteWav(root / "door-slam.wav",
                       Normalise(Make(0.9, rate,
                                      [&](double t, size_t) {
                                          double body = Thump(t, 0, 120, 48, 6) + 0.5 * Thump(t, 0, 220, 95, 12);
                                          double crack = boom.Run(n.Next()) * Hit(t, 0, 0.001, 14) * 2.5 +
                                                         0.5 * n.Next() * Hit(t, 0, 0.0005, 120);
                                          double buzz = rattle.Run(n.Next()) * Hit(t, 0.03, 0.01, 9) *
                                                        (0.6 + 0.4 * std::sin(2 * kPi * 23 * t));
                                          return static_cast<float>((body + crack + 0.8 * buzz) * Fade(t, 0.9, 0.05));
                                      }),
                                 0.9f));
    }

    // Trying a locked door: the handle jerked three times against the bolt.
    {
        Noise n{127};
        Biquad clack;
        clack.BandPass(2400, 3, rate);
        const double at[] = {0.0, 0.17, 0.31, 0.46};
        const double level[] = {1.0, 0.8, 0.9, 0.55};
        ok &= WriteWav(root / "locked-rattle.wav",
                       Normalise(Make(0.65, rate,
                                      [&](double t, size_t) {
                                          double v = 0, noise = n.Next();
                                          for (int i = 0; i < 4; ++i) {
                                              double e = Hit(t, at[i], 0.001, 60);
                                              v += level[i] * (e * noise * 0.8 + 0.5 * Ping(t, at[i], 1580, 45) +
                                                               0.35 * Ping(t, at[i], 2730, 55) +
                                                               0.6 * Thump(t, at[i], 300, 160, 50));
                                          }
                                          return clack.Run(v) * 0.7f + static_cast<float>(0.4 * v) * Fade(t, 0.65);
                                      }),
                                 0.8f));
    }

    // Picking up a key: two small jingles of thin metal.
    {
        const double partials[] = {3150, 4710, 6230, 7950};
        ok &= WriteWav(root / "key-pick.wav",
                       Normalise(Make(0.4, rate,
                                      [&](double t, size_t) {
                                          double v = 0;
                                          for (int i = 0; i < 4; ++i) {
                                              v += Ping(t, 0.0, partials[i], 22 + 6 * i) / (1 + i * 0.5);
                                              v += 0.7 * Ping(t, 0.075, partials[i] * 1.06, 26 + 6 * i) / (1 + i * 0.5);
                                          }
                                          return static_cast<float>(v * Fade(t, 0.4, 0.004));
                                      }),
                                 0.7f));
    }

    // A gem collected: a rising three-note chime with a shimmer.
    {
        const double notes[] = {1318.5, 1975.5, 2637.0}; // E6, B6, E7
        ok &= WriteWav(root / "gem.wav",
                       Normalise(Make(0.9, rate,
                                      [&](double t, size_t) {
                                          double v = 0;
                                          for (int i = 0; i < 3; ++i) {
                                              double start = 0.07 * i;
                                              v += Ping(t, start, notes[i], 5) +
                                                   0.3 * Ping(t, start, notes[i] * 2.01, 9) +
                                                   0.15 * Ping(t, start, notes[i] * 3.0, 12);
                                          }
                                          double shimmer = 1 + 0.15 * std::sin(2 * kPi * 9 * t);
                                          return static_cast<float>(v * shimmer * Fade(t, 0.9, 0.004));
                                      }),
                                 0.7f));
    }

    // Chase music: an 8 s loop at 120 beats a minute. A low ostinato on D with a tritone drone,
    // a heartbeat kick, ticking noise and a high tremolo that tightens. Every drone frequency is a
    // whole number of cycles in 8 s and every note ends inside its beat, so the loop is seamless.
    {
        const double length = 8.0, beat = 0.5;
        Noise n{131};
        Biquad tick, bassTone;
        tick.HighPass(6000, 0.7, rate);
        bassTone.LowPass(500, 1.2, rate);
        // Sixteenth-note bass line in semitones above D2, one bar of 16 steps, repeated with the
        // last bar pushed up a semitone.
        const int line[16] = {0, 0, 12, 0, 1, 0, 12, 0, 0, 0, 12, 0, 6, 0, 1, 0};
        ok &= WriteOgg(root / "chase-music.ogg",
                       Make(length, rate,
                            [&](double t, size_t) {
                                double step = beat / 4;
                                int index = static_cast<int>(t / step);
                                double u = t - index * step;
                                int bar = index / 16;
                                double semis = line[index % 16] + (bar == 3 ? 1 : 0);
                                double f = 73.5 * std::pow(2.0, semis / 12);
                                double saw = 0;
                                for (int h = 1; h <= 8; ++h) saw += std::sin(2 * kPi * f * h * u) / h;
                                double bass = bassTone.Run(saw * std::exp(-u * 18) * std::min(1.0, u / 0.003) *
                                                           std::min(1.0, (step - u) / 0.004));
                                // Drone: D and G# a tritone apart, breathing slowly.
                                double drone = (std::sin(2 * kPi * 73.5 * t) + 0.6 * std::sin(2 * kPi * 104 * t) +
                                                0.3 * std::sin(2 * kPi * 147 * t)) *
                                               (0.6 + 0.4 * std::sin(2 * kPi * 0.25 * t));
                                // Heartbeat: a double kick on each beat of a pair.
                                double b = std::fmod(t, beat * 2);
                                double kick = Thump(b, 0, 110, 45, 14) + 0.6 * Thump(b, 0.22, 110, 45, 16);
                                // Ticks on the off eighths.
                                double e = std::fmod(t, beat / 2);
                                double hat = tick.Run(n.Next()) * std::exp(-e * 60) *
                                             (static_cast<int>(t / (beat / 2)) % 2 ? 1.0 : 0.4);
                                // High strings: a minor-second cluster trembling, swelling over the loop.
                                double tremolo = 0.5 + 0.5 * std::sin(2 * kPi * 8 * t);
                                double strings = (std::sin(2 * kPi * 587 * t) + std::sin(2 * kPi * 622.25 * t)) *
                                                 tremolo * (0.3 + 0.7 * std::pow(std::sin(kPi * t / length), 2));
                                double v = 0.42 * bass + 0.18 * drone + 0.5 * kick + 0.12 * hat + 0.07 * strings;
                                return static_cast<float>(std::tanh(v * 1.3) * 0.8);
                            }),
                       0.0f);
    }

    // Caught: a shrieking dissonant cluster that slides down under a noise blast.
    {
        Noise n{137};
        Biquad blast;
        blast.LowPass(2500, 0.7, rate);
        const double cluster[] = {311.1, 329.6, 466.2, 493.9, 698.5};
        ok &= WriteWav(root / "catch-sting.wav",
                       Normalise(Make(1.5, rate,
                                      [&](double t, size_t) {
                                          double slide = std::pow(2.0, -t * 0.6); // falls about a sixth over the sting
                                          double v = 0;
                                          for (int i = 0; i < 5; ++i) {
                                              double f = cluster[i] * slide;
                                              for (int h = 1; h <= 5; ++h)
                                                  v += std::sin(2 * kPi * f * h * t + i) / (h * 1.2);
                                          }
                                          v *= Hit(t, 0, 0.005, 2.2) * 0.25;
                                          double hitNoise = blast.Run(n.Next()) * Hit(t, 0, 0.002, 6) * 1.6;
                                          double boom = Thump(t, 0, 90, 35, 3) * 0.9;
                                          return static_cast<float>(std::tanh((v + hitNoise + boom) * 1.4) *
                                                                    Fade(t, 1.5, 0.1));
                                      }),
                                 0.95f));
    }

    // Getting hit: a dull punch with a slap of noise.
    {
        Noise n{139};
        Biquad slap;
        slap.BandPass(1200, 1.2, rate);
        ok &= WriteWav(root / "hit.wav",
                       Normalise(Make(0.3, rate,
                                      [&](double t, size_t) {
                                          double punch = Thump(t, 0, 170, 60, 18);
                                          double s = slap.Run(n.Next()) * Hit(t, 0, 0.001, 45) * 1.8;
                                          return static_cast<float>(std::tanh((punch + s) * 1.5) * Fade(t, 0.3, 0.02));
                                      }),
                                 0.9f));
    }

    // A laser shot: a buzzy tone diving in pitch, with a ring-modulated edge.
    {
        double phase = 0;
        ok &= WriteWav(root / "laser.wav",
                       Normalise(Make(0.4, rate,
                                      [&](double t, size_t) {
                                          double f = 280 + 1900 * std::exp(-t * 11);
                                          phase += f / rate;
                                          double p = std::fmod(phase, 1.0);
                                          double square = std::tanh(std::sin(2 * kPi * p) * 3);
                                          double ring = std::sin(2 * kPi * f * 1.5 * t);
                                          return static_cast<float>((0.8 * square + 0.3 * square * ring) *
                                                                    Hit(t, 0, 0.003, 7) * Fade(t, 0.4, 0.02));
                                      }),
                                 0.75f));
    }

    // An explosion: a deep boom under a roar whose brightness dies away, and crackle after.
    {
        Noise n{149};
        Noise crackle{151};
        Biquad roar, rumble;
        ok &= WriteWav(root / "explosion.wav",
                       Normalise(Make(1.6, rate,
                                      [&](double t, size_t) {
                                          roar.LowPass(150 + 3500 * std::exp(-t * 5), 0.9, rate);
                                          rumble.LowPass(90, 0.7, rate);
                                          double noise = n.Next();
                                          double body = roar.Run(noise) * Hit(t, 0, 0.004, 2.4) * 1.6;
                                          double low = rumble.Run(noise) * Hit(t, 0, 0.01, 1.6) * 3;
                                          double boom = Thump(t, 0, 80, 32, 3.5) * 1.2;
                                          double c = crackle.Next();
                                          double pops = (c > 0.985 ? 1.0 : 0.0) * Hit(t, 0.05, 0.05, 3) * n.Next();
                                          return static_cast<float>(std::tanh((body + low + boom + pops) * 1.3) *
                                                                    Fade(t, 1.6, 0.2));
                                      }),
                                 0.95f));
    }

    // A burning fuse: a hiss that flutters, with sparks popping; even all through, so it can loop.
    {
        Noise n{157};
        Noise spark{163};
        Biquad hiss;
        hiss.BandPass(4200, 1.5, rate);
        ok &= WriteWav(root / "bomb-fuse.wav",
                       Normalise(Make(1.0, rate,
                                      [&](double t, size_t) {
                                          double flutter = 0.7 +
                                                           0.3 * std::sin(2 * kPi * 13 * t) * std::sin(2 * kPi * 3 * t);
                                          double v = hiss.Run(n.Next()) * flutter;
                                          double p = spark.Next();
                                          if (p > 0.996) v += 0.8 * p;
                                          return static_cast<float>(
                                              v); // no fades: the filter starts from silence and a loop must not dip
                                      }),
                                 0.6f));
    }

    // A robot's step: a metal foot clanking down, the ring of its shell and a short servo whine.
    {
        Noise n{167};
        Biquad clank;
        clank.BandPass(700, 1.5, rate);
        ok &= WriteWav(root / "robot-step.wav",
                       Normalise(Make(0.35, rate,
                                      [&](double t, size_t) {
                                          double foot = Thump(t, 0, 140, 70, 25) +
                                                        clank.Run(n.Next()) * Hit(t, 0, 0.001, 50) * 2;
                                          double shell = 0.3 * Ping(t, 0, 611, 14) + 0.22 * Ping(t, 0, 1423, 18) +
                                                         0.15 * Ping(t, 0, 2287, 22);
                                          double whine = t > 0.08
                                                             ? 0.12 * std::sin(2 * kPi * (900 + 500 * (t - 0.08)) * t) *
                                                                   Hit(t, 0.08, 0.03, 14)
                                                             : 0.0;
                                          return static_cast<float>((foot + shell + whine) * Fade(t, 0.35, 0.02));
                                      }),
                                 0.85f));
    }

    // The lift: a clunk as it sets off, then the motor's hum and the cable's rumble, fading out.
    {
        Noise n{173};
        Biquad rumble;
        rumble.LowPass(160, 0.8, rate);
        ok &= WriteWav(
            root / "lift.wav",
            Normalise(Make(2.0, rate,
                           [&](double t, size_t) {
                               double clunk = Thump(t, 0, 160, 60, 16) * 0.9;
                               double motor = (std::sin(2 * kPi * 60 * t) + 0.5 * std::sin(2 * kPi * 120 * t) +
                                               0.25 * std::sin(2 * kPi * 180 * t) +
                                               0.12 * std::sin(2 * kPi * 473 * t)) *
                                              std::min(1.0, t / 0.35) * 0.35;
                               double cable = rumble.Run(n.Next()) * 1.2 * (0.8 + 0.2 * std::sin(2 * kPi * 3 * t));
                               return static_cast<float>((clunk + motor + cable) * Fade(t, 2.0, 0.5));
                           }),
                      0.8f));
    }

    // Sucked into a pipe: a whoosh of air rising in pitch, ending in a hollow pop.
    {
        Noise n{179};
        Biquad air;
        ok &= WriteWav(root / "pipe-suck.wav",
                       Normalise(Make(1.0, rate,
                                      [&](double t, size_t) {
                                          air.BandPass(300 * std::pow(9.0, std::min(1.0, t / 0.85)), 3, rate);
                                          double swell = std::pow(std::min(1.0, t / 0.8), 1.5) *
                                                         (t < 0.85 ? 1.0 : std::exp(-(t - 0.85) * 40));
                                          double whoosh = air.Run(n.Next()) * swell * 2.5;
                                          double pop = Thump(t, 0.85, 420, 180, 35) * 0.8;
                                          return static_cast<float>((whoosh + pop) * Fade(t, 1.0, 0.02));
                                      }),
                                 0.8f));
    }

    // Hexmora's step: a heavy bare foot on boards, a deep thud with the floor's creak after it,
    // low enough to carry through walls without sounding like the cat's own light steps.
    {
        Noise n{181};
        Biquad boards;
        boards.BandPass(420, 2.5, rate);
        ok &= WriteWav(
            root / "enemy-step.wav",
            Normalise(Make(0.45, rate,
                           [&](double t, size_t) {
                               double thud = Thump(t, 0, 95, 42, 14);
                               double slap = boards.Run(n.Next()) * Hit(t, 0, 0.002, 30) * 1.2;
                               double creak = t > 0.08 ? 0.25 * std::sin(2 * kPi * (230 + 60 * std::sin(t * 31)) * t) *
                                                             Hit(t, 0.08, 0.04, 9)
                                                       : 0.0;
                               return static_cast<float>(std::tanh((thud + slap + creak) * 1.5) * Fade(t, 0.45, 0.02));
                           }),
                      0.9f));
    }

    // A chase begins: two heartbeats under a rising shriek, short enough to leave the chase
    // music the room it needs.
    {
        Noise n{191};
        Biquad hiss;
        hiss.HighPass(2500, 0.7, rate);
        ok &= WriteWav(
            root / "chase-sting.wav",
            Normalise(Make(1.2, rate,
                           [&](double t, size_t) {
                               double heart = Thump(t, 0, 70, 38, 11) + 0.8 * Thump(t, 0.24, 65, 36, 11) +
                                              0.9 * Thump(t, 0.62, 70, 38, 11) + 0.7 * Thump(t, 0.86, 65, 36, 11);
                               double rise = std::pow(2.0, t * 1.2);
                               double shriek = 0;
                               for (double f : {523.3, 554.4, 784.0})
                                   for (int h = 1; h <= 3; ++h)
                                       shriek += std::sin(2 * kPi * f * rise * h * t) / (h * 1.5);
                               shriek *= 0.18 * std::min(1.0, t / 0.5) * std::exp(-std::max(0.0, t - 0.7) * 6);
                               double air = hiss.Run(n.Next()) * 0.15 * Hit(t, 0.05, 0.3, 3);
                               return static_cast<float>(std::tanh((0.9 * heart + shriek + air) * 1.3) *
                                                         Fade(t, 1.2, 0.05));
                           }),
                      0.95f));
    }

    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds CONTENT_SOUNDS_FOLDER\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "test");
    std::filesystem::create_directories(root / "ui");
    bool ok = true;

    // Test tones: lengths the tests check.
    ok &= WriteWav(root / "test/tone-440hz-0.5s.wav", Make(0.5, 22050, [](double t, size_t) {
                       return 0.5f * Fade(t, 0.5) * static_cast<float>(std::sin(2 * kPi * 440 * t));
                   }));
    ok &= WriteOgg(
        root / "test/tone-660hz-0.25s.ogg",
        Make(0.25, 22050,
             [](double t, size_t) { return 0.5f * Fade(t, 0.25) * static_cast<float>(std::sin(2 * kPi * 660 * t)); }),
        0.0f);

    // A button click: a sharp, quickly dying tick of noise over a high blip.
    Noise clickNoise{7};
    ok &= WriteWav(root / "ui/click.wav", Make(0.04, 22050, [&](double t, size_t) {
                       float env = static_cast<float>(std::exp(-t * 160));
                       return env *
                              (0.35f * clickNoise.Next() + 0.45f * static_cast<float>(std::sin(2 * kPi * 1800 * t)));
                   }));

    // A footstep on boards: a low thump and a scuff of filtered noise.
    Noise stepNoise{11};
    float low = 0;
    ok &= WriteWav(root / "footstep.wav", Make(0.18, 22050, [&](double t, size_t) {
                       low += 0.15f * (stepNoise.Next() - low); // one-pole low-pass
                       float thump = static_cast<float>(std::exp(-t * 35) *
                                                        std::sin(2 * kPi * (70 + 40 * std::exp(-t * 30)) * t));
                       float scuff = static_cast<float>(std::exp(-t * 18)) * low * 1.6f;
                       return 0.7f * thump + 0.4f * scuff;
                   }));

    // An uneasy ambient drone that loops seamlessly: every partial fits a whole number of
    // cycles into the 4 seconds.
    ok &= WriteOgg(root / "ambient-drone.ogg",
                   Make(4.0, 22050,
                        [](double t, size_t) {
                            double swell = 0.6 + 0.4 * std::sin(2 * kPi * 0.25 * t);
                            double v = 0.30 * std::sin(2 * kPi * 55 * t) + 0.18 * std::sin(2 * kPi * 82.5 * t) +
                                       0.08 * std::sin(2 * kPi * 110.25 * t) * std::sin(2 * kPi * 0.5 * t);
                            return static_cast<float>(0.8 * swell * v);
                        }),
                   0.0f);

    ok &= WriteEffects(root);

    if (!ok) {
        std::fprintf(stderr, "make_sounds: could not write every file\n");
        return 1;
    }
    return 0;
}
