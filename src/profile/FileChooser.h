// FileChooser: our own picture chooser inside the window, for desktops without a chooser of their
// own: a folder's sub-folders and PNG or JPEG files, page by page, all by taps.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Platform.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class FileChooser;

struct BuiltFileChooser {
  engine::Handle<FileChooser> chooser;
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Label> title, folder, page, empty;
  // The rows of one page: a folder ("name/", with an arrow) or a picture (its size on the right).
  std::vector<kit::BuiltListRow> rows;
  engine::Handle<engine::Button> up, previous, next, open, cancel;
};

class FileChooser : public kit::Screen {
 public:
  static constexpr int kRows = 8;

  struct Entry {
    std::string name;
    bool folder = false;
    std::uintmax_t bytes = 0;
  };

  // The platform's image picker: opens the chooser over the current scene (built on first use) at
  // the folder of the last pick, or the player's pictures or home folder.
  static void Pick(engine::Platform::ImagePicked done);
  // Builds the chooser under parent ("FileChooser"), hidden.
  static BuiltFileChooser Build(engine::GameObject* parent);
  // Where the next chooser opens; the last folder a picture was opened from.
  static std::filesystem::path& StartFolder();
  // The sub-folders (not hidden ones) and the files named .png, .jpg or .jpeg in any case, folders
  // first, each group by name regardless of case. A folder that cannot be read lists nothing.
  static std::vector<Entry> ListFolder(const std::filesystem::path& folder);

  // Shows the chooser at folder; done gets the chosen file, or nullopt when cancelled.
  void Open(const std::filesystem::path& folder, engine::Platform::ImagePicked done);
  void ShowFolder(const std::filesystem::path& folder);
  void OnRow(int index);
  void OnUp();
  void OnPrevious();
  void OnNext();
  void OnOpen();
  void OnCancel();
  bool OnBack() override;

  const std::filesystem::path& folder() const { return folder_; }
  BuiltFileChooser built;

 private:
  void ShowPage();
  void Finish(std::optional<std::filesystem::path> picked);
  int pages() const;

  std::filesystem::path folder_;
  std::vector<Entry> entries_;
  int page_ = 0, selected_ = -1;
  engine::Platform::ImagePicked done_;
};
