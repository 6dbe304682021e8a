// Sound requests for the front end.
#include "engine/Audio.h"

namespace engine {

// Records play requests as a clip name and a rising serial.
void AudioSource::Play() {
  playing_ = true;
  lastClip_ = clip;
  ++serial_;
}

void AudioSource::PlayOneShot(std::string clipName) {
  playing_ = true;
  lastClip_ = std::move(clipName);
  ++serial_;
}

void AudioSource::Stop() { playing_ = false; }

void AudioSource::OnEnable() {
  // Plays on the first such enable only; enabling again stays silent.
  if (playOnAwake && !awokePlayed_) {
    awokePlayed_ = true;
    Play();
  }
}

}  // namespace engine
