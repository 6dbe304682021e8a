// Sound players: game code asks for a clip by name; the front end synthesizes and plays it.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  // Each Play raises playSerial, so the front end sees every request, even of the same clip.
  void Play();
  void PlayOneShot(std::string clipName);
  void Stop();
  bool isPlaying() const { return playing_; }
  int playSerial() const { return serial_; }
  const std::string& lastClip() const { return lastClip_; }
  // The front end reports the end of a non-looping clip.
  void MarkFinished() { playing_ = false; }

  void OnEnable() override;

 private:
  bool playing_ = false;
  bool awokePlayed_ = false;
  int serial_ = 0;
  std::string lastClip_;
};

}  // namespace engine
