// Synth: each clip is a few enveloped tones, sweeps and noise bursts mixed into one buffer.
#include "frontend/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace frontend {
namespace {

constexpr float kTau = 6.2831853f;

// A mono buffer being written; turned into stereo at the end.
struct Mix {
  int rate;
  std::vector<float> buf;
  explicit Mix(int r, float seconds) : rate(r), buf(size_t(std::max(1.0f, seconds * r))) {}

  // A tone from f0 to f1 (exponential sweep), with attack and exponential decay.
  void Tone(float at, float len, float f0, float f1, float amp, float decay, float attack = 0.004f,
            int harmonics = 1) {
    int start = int(at * rate), n = int(len * rate);
    float phase = 0;
    for (int i = 0; i < n && start + i < int(buf.size()); ++i) {
      float t = float(i) / rate, u = float(i) / n;
      float f = f0 * std::pow(f1 / f0, u);
      phase += kTau * f / rate;
      float env = std::min(1.0f, t / attack) * std::exp(-decay * t) * (1 - u * u * u);
      float v = 0;
      for (int h = 1; h <= harmonics; ++h) v += std::sin(phase * h) / (h * h);
      buf[start + i] += amp * env * v;
    }
  }
  // A burst of noise, smoothed by a one-pole low-pass (cutoff 0..1, higher is brighter).
  void Noise(float at, float len, float amp, float decay, float cutoff, uint32_t seed) {
    int start = int(at * rate), n = int(len * rate);
    float low = 0;
    for (int i = 0; i < n && start + i < int(buf.size()); ++i) {
      seed = seed * 1664525u + 1013904223u;
      float white = (seed >> 8) / float(1 << 24) * 2 - 1;
      low += cutoff * (white - low);
      float t = float(i) / rate, u = float(i) / n;
      buf[start + i] += amp * low * std::exp(-decay * t) * (1 - u);
    }
  }
  // Normalised to `level` of full scale at the loudest sample.
  SoundClip Done(bool loopable = false, float level = 0.8f) {
    float peak = 0.0001f;
    for (float v : buf) peak = std::max(peak, std::abs(v));
    float gain = std::min(1.0f, level / peak);
    SoundClip c;
    c.rate = rate;
    c.loopable = loopable;
    c.samples.resize(buf.size() * 2);
    for (size_t i = 0; i < buf.size(); ++i) {
      auto s = int16_t(std::clamp(buf[i] * gain, -1.0f, 1.0f) * 32000);
      c.samples[2 * i] = c.samples[2 * i + 1] = s;
    }
    return c;
  }
};

SoundClip TokenStart(int r) {
  Mix m(r, 0.22f);
  m.Tone(0, 0.16f, 320, 980, 0.8f, 14, 0.003f, 2);
  m.Tone(0.06f, 0.14f, 1500, 1900, 0.25f, 20);
  return m.Done();
}

SoundClip TokenWalk(int r) {
  Mix m(r, 0.07f);
  m.Tone(0, 0.06f, 900, 600, 0.7f, 70, 0.001f, 3);
  m.Noise(0, 0.02f, 0.3f, 200, 0.5f, 7);
  return m.Done();
}

SoundClip TokenCut(int r) {
  Mix m(r, 0.42f);
  m.Tone(0, 0.3f, 1100, 110, 0.8f, 6, 0.002f, 4);
  m.Noise(0, 0.18f, 0.6f, 18, 0.35f, 11);
  m.Tone(0.16f, 0.24f, 120, 70, 0.6f, 12, 0.002f, 2);
  return m.Done();
}

SoundClip TokenFinish(int r) {
  Mix m(r, 0.75f);
  const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) {
    m.Tone(i * 0.09f, 0.45f, notes[i], notes[i], 0.5f, 5, 0.004f, 3);
    m.Tone(i * 0.09f, 0.3f, notes[i] * 2.01f, notes[i] * 2.01f, 0.12f, 9);
  }
  return m.Done();
}

SoundClip StarPath(int r) {
  Mix m(r, 0.5f);
  m.Tone(0, 0.45f, 1568, 1568, 0.45f, 7);
  m.Tone(0.05f, 0.42f, 2093, 2093, 0.35f, 8);
  m.Tone(0.1f, 0.38f, 2637, 2637, 0.25f, 9);
  return m.Done();
}

SoundClip QuickMove(int r) {
  Mix m(r, 0.25f);
  m.Noise(0, 0.22f, 0.8f, 8, 0.08f, 3);
  m.Tone(0, 0.2f, 400, 1200, 0.25f, 10);
  return m.Done();
}

SoundClip ArrowSound(int r) {
  Mix m(r, 0.3f);
  m.Noise(0, 0.26f, 0.7f, 6, 0.15f, 5);
  m.Tone(0, 0.24f, 600, 1800, 0.3f, 8, 0.01f);
  return m.Done();
}

// One second: a tick and a lower tock, so that looping it keeps the clock's rhythm.
SoundClip TimerWarning(int r) {
  Mix m(r, 1.0f);
  m.Tone(0, 0.09f, 1760, 1760, 0.6f, 40, 0.002f, 2);
  m.Tone(0.5f, 0.09f, 1320, 1320, 0.5f, 40, 0.002f, 2);
  return m.Done(true);
}

SoundClip DiceRoll(int r) {
  Mix m(r, 0.55f);
  const float hits[9] = {0, 0.05f, 0.11f, 0.16f, 0.23f, 0.29f, 0.36f, 0.42f, 0.49f};
  for (int i = 0; i < 9; ++i) {
    float amp = 0.8f * (1 - i / 11.0f);
    m.Noise(hits[i], 0.04f, amp, 90, 0.45f, 17 + i * 31);
    m.Tone(hits[i], 0.035f, 1800 - i * 70, 1300 - i * 60, amp * 0.4f, 120, 0.001f, 2);
  }
  return m.Done();
}

SoundClip Coins(int r) {
  Mix m(r, 0.6f);
  const float at[4] = {0, 0.07f, 0.15f, 0.22f};
  for (int i = 0; i < 4; ++i) {
    float f = 2637 + (i % 2) * 500;
    m.Tone(at[i], 0.3f, f, f, 0.45f, 14, 0.001f);
    m.Tone(at[i], 0.25f, f * 2.76f, f * 2.76f, 0.15f, 20, 0.001f);
  }
  return m.Done();
}

SoundClip Click(int r) {
  Mix m(r, 0.05f);
  m.Tone(0, 0.04f, 1400, 900, 0.5f, 90, 0.001f, 2);
  return m.Done();
}

SoundClip Win(int r) {
  Mix m(r, 1.3f);
  const float notes[6] = {523.25f, 659.25f, 783.99f, 659.25f, 783.99f, 1046.5f};
  const float at[6] = {0, 0.12f, 0.24f, 0.42f, 0.54f, 0.7f};
  for (int i = 0; i < 6; ++i) m.Tone(at[i], i == 5 ? 0.6f : 0.2f, notes[i], notes[i], 0.5f, 4, 0.005f, 3);
  return m.Done();
}

// ---- Music

// A held note: soft harmonics, an attack, then a linear release that reaches silence at the
// note's end, so nothing rings past it (a tune whose last note ends in time loops cleanly).
void Note(Mix& m, float at, float len, float freq, float amp, int harmonics, float attack, float decay) {
  constexpr int kMaxHarmonics = 4;
  harmonics = std::clamp(harmonics, 1, kMaxHarmonics);
  int start = int(at * m.rate), n = int(len * m.rate);
  float release = std::min(0.25f, len * 0.5f) * m.rate;
  // Each harmonic is a phasor turned by a fixed step per sample, and the decay a fixed factor:
  // a tune has thousands of notes, and this keeps its making to a few milliseconds.
  double re[kMaxHarmonics], im[kMaxHarmonics], stepRe[kMaxHarmonics], stepIm[kMaxHarmonics];
  for (int h = 0; h < harmonics; ++h) {
    double step = double(kTau) * freq * (h + 1) / m.rate;
    re[h] = 1, im[h] = 0, stepRe[h] = std::cos(step), stepIm[h] = std::sin(step);
  }
  const float fall = std::exp(-decay / m.rate);
  float decayed = 1;
  for (int i = 0; i < n && start + i < int(m.buf.size()); ++i) {
    float t = float(i) / m.rate;
    float env = std::min(1.0f, t / attack) * decayed * std::min(1.0f, (n - i) / release);
    decayed *= fall;
    float v = 0;
    for (int h = 0; h < harmonics; ++h) {
      v += float(im[h]) / float((h + 1) * (h + 1));
      double r = re[h] * stepRe[h] - im[h] * stepIm[h];
      im[h] = re[h] * stepIm[h] + im[h] * stepRe[h];
      re[h] = r;
    }
    m.buf[start + i] += amp * env * v;
  }
}

float Pitch(float key, int semitones) { return key * std::pow(2.0f, semitones / 12.0f); }

constexpr int kRest = 99;

// A tune: per bar a chord (root in semitones from the key, minor or major) and eight eighth
// notes of melody (semitones from the key; kRest for none).
struct Tune {
  float key;          // frequency of the key note
  float bpm;
  struct Bar {
    int root;
    bool minor;
    std::array<int, 8> melody;
  };
  std::vector<Bar> bars;
  bool walkingBass;   // a bass note on every beat (root, fifth) instead of beats one and three
  bool hats;          // a soft noise tick on the off-beats
};

SoundClip Play(const Tune& tune, int r) {
  const float beat = 60 / tune.bpm, bar = beat * 4;
  Mix m(r, bar * tune.bars.size());
  uint32_t seed = 41;
  for (size_t b = 0; b < tune.bars.size(); ++b) {
    const Tune::Bar& chord = tune.bars[b];
    float t0 = b * bar;
    const int third = chord.minor ? 3 : 4;
    for (int tone : {0, third, 7}) Note(m, t0, bar, Pitch(tune.key, chord.root + tone), 0.07f, 2, 0.15f, 0.3f);
    for (int k = 0; k < 4; ++k) {
      if (!tune.walkingBass && k % 2) continue;
      int bass = chord.root - 24 + (tune.walkingBass && k % 2 ? 7 : 0);
      Note(m, t0 + k * beat, beat * (tune.walkingBass ? 0.9f : 1.8f), Pitch(tune.key, bass), 0.3f, 3, 0.01f, 2);
      if (tune.hats) m.Noise(t0 + (k + 0.5f) * beat, 0.05f, 0.06f, 60, 0.6f, seed += 7919);
    }
    for (int e = 0; e < 8; ++e) {
      int note = chord.melody[e];
      if (note == kRest) continue;
      int held = 1;  // a note lasts until the next one, up to a beat
      while (e + held < 8 && held < 2 && chord.melody[e + held] == kRest) ++held;
      Note(m, t0 + e * beat / 2, held * beat / 2, Pitch(tune.key, note + 12), 0.22f, 3, 0.008f, 3);
    }
  }
  return m.Done(true, 0.45f);
}

const Tune& MenuTune() {
  static const Tune t{261.63f, 100,
                      {{0, false, {7, kRest, 4, 7, 12, kRest, 11, 7}},
                       {9, true, {9, kRest, 12, 9, 4, kRest, 7, kRest}},
                       {5, false, {5, 9, 12, kRest, 14, 12, 9, kRest}},
                       {7, false, {7, kRest, 11, 14, 11, kRest, 7, kRest}},
                       {0, false, {12, kRest, 7, 4, 7, kRest, 12, 14}},
                       {9, true, {16, kRest, 12, 9, 12, kRest, 9, 7}},
                       {5, false, {5, kRest, 9, 12, 9, 5, 2, kRest}},
                       {7, false, {7, 11, 14, 11, 7, kRest, kRest, kRest}}},
                      false, false};
  return t;
}

const Tune& MatchTune() {
  static const Tune t{293.66f, 126,
                      {{0, false, {0, 4, 7, 4, 9, 7, 4, 2}},
                       {9, true, {2, kRest, 4, 2, 9, kRest, 7, kRest}},
                       {5, false, {0, 5, 9, 5, 12, 9, 5, 4}},
                       {7, false, {2, kRest, 7, 11, 9, 7, 4, kRest}},
                       {0, false, {12, 11, 9, 7, 9, kRest, 7, 4}},
                       {9, true, {4, kRest, 9, 12, 11, 9, 7, kRest}},
                       {5, false, {5, 9, 12, 14, 12, 9, 5, 2}},
                       {7, false, {7, kRest, 4, 2, 0, kRest, kRest, kRest}}},
                      true, true};
  return t;
}

}  // namespace

const std::vector<std::string>& MusicTrackNames() {
  static const std::vector<std::string> names{"music_menu", "music_match"};
  return names;
}

SoundClip SynthesizeMusic(std::string_view track, int rate) {
  if (track == "music_menu") return Play(MenuTune(), rate);
  if (track == "music_match") return Play(MatchTune(), rate);
  SoundClip none;
  none.rate = rate;
  return none;
}

const std::vector<std::string>& SynthClipNames() {
  static const std::vector<std::string> names{"token_start", "token_walk", "token_cut", "token_finish",
                                              "star_path", "quick_move", "arrow", "timer_warning",
                                              "dice_roll", "coins", "click", "win"};
  return names;
}

std::string ResolveClipName(std::string_view name) {
  for (const std::string& n : SynthClipNames())
    if (n == name) return n;
  auto has = [&](std::string_view w) { return name.find(w) != std::string_view::npos; };
  if (has("cut") || has("capture") || has("kill")) return "token_cut";
  if (has("walk") || has("step")) return "token_walk";
  if (has("finish") || has("home")) return "token_finish";
  if (has("star") || has("safe")) return "star_path";
  if (has("start")) return "token_start";
  if (has("timer") || has("clock") || has("warn")) return "timer_warning";
  if (has("dice") || has("roll")) return "dice_roll";
  if (has("coin") || has("money")) return "coins";
  if (has("win") || has("victory")) return "win";
  if (has("arrow")) return "arrow";
  if (has("quick")) return "quick_move";
  return "click";
}

SoundClip Synthesize(std::string_view name, int rate) {
  std::string n = ResolveClipName(name);
  if (n == "token_start") return TokenStart(rate);
  if (n == "token_walk") return TokenWalk(rate);
  if (n == "token_cut") return TokenCut(rate);
  if (n == "token_finish") return TokenFinish(rate);
  if (n == "star_path") return StarPath(rate);
  if (n == "quick_move") return QuickMove(rate);
  if (n == "arrow") return ArrowSound(rate);
  if (n == "timer_warning") return TimerWarning(rate);
  if (n == "dice_roll") return DiceRoll(rate);
  if (n == "coins") return Coins(rate);
  if (n == "win") return Win(rate);
  return Click(rate);
}

}  // namespace frontend
