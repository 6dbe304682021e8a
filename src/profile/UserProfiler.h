// UserProfiler: the popup of a seat's profile in a match: a person's record as the server sent it,
// or, for a computer seat, its name and that it is a computer player (no statistics).
#pragma once

#include <memory>
#include <string>

#include "board/SeatProfileView.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"

struct BuiltUserProfiler {
  engine::Handle<class UserProfiler> view;
  engine::Handle<engine::Label> Username, ID, Points, Level, statistics;
  engine::Handle<engine::Texture> Photo;
};

class UserProfiler : public SeatProfileView {
 public:
  // Fills the game scene's "UserProfilePanel" (its "Window", "Name", "Info" and "Close").
  static BuiltUserProfiler Build(engine::GameObject* panel);

  void ShowPlayer(const UserDetail& detail, std::shared_ptr<engine::Image> photo) override;
  void ShowComputerPlayer(const std::string& name) override;
  void SetUI(const UserDetail& user, std::shared_ptr<engine::Image> photo) { ShowPlayer(user, std::move(photo)); }
  void OnExit();

  BuiltUserProfiler built;
};
