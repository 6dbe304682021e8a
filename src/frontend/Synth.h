// Synth: the game's short sounds, made from oscillators and noise when the game starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// Interleaved 16-bit stereo samples at `rate` per second.
struct SoundClip {
  std::vector<int16_t> samples;
  int rate = 44100;
  bool loopable = false;  // written to repeat without a click (the clock's warning)
  float seconds() const { return rate > 0 ? samples.size() / 2.0f / rate : 0; }
};

// The clip names the game uses: "token_start", "token_walk", "token_cut", "token_finish",
// "star_path", "quick_move", "arrow", "timer_warning", "dice_roll", "coins", "click", "win".
const std::vector<std::string>& SynthClipNames();
// The clip of that name; other names go to the nearest kind by their words ("cut", "walk", ...),
// and to "click" at last.
SoundClip Synthesize(std::string_view name, int rate = 44100);
// The known clip a name is played as (see Synthesize).
std::string ResolveClipName(std::string_view name);

// Background music: "music_menu" (calm) and "music_match" (livelier), a few bars each that loop
// without a seam, mixed well below the sounds' level.
const std::vector<std::string>& MusicTrackNames();
// The tune of that name (loopable); an empty clip for any other name.
SoundClip SynthesizeMusic(std::string_view track, int rate = 44100);

}  // namespace frontend
