// GameScene: the screen's own sounds: a clip when an object appears (the die's roll) and button clicks.
#include <string>
#include <utility>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "scenes/GameScene.h"

namespace scenes {
namespace {

// Plays its clip on the first frame after its object is shown. An object shown and hidden again
// before any frame ran (as the scene wakes and each die hides its roll) makes no sound.
class SoundWhenShown : public engine::Component {
 public:
  engine::Handle<engine::AudioSource> source;
  std::string clip;

  void OnEnable() override { pending_ = true; }
  void OnDisable() override { pending_ = false; }
  void Update() override {
    if (!pending_) return;
    pending_ = false;
    if (engine::AudioSource* s = source.get()) s->PlayOneShot(clip);
  }

 private:
  bool pending_ = false;
};

engine::AudioSource* SourceOn(engine::GameObject* o) {
  auto* s = o->GetComponent<engine::AudioSource>();
  return s ? s : o->AddComponent<engine::AudioSource>();
}

}  // namespace

void PlayWhenShown(engine::GameObject* shown, engine::GameObject* player, std::string clip) {
  if (!shown || !player) return;
  auto* sound = shown->AddComponent<SoundWhenShown>();
  sound->source = engine::Handle<engine::AudioSource>(SourceOn(player));
  sound->clip = std::move(clip);
}

void AddClickSound(engine::Button* button, engine::GameObject* player) {
  if (!button || !player) return;
  SourceOn(player);
  button->AddOnClick([h = engine::Handle<engine::GameObject>(player)] {
    if (!h) return;
    if (auto* s = h->GetComponent<engine::AudioSource>()) s->PlayOneShot(std::string(kClickClip));
  });
}

}  // namespace scenes
