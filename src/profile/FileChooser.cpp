// FileChooser: the in-window picture chooser.
#include "profile/FileChooser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

namespace fs = std::filesystem;

// Lets the player browse folders inside the game window and pick a PNG or JPEG picture. Pick()
// finds or builds the modal, and Open() stores the callback and shows a folder. ShowFolder() reads
// the listing once and resets page and selection; the row and paging buttons then change that
// state and call ShowPage(), which redraws from it. Opening, cancelling and going back all end in
// Finish(), which hides the box and answers the callback with a path or with nothing.
constexpr float kRowHeight = 112, kRowGap = 14, kBoxWidth = 1000, kBoxHeight = 1640;
const engine::Color kRowColour{1, 1, 1, 1}, kSelectedColour{1, 0.84f, 0.35f, 1};

// The unsigned char matters: std::tolower() is undefined for the negative values that bytes above
// 127 have where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Judges by the extension alone, in either case: "A.JPG" passes, whatever the file contains.
bool IsPictureName(const fs::path& p) {
  const std::string ext = Lower(p.extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// KB are rounded up, so 1025 bytes read "2 KB". MB are cut to one decimal: 1572864 bytes leave a
// rest of 524288, and 524288 * 10 / 1048576 is 5, so they read "1.5 MB".
std::string SizeText(std::uintmax_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
  return std::to_string(bytes / (1024 * 1024)) + "." + std::to_string(bytes % (1024 * 1024) * 10 / (1024 * 1024)) + " MB";
}

// Falls back from a picture folder to HOME itself, then to the working directory and last to the
// root, so there is a place to start even without HOME.
fs::path DefaultFolder() {
  std::error_code ec;
  if (const char* home = std::getenv("HOME"); home && *home) {
    for (const char* sub : {"Pictures", "Bilder", "Images"})
      if (fs::is_directory(fs::path(home) / sub, ec)) return fs::path(home) / sub;
    if (fs::is_directory(home, ec)) return home;
  }
  fs::path here = fs::current_path(ec);
  return ec ? fs::path("/") : here;
}

}  // namespace

// The static lives as long as the program, so the folder outlasts any one chooser. It starts
// empty, which Pick() takes as no folder yet.
fs::path& FileChooser::StartFolder() {
  static fs::path folder;
  return folder;
}

// An unreadable folder gives an empty list instead of an exception, and an error part way keeps
// what was found so far. Names with a leading dot are skipped.
std::vector<FileChooser::Entry> FileChooser::ListFolder(const fs::path& folder) {
  std::vector<Entry> folders, pictures;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e;
    if (it->is_directory(e)) folders.push_back({name, true, 0});
    else if (it->is_regular_file(e) && IsPictureName(it->path())) pictures.push_back({name, false, it->file_size(e)});
  }
  // Case counts only as a tie-break, so "A.png" and "a.png" sit together in a fixed order.
  auto byName = [](const Entry& a, const Entry& b) {
    const std::string x = Lower(a.name), y = Lower(b.name);
    return x != y ? x < y : a.name < b.name;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(pictures.begin(), pictures.end(), byName);
  folders.insert(folders.end(), pictures.begin(), pictures.end());
  return folders;
}

BuiltFileChooser FileChooser::Build(engine::GameObject* parent) {
  BuiltFileChooser b;
  kit::BuiltModal m = kit::MakeModal(parent, {.name = "FileChooser", .title = "CHOOSE A PICTURE", .width = kBoxWidth,
                                              .height = kBoxHeight, .paddingTop = 60, .spacing = 20,
                                              .closeButton = false, .depth = 200});
  auto* chooser = m.root->AddComponent<FileChooser>();
  b.chooser = chooser;
  b.root = m.root;
  b.title = m.title;
  engine::GameObject* box = m.box.get();
  // Positions count from the centre of the box, so the upper edge is at 820 and the lower one at
  // -820.
  const float top = kBoxHeight / 2;
  b.folder = kit::MakeLabel(box, {.name = "Folder", .style = kit::TextStyle::Caption, .fontSize = 28,
                                  .width = kBoxWidth - 80, .y = top - 170});
  b.up = kit::MakeButton(box, {.name = "Up", .style = kit::Style::Secondary, .text = "UP A FOLDER", .width = 380,
                               .height = 90, .fontSize = 30, .x = -kBoxWidth / 2 + 240, .y = top - 260,
                               .onClick = engine::Bind(chooser, &FileChooser::OnUp)});
  b.page = kit::MakeLabel(box, {.name = "Page", .style = kit::TextStyle::Caption, .fontSize = 30, .width = 360,
                                .x = kBoxWidth / 2 - 220, .y = top - 260});
  const float firstRow = top - 370;
  // The same rows serve every page. Each is bound to its place on the page, and OnRow() adds the
  // page's offset.
  for (int i = 0; i < kRows; ++i)
    b.rows.push_back(kit::MakeListRow(box, {.name = "Row" + std::to_string(i), .icon = "icon_right",
                                            .width = kBoxWidth - 60, .height = kRowHeight,
                                            .y = firstRow - i * (kRowHeight + kRowGap),
                                            .onClick = engine::Bind(chooser, &FileChooser::OnRow, i)}));
  b.empty = kit::MakeLabel(box, {.name = "Empty", .text = "No folders or PNG or JPEG pictures here.",
                                 .style = kit::TextStyle::Body, .fontSize = 32, .width = kBoxWidth - 100,
                                 .y = firstRow - kRowHeight});
  // Rows are 126 apart, so the pager lies 136 below the last one whatever kRows is.
  const float pager = firstRow - kRows * (kRowHeight + kRowGap) - 10;
  b.previous = kit::MakeButton(box, {.name = "Previous", .style = kit::Style::Secondary, .text = "PREVIOUS",
                                     .width = 300, .height = 90, .fontSize = 30, .x = -200, .y = pager,
                                     .onClick = engine::Bind(chooser, &FileChooser::OnPrevious)});
  b.next = kit::MakeButton(box, {.name = "Next", .style = kit::Style::Secondary, .text = "NEXT", .width = 300,
                                 .height = 90, .fontSize = 30, .x = 200, .y = pager,
                                 .onClick = engine::Bind(chooser, &FileChooser::OnNext)});
  b.cancel = kit::MakeButton(box, {.name = "Cancel", .style = kit::Style::Neutral, .text = "CANCEL", .width = 380,
                                   .height = 110, .x = -220, .y = -top + 100,
                                   .onClick = engine::Bind(chooser, &FileChooser::OnCancel)});
  b.open = kit::MakeButton(box, {.name = "Open", .style = kit::Style::Primary, .text = "OPEN", .width = 380,
                                 .height = 110, .x = 220, .y = -top + 100,
                                 .onClick = engine::Bind(chooser, &FileChooser::OnOpen)});
  chooser->built = b;
  if (MenuManager* menu = MenuManager::Instance()) menu->AddScreen(chooser);
  return b;
}

void FileChooser::Pick(engine::Platform::ImagePicked done) {
  engine::GameObject* parent = engine::GameObject::Find("UI Root/Camera");
  if (!parent) parent = engine::GameObject::Find("UI Root");
  // The name must match the one given to MakeModal(), or an earlier chooser would not be found and
  // a second one built.
  engine::GameObject* existing = parent ? parent->child("FileChooser") : engine::GameObject::Find("FileChooser");
  FileChooser* chooser = existing ? existing->GetComponent<FileChooser>() : nullptr;
  if (!chooser) chooser = Build(parent).chooser.get();
  fs::path start = StartFolder();
  std::error_code ec;
  // The remembered folder may have been removed since the last pick.
  if (start.empty() || !fs::is_directory(start, ec)) start = DefaultFolder();
  chooser->Open(start, std::move(done));
}

void FileChooser::Open(const fs::path& folder, engine::Platform::ImagePicked done) {
  if (done_) Finish(std::nullopt);  // an earlier pick still open is cancelled
  done_ = std::move(done);
  ShowFolder(folder);
  // Shown last, because the Finish() above hides the box.
  gameObject()->SetActive(true);
}

void FileChooser::ShowFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  folder_ = (ec ? folder : absolute).lexically_normal();
  // The root has no file name either; has_relative_path() keeps "/" out of this step.
  if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();  // "a/b/" is "a/b"
  entries_ = ListFolder(folder_);
  page_ = 0;
  selected_ = -1;
  ShowPage();
}

// Rounds up, and an empty folder still has one page. If kRows were 8, 17 entries would give (17 +
// 7) / 8 = 3.
int FileChooser::pages() const { return std::max(1, (static_cast<int>(entries_.size()) + kRows - 1) / kRows); }

void FileChooser::ShowPage() {
  if (built.folder) built.folder->text = folder_.string();
  if (built.page) built.page->text = "Page " + std::to_string(page_ + 1) + " of " + std::to_string(pages());
  for (int i = 0; i < kRows && i < static_cast<int>(built.rows.size()); ++i) {
    const kit::BuiltListRow& row = built.rows[i];
    const int index = page_ * kRows + i;
    // The last page may be partly filled; its spare rows are hidden and would otherwise show old
    // entries.
    const bool used = index < static_cast<int>(entries_.size());
    row.root->SetActive(used);
    if (!used) continue;
    const Entry& e = entries_[index];
    row.text->text = e.folder ? e.name + "/" : e.name;
    row.value->text = e.folder ? "" : SizeText(e.bytes);
    if (row.icon) row.icon->gameObject()->SetActive(e.folder);
    row.bg->color = index == selected_ ? kSelectedColour : kRowColour;
  }
  if (built.empty) built.empty->gameObject()->SetActive(entries_.empty());
  if (built.previous) built.previous->isEnabled = page_ > 0;
  if (built.next) built.next->isEnabled = page_ + 1 < pages();
  // The root counts as its own parent, so the second test is what stops the climb there.
  if (built.up) built.up->isEnabled = folder_.has_parent_path() && folder_.parent_path() != folder_;
  if (built.open) built.open->isEnabled = selected_ >= 0;
  for (const auto& b : {built.previous, built.next, built.up, built.open})
    if (b) b->SetAlpha(b->isEnabled ? 1.0f : 0.45f);
}

void FileChooser::OnRow(int index) {
  const int at = page_ * kRows + index;
  if (at < 0 || at >= static_cast<int>(entries_.size())) return;
  if (entries_[at].folder) return ShowFolder(folder_ / entries_[at].name);
  // Indexes the whole listing, not the page, so the choice survives paging and is highlighted
  // again on return.
  selected_ = at;
  ShowPage();
}

void FileChooser::OnUp() {
  if (folder_.has_parent_path() && folder_.parent_path() != folder_) ShowFolder(folder_.parent_path());
}

void FileChooser::OnPrevious() {
  if (page_ == 0) return;
  --page_;
  ShowPage();
}

void FileChooser::OnNext() {
  if (page_ + 1 >= pages()) return;
  ++page_;
  ShowPage();
}

void FileChooser::OnOpen() {
  if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return;
  // Only a completed pick is remembered; cancelling leaves the start folder as it was.
  StartFolder() = folder_;
  Finish(folder_ / entries_[selected_].name);
}

void FileChooser::OnCancel() { Finish(std::nullopt); }

// Going back counts as a cancel, so a waiting callback is answered here too.
bool FileChooser::OnBack() {
  OnCancel();
  return true;
}

// Emptying done_ and hiding the box come before the call, so the callback may start a new pick at
// once: that pick is not taken for one still open, and its box stays visible. A second Finish()
// finds no callback.
void FileChooser::Finish(std::optional<fs::path> picked) {
  engine::Platform::ImagePicked done = std::exchange(done_, nullptr);
  gameObject()->SetActive(false);
  if (done) done(std::move(picked));
}
