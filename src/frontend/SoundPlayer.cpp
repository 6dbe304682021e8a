// SoundPlayer: synthesized clips on mixer channels, one channel per sounding source.
#include "frontend/SoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <set>

#include "appstate/GameManager.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace frontend {
namespace {

// Keeps the mixer in step with the scene. Once a frame Update settles the background tune on its
// own channel, then walks the audio sources and starts, stops or retires their clips by comparing
// each play serial with the last one seen. Samples come from Synthesize, largely on worker
// threads, and are wrapped as chunks in clips_, which tunes and sounds share until destruction.
// The mixer hands ended channels to new sounds, so a source's record pairs its channel with the
// chunk it started there.
constexpr int kMusicChannel = 0;  // reserved: the sounds never take it
constexpr float kMusicVolume = 0.4f;

}  // namespace

SoundPlayer::SoundPlayer() {
  // Either failure leaves open_ false and no preload running; requests are then still counted but
  // make no sound.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Log(std::string("[FRONTEND] no audio device (") + SDL_GetError() + "): sounds are off");
    return;
  }
  if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    engine::Log(std::string("[FRONTEND] audio could not open (") + Mix_GetError() + "): sounds are off");
    return;
  }
  open_ = true;
  // Reserving the first channel keeps it out of reach of Mix_PlayChannel(-1), so sounds share
  // channels 1 to 15 and get -1 when all are busy.
  Mix_AllocateChannels(16);
  Mix_ReserveChannels(1);
  // The clips are made off the main thread, so the window shows without waiting for them.
  preload_ = std::async(std::launch::async, [] {
    std::map<std::string, SoundClip, std::less<>> made;
    for (const std::string& name : SynthClipNames()) made.emplace(name, Synthesize(name, 44100));
    return made;
  });
}

SoundPlayer::~SoundPlayer() {
  if (preload_.valid()) preload_.wait();
  for (auto& [track, pending] : pendingMusic_) pending.wait();
  if (!open_) return;
  // Order matters: channels stop before their chunks are freed, and chunks are freed before the
  // mixer closes.
  Mix_HaltChannel(-1);
  for (auto& [name, l] : clips_)
    if (l->chunk) Mix_FreeChunk(l->chunk);
  Mix_CloseAudio();
}

bool SoundPlayer::SoundSettingOn() {
  GameManager* gm = GameManager::Instance();
  return !gm || gm->settingData.sound;
}

bool SoundPlayer::MusicSettingOn() {
  GameManager* gm = GameManager::Instance();
  return gm && gm->settingData.music;
}

std::string SoundPlayer::MusicFor(std::string_view sceneName, bool musicOn) {
  if (!musicOn) return "";
  if (sceneName == "MenuScene") return "music_menu";
  if (sceneName == "GameScene") return "music_match";
  return "";
}

// The chunk points into the clip's sample buffer without copying it, so the clip is moved to its
// heap slot first and must stay unchanged there. The name must not be in clips_ yet, which callers
// check. An empty clip gives nullptr and is not cached.
Mix_Chunk* SoundPlayer::Load(const std::string& name, SoundClip clip) {
  auto l = std::make_unique<Loaded>();
  l->clip = std::move(clip);
  if (l->clip.samples.empty()) return nullptr;
  l->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(l->clip.samples.data()),
                               Uint32(l->clip.samples.size() * sizeof(int16_t)));
  Mix_Chunk* c = l->chunk;
  clips_.emplace(name, std::move(l));
  return c;
}

void SoundPlayer::TakePreload() {
  if (!preload_.valid()) return;
  // get() blocks until the worker is done and leaves preload_ invalid, so later calls return at
  // once.
  for (auto& [name, clip] : preload_.get())
    if (!clips_.count(name)) Load(name, std::move(clip));
}

Mix_Chunk* SoundPlayer::MusicChunk(const std::string& track) {
  auto it = clips_.find(track);
  if (it != clips_.end()) return it->second->chunk;
  // A tune takes a while to make: made on another thread, it starts a few frames late.
  auto pending = pendingMusic_.find(track);
  if (pending == pendingMusic_.end())
    pending = pendingMusic_.emplace(track, std::async(std::launch::async, [track] { return SynthesizeMusic(track, 44100); })).first;
  // A zero wait only polls, so the frame is not held up. A tune no longer wanted stays in
  // pendingMusic_ and is collected when it is wanted again.
  if (pending->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  SoundClip clip = pending->second.get();
  pendingMusic_.erase(pending);
  return Load(track, std::move(clip));
}

bool SoundPlayer::musicPlaying() const {
  return open_ && musicStarted_ && !music_.empty() && Mix_Playing(kMusicChannel);
}

void SoundPlayer::UpdateMusic() {
  std::string want = MusicFor(engine::SceneManager::ActiveSceneName(), MusicSettingOn());
  if (want != music_) {
    music_ = want;
    if (!open_) return;
    Mix_HaltChannel(kMusicChannel);
    musicStarted_ = false;
  }
  // Reached every frame; musicStarted_ lets the rest run only until the tune has started or been
  // given up.
  if (!open_ || musicStarted_ || want.empty()) return;
  Mix_Chunk* c = MusicChunk(want);
  if (!c) {
    if (!pendingMusic_.count(want)) musicStarted_ = true;  // no such tune: tried once
    return;
  }
  musicStarted_ = true;
  // Loops endlessly. musicStarted_ is already set, so a failed start is not retried until the
  // wanted track changes.
  if (Mix_PlayChannel(kMusicChannel, c, -1) != kMusicChannel) {
    engine::LogWarning("[FRONTEND] the music " + want + " could not start (" + Mix_GetError() + ")");
    return;
  }
  Mix_Volume(kMusicChannel, int(kMusicVolume * MIX_MAX_VOLUME));
}

Mix_Chunk* SoundPlayer::Chunk(std::string_view clip) {
  std::string name = ResolveClipName(clip);
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second->chunk;
  TakePreload();  // the first sound waits for the clips still being made
  it = clips_.find(name);
  if (it != clips_.end()) return it->second->chunk;
  // A name the preload did not cover is synthesized here, on the calling thread.
  return Load(name, Synthesize(name, 44100));
}

int SoundPlayer::Start(std::string_view clip, float volume, bool loop) {
  ++played_;
  if (!open_) return -1;
  Mix_Chunk* c = Chunk(clip);
  if (!c) return -1;
  int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  // Channel volume outlasts the sound, so each start sets it: 0.5 gives 64 of 128, and 1.5 is
  // clamped to 128. The check matters because Mix_Volume(-1) would change every channel, the
  // music's included.
  if (channel >= 0) Mix_Volume(channel, int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  return channel;
}

void SoundPlayer::Play(std::string_view clip, float volume) {
  if (SoundSettingOn()) Start(clip, volume, false);
}

void SoundPlayer::Update() {
  UpdateMusic();
  std::set<uint64_t> alive;
  bool soundOn = SoundSettingOn();
  for (engine::GameObject* root : engine::GameObject::Roots()) {
    for (engine::AudioSource* src : root->GetComponentsInChildren<engine::AudioSource>(true)) {
      if (!src->isActiveAndEnabled()) continue;
      uint64_t id = src->id();
      alive.insert(id);
      int serial = src->playSerial();
      // A source not seen before starts at 0, so a serial of 0 counts as no request.
      auto& seen = seenSerial_[id];
      if (seen != serial) {
        seen = serial;
        if (src->isPlaying() && !src->mute && soundOn) {
          std::string clip = src->lastClip().empty() ? src->clip : src->lastClip();
          auto old = playing_.find(id);
          // A looping source silences its previous channel, or the old loop would go on untracked.
          // An earlier one-shot is left to ring out.
          if (old != playing_.end() && src->loop && old->second.channel >= 0) Mix_HaltChannel(old->second.channel);
          int channel = Start(clip, src->volume, src->loop);
          // A failed start is recorded with channel -1, so the next Update finds nothing sounding
          // and marks a one-shot finished.
          playing_[id] = {channel, channel >= 0 ? Mix_GetChunk(channel) : nullptr};
          continue;
        }
        if (src->isPlaying() && !src->loop) src->MarkFinished();  // silenced: over at once
      }
      auto p = playing_.find(id);
      if (p == playing_.end()) continue;
      // If this source's sound ended on channel 3 and another clip took it, the chunks differ: the
      // source is retired and the newcomer is not halted.
      bool ours = p->second.channel >= 0 && open_ && Mix_Playing(p->second.channel) &&
                  Mix_GetChunk(p->second.channel) == p->second.chunk;
      if (!src->isPlaying() || src->mute || !soundOn) {
        if (ours) Mix_HaltChannel(p->second.channel);
        playing_.erase(p);
      } else if (!ours) {
        if (!src->loop) src->MarkFinished();
        playing_.erase(p);
      }
    }
  }
  for (auto it = playing_.begin(); it != playing_.end();) {
    if (alive.count(it->first)) {
      ++it;
      continue;
    }
    // The source went away: a looping clip must not outlive it.
    if (open_ && it->second.channel >= 0 && Mix_GetChunk(it->second.channel) == it->second.chunk &&
        Mix_Playing(it->second.channel))
      Mix_HaltChannel(it->second.channel);
    it = playing_.erase(it);
  }
  // Disabled sources were not counted alive either. Forgetting their serial makes one that comes
  // back still playing look like a new request, so its clip starts again.
  for (auto it = seenSerial_.begin(); it != seenSerial_.end();)
    it = alive.count(it->first) ? std::next(it) : seenSerial_.erase(it);
}

}  // namespace frontend
