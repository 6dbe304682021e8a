// UserProfiler: the record's fields, the sums of online and friend games, the level as recorded.
#include "profile/UserProfiler.h"

#include "engine/GameObject.h"
#include "profile/ProfileText.h"

namespace {
// Fills the popup that shows who sits at a seat. Build reuses the labels the panel already has,
// adds those it lacks, and keeps handles to them in the view's built member. ShowPlayer and
// ShowComputerPlayer then write through those handles, skipping empty ones. Both set every field,
// so the popup can go from one seat to another with nothing left of the previous one.
engine::Handle<engine::Label> Text(engine::GameObject* panel, const std::string& name, float y, int size,
                                   engine::Color colour, int lines = 1) {
  engine::GameObject* o = panel->child(name);
  if (!o) {
    o = engine::GameObject::Create(name, panel);
  }
  o->transform().localPosition = {0, y};
  auto* label = o->GetComponent<engine::Label>();
  if (!label) label = o->AddComponent<engine::Label>();
  label->fontSize = size;
  label->color = colour;
  label->width = 680;
  label->maxLines = lines;
  // Room for all lines at 1.3 times the font size: the statistics label, size 30 with 8 lines,
  // gets 312.
  label->height = static_cast<float>(size) * 1.3f * static_cast<float>(lines);
  return label;
}
const engine::Color kGold{1, 0.84f, 0.35f, 1}, kWhite{1, 1, 1, 1};
}  // namespace

BuiltUserProfiler UserProfiler::Build(engine::GameObject* panel) {
  BuiltUserProfiler b;
  if (!panel) return b;
  if (engine::GameObject* window = panel->child("Window"))
    if (auto* sprite = window->GetComponent<engine::Sprite>()) sprite->height = 1000;
  engine::GameObject* photo = engine::GameObject::Create("Photo", panel);
  photo->transform().localPosition = {0, 360};
  b.Photo = photo->AddComponent<engine::Texture>();
  b.Photo->width = b.Photo->height = 150;
  b.Photo->placeholder = "avatar_default";
  b.Username = Text(panel, "Name", 245, 44, kGold);
  b.ID = Text(panel, "ID", 185, 30, kWhite);
  b.Points = Text(panel, "Points", 140, 30, kWhite);
  b.Level = Text(panel, "Level", 95, 30, kWhite);
  b.statistics = Text(panel, "Info", -110, 30, kWhite, 8);
  if (engine::GameObject* close = panel->child("Close")) close->transform().localPosition = {0, -410};
  auto* view = panel->AddComponent<UserProfiler>();
  b.view = view;
  // Copied after b.view is set, so the view's own copy is complete too.
  view->built = b;
  return b;
}

void UserProfiler::ShowPlayer(const UserDetail& user, std::shared_ptr<engine::Image> photo) {
  if (built.Username) built.Username->text = user.username;
  if (built.ID) built.ID->text = "ID: " + user.userid;
  if (built.Points) built.Points->text = "Points: " + FormatN0(user.points);
  if (built.Level) built.Level->text = "Level: " + FormatN0(user.level);
  std::string lines;
  // Level has its own label above, so its row is left out of this block.
  for (const auto& [label, value] : StatisticsRows(user))
    if (label != "Level") lines += label + ": " + value + "\n";
  // Each row ends in a line break and the last one is dropped; pop_back on an empty string is
  // undefined, hence the test.
  if (!lines.empty()) lines.pop_back();
  if (built.statistics) built.statistics->text = lines;
  if (built.Photo) built.Photo->image = std::move(photo);
}

void UserProfiler::ShowComputerPlayer(const std::string& name) {
  if (built.Username) built.Username->text = name;
  // Pointers to the members, so the loop works on the view's own handles. The labels are emptied,
  // not hidden, so a later ShowPlayer only has to set their text.
  for (auto* label : {&built.ID, &built.Points, &built.Level})
    if (*label) (*label)->text.clear();
  // In the line the seats' own fallback uses too ("Info").
  if (built.statistics) built.statistics->text = "Computer player";
  if (built.Photo) built.Photo->image.reset();
}

void UserProfiler::OnExit() { gameObject()->SetActive(false); }
