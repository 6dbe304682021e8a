// SoundPlayer: plays what the scene's sound players ask for, through SDL_mixer; silent without audio.
#pragma once

#include <cstdint>
#include <future>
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
  // A tune is being made to start playing: Update should come again soon.
  bool musicPending() const { return !musicStarted_ && pendingMusic_.count(music_) > 0; }
  // The tune of music() sounds on its channel now.
  bool musicPlaying() const;
  // Whether the user's sound setting lets sounds play (no app state: on).
  static bool SoundSettingOn();

  // Background music. Each Update plays the track the active scene wants while the music setting
  // (the app state's copy of the stored "Music") is on, looped quietly on a channel of its own,
  // and changes or stops it on the frame the scene or the setting changes.
  // The track playing now ("" for none); kept without an audio device too.
  const std::string& music() const { return music_; }
  // The track of a scene: the menu's tune in "MenuScene", the match's in "GameScene", none
  // elsewhere or while music is off.
  static std::string MusicFor(std::string_view sceneName, bool musicOn);
  // Whether the user's music setting is on (no app state: off).
  static bool MusicSettingOn();

 private:
  Mix_Chunk* Chunk(std::string_view clip);
  // The tune's chunk; nullptr while it is still being made (or when there is no such tune).
  Mix_Chunk* MusicChunk(const std::string& track);
  Mix_Chunk* Load(const std::string& name, SoundClip clip);
  void TakePreload();
  void UpdateMusic();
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
  std::string music_;
  bool musicStarted_ = false;  // music_ plays (or cannot)
  std::future<std::map<std::string, SoundClip, std::less<>>> preload_;
  std::map<std::string, std::future<SoundClip>> pendingMusic_;
};

}  // namespace frontend
