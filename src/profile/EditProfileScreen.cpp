// EditProfileScreen: name checks, the profile update and the avatar pick.
#include "profile/EditProfileScreen.h"

#include "appstate/GameManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ImagePicker.h"
#include "profile/ProfileText.h"

// Builds the form for name and picture and passes its changes on to the shared GameManager and
// ImagePicker. A name is trimmed and checked before it is stored and sent through UserDataUpdater.
// A picture comes from the desktop chooser or from a typed path, and both ways lead into the
// ImagePicker. Update() compares the photo with the manager's avatar, so it follows a change made
// elsewhere too.
BuiltEditProfile EditProfileScreen::Build(engine::GameObject* panel, MenuManager* menu) {
  BuiltEditProfile b;
  if (!panel) return b;
  if (engine::GameObject* line = panel->child("Line")) engine::GameObject::Destroy(line);
  auto* screen = panel->AddComponent<EditProfileScreen>();
  b.screen = screen;
  screen->menu = menu;
  const kit::Theme& t = kit::theme();
  // Installed before HasDesktopImagePicker() is asked below, so the typed path row is shown or
  // hidden by the final answer.
  InstallDesktopImagePicker();
  b.photo = MakeAvatar(panel, "Photo", 240, t.Top(480));
  b.changePicture = kit::MakeButton(panel, {.name = "ChangePicture", .style = kit::Style::Secondary,
                                            .text = "CHANGE PICTURE", .width = 480, .height = 96, .fontSize = 32,
                                            .y = t.Top(680),
                                            .onClick = engine::Bind(screen, &EditProfileScreen::ChangeProfileImage)});
  engine::GameObject* typed = kit::MakeNode("TypedPicture", panel, 0, t.Top(800));
  b.picturePath = kit::MakeInput(typed, {.name = "PicturePath", .placeholder = "Path of a PNG or JPEG picture",
                                         .width = 720, .height = 90, .x = -110});
  b.usePicture = kit::MakeButton(typed, {.name = "UsePicture", .style = kit::Style::Secondary, .text = "USE",
                                         .width = 180, .height = 90, .fontSize = 30, .x = 370,
                                         .onClick = engine::Bind(screen, &EditProfileScreen::UseTypedPicture)});
  typed->SetActive(!HasDesktopImagePicker());
  kit::MakeLabel(panel, {.name = "NameCaption", .text = "YOUR NAME", .style = kit::TextStyle::Heading, .y = t.Top(940)});
  // Ten characters of slack leave room for outer spaces, which Trimmed() removes; the length that
  // counts is judged on saving.
  b.userNameInputField = kit::MakeInput(panel, {.name = "userNameInputField", .placeholder = "Your name",
                                                .characterLimit = kMaxNameLength + 10, .y = t.Top(1030),
                                                .onSubmit = engine::Bind(screen, &EditProfileScreen::ChangeProfileName)});
  b.save = kit::MakeButton(panel, {.name = "Save", .style = kit::Style::Primary, .text = "SAVE", .width = 420,
                                   .height = 100, .y = t.Top(1160),
                                   .onClick = engine::Bind(screen, &EditProfileScreen::ChangeProfileName)});
  screen->built = b;
  return b;
}

void EditProfileScreen::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Showing the screen again drops a name that was typed but not saved.
  if (built.userNameInputField) built.userNameInputField->SetValue(gm->UserName);
  if (built.picturePath) built.picturePath->SetValue("");
}

void EditProfileScreen::Update() {
  GameManager* gm = GameManager::Instance();
  // Assigned only when the image differs, so an unchanged avatar leaves the texture alone.
  if (gm && built.photo && gm->AvatarImage && built.photo->image != gm->AvatarImage) built.photo->image = gm->AvatarImage;
}

void EditProfileScreen::ChangeProfileName() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !built.userNameInputField) return;
  const std::string name = Trimmed(built.userNameInputField->value);
  // A refused name stays in the field to be corrected, and the stored name is untouched.
  if (const std::string problem = NameProblem(name); !problem.empty()) {
    if (menu) menu->On_MessagePanel(problem);
    return;
  }
  // Stored before the update starts: UpdateUserData() takes no arguments, so the name has to be in
  // place by then.
  gm->UserName = name;
  if (UserDataUpdater* updater = UserDataUpdater::Instance()) updater->UpdateUserData();
  if (menu) menu->On_MessagePanel("Profile updated.");
}

void EditProfileScreen::ChangeProfileImage() {
  if (GameManager* gm = GameManager::Instance()) gm->KYC = false;
  if (!HasDesktopImagePicker() && built.picturePath) {
    // No chooser on this desktop: the typed path is the way.
    if (menu) menu->On_MessagePanel("Type the path of a picture and tap USE.");
    return;
  }
  ImagePicker& picker = ImagePicker::Ensure();
  // The picker is shared, so its target is set again for each pick.
  picker.image = built.photo;
  picker.ChangeProfileImage();
}

void EditProfileScreen::UseTypedPicture() {
  if (!built.picturePath) return;
  if (GameManager* gm = GameManager::Instance()) gm->KYC = false;
  ImagePicker& picker = ImagePicker::Ensure();
  // Clears what an earlier use of the shared picker may have left, so neither its callback nor its
  // upload setting applies to this picture.
  picker.finishCallBack = nullptr;
  picker._suppressProfileUpload = false;
  // Skips the chooser and hands the path over as if it had been picked; a blank field gives an
  // empty path.
  picker.OnImageReceived(std::filesystem::path(Trimmed(built.picturePath->value)));
}
