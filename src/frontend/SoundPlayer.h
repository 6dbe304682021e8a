// SoundPlayer: plays what the scene's sound players ask for, through SDL_mixer; silent without audio.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "frontend/Synth.h"

struct Mix_Chunk;

namespace frontend {

class SoundPlayer {
 public:
  SoundPlayer();  // opens the audio device; stays silent (and says so once) when there is none
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  bool available() const { return open_; }
  // Once a frame: starts the clips requested since the last call (when the sound setting is on),
  // stops the ones stopped, and reports ended clips back to their sources.
  void Update();
  // Plays a clip now (when the sound setting is on), e.g. for a button click.
  void Play(std::string_view clip, float volume = 1);
  int playedCount() const { return played_; }
  // Whether the user's sound setting lets sounds play (no app state: on).
  static bool SoundSettingOn();

 private:
  Mix_Chunk* Chunk(std::string_view clip);
  int Start(std::string_view clip, float volume, bool loop);

  struct Loaded {
    SoundClip clip;
    Mix_Chunk* chunk = nullptr;
  };
  struct Playing {
    int channel = -1;
    Mix_Chunk* chunk = nullptr;
  };
  bool open_ = false;
  std::map<std::string, std::unique_ptr<Loaded>, std::less<>> clips_;
  std::map<uint64_t, int> seenSerial_;  // component id -> last play request seen
  std::map<uint64_t, Playing> playing_;  // component id -> its channel
  int played_ = 0;
};

}  // namespace frontend
