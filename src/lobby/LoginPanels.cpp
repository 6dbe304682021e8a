// LoginPanels: the sign-in panels' contents: start, phone number, password, sign-up form, forgotten
// password, the loading cover and the popup for refused sign-ins.
#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Layout.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;

// Depth-first search that tests an object before its children, so when two objects share a name
// the first in tree order wins. `o` itself counts as a match, the active state plays no part, and
// null means that nothing below carries the name.
GameObject* FindNamed(GameObject* o, const std::string& name) {
  if (o->name() == name) return o;
  for (GameObject* c : o->children())
    if (GameObject* found = FindNamed(c, name)) return found;
  return nullptr;
}

// A full-screen panel's backdrop, taking every tap that no control of the panel takes.
void Backdrop(GameObject* panel) {
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = kit::theme().screenWidth,
                          .height = kit::theme().screenHeight, .blocksInput = true});
}

// Lays the backdrop, then a column with the title and, if given, one line of text. It returns the
// column unpositioned: the caller adds its own rows to it and then calls Reposition().
engine::Handle<engine::Layout> Form(GameObject* panel, const std::string& title, const std::string& line) {
  Backdrop(panel);
  engine::Handle<engine::Layout> column = kit::MakeColumn(panel, {.name = "Form", .spacing = 44, .y = 120});
  kit::MakeLabel(column->gameObject(), {.name = "Title", .text = title, .style = kit::TextStyle::Title});
  // An empty line makes no "Line" label at all, as on the sign-up form. Code that looks the label
  // up by that name therefore depends on having passed some text.
  if (!line.empty())
    kit::MakeLabel(column->gameObject(), {.name = "Line", .text = line, .style = kit::TextStyle::Body, .width = 900});
  return column;
}

// The panel's BACK button; the back key does the same while the panel is in front.
engine::Handle<engine::Button> BackButton(GameObject* panel, std::function<void()> onClick) {
  auto* step = panel->AddComponent<SignInStep>();
  // Copied here and moved into the button's spec only further down. The other way round, the back
  // key could be left with an emptied function while the button still worked.
  step->back = onClick;
  // Without a navigator the step is not registered with anyone, but the button below is still made
  // and works by itself.
  if (MenuManager* menu = MenuManager::Instance()) menu->AddScreen(step);
  return kit::MakeButton(panel, {.name = "Back", .style = kit::Style::Neutral, .text = "BACK", .width = 260, .height = 96,
                                 .fontSize = 34, .x = kit::theme().Left(170), .y = kit::theme().Top(110),
                                 .onClick = std::move(onClick)});
}

}  // namespace

// Searches from the scene root and not from `camera`, so a panel that sits elsewhere in the scene
// is returned where it stands, with its parent and active state unchanged. Only a new one is put
// under `camera` and hidden. `made` is written on both paths, so one variable can serve several
// calls.
GameObject* FindOrMakePanel(GameObject* camera, const std::string& name, bool* made) {
  if (made) *made = false;
  if (GameObject* found = FindNamed(camera->root(), name)) return found;
  GameObject* panel = kit::MakeNode(name, camera);
  panel->SetActive(false);
  if (made) *made = true;
  return panel;
}

// Clears the children only: components on the panel object itself stay, and so does its active
// state.
GameObject* FillPanel(GameObject* camera, const std::string& name, bool* made) {
  GameObject* panel = FindOrMakePanel(camera, name, made);
  for (GameObject* child : panel->children()) {
    child->SetActive(false);  // gone at the end of the frame; out of sight and out of taps now
    // The destruction is deferred, so the child list can be walked while its entries are being
    // marked. Until the frame ends the old children are still there beside the new ones, and a
    // search by name from the panel could still meet them.
    GameObject::Destroy(child);
  }
  return panel;
}

// Builds from the inside out: first the component on an inactive node, so that the buttons have
// something to bind to, then each panel, then the handles passed to the component and the
// navigator, and last the node's activation. A new control usually needs its handle set in both
// `b` and `m`.
BuiltLoginPanels LoginManager::Build(GameObject* camera) {
  BuiltLoginPanels b;
  MenuManager* menu = MenuManager::Instance();
  bool made = false;
  // Found or made but not emptied, unlike the panels inside it: other children that LoginPanel
  // already has are kept.
  GameObject* loginPanel = FindOrMakePanel(camera, "LoginPanel", &made);
  // Only a new panel gets a depth; one already in the scene keeps its own. The loading cover
  // follows the same rule with 80, which puts it in front of 40.
  if (made) loginPanel->transform().depth = 40;
  // The component lives on an object that is always active, so that it starts with the menu whichever
  // panel shows; it starts once every panel below is in place.
  GameObject* node = kit::MakeNode("LoginManager", camera->root());
  node->SetActive(false);
  auto* m = node->AddComponent<LoginManager>();
  b.manager = m;
  b.loginPanel = loginPanel;
  auto panel = [&](const char* name) {
    GameObject* p = FillPanel(loginPanel, name);
    // FillPanel may return a panel found elsewhere under the scene root. Moving it here makes it
    // show and hide together with LoginPanel.
    if (p->parent() != loginPanel) p->SetParent(loginPanel);
    return p;
  };

  // Start: the ways to sign in.
  GameObject* start = panel("StartPanel");
  b.startPanel = start;
  engine::Handle<engine::Layout> startForm = Form(start, "LUDO", "Play Ludo with players across the country.");
  GameObject* sf = startForm->gameObject();
  b.startPhone = kit::MakeButton(sf, {.name = "PhoneButton", .style = kit::Style::Primary, .text = "CONTINUE WITH PHONE",
                                      .width = 720, .onClick = [] {
                                        // The navigator is looked up at each tap and not captured,
                                        // so the button holds no pointer that could go stale, and
                                        // without a navigator the tap does nothing. The other
                                        // navigation buttons below do the same.
                                        if (MenuManager* mm = MenuManager::Instance()) {
                                          mm->On_LoginInput();
                                          mm->On_PhoneInput();
                                        }
                                      }});
  b.startGoogle = kit::MakeButton(sf, {.name = "GoogleButton", .style = kit::Style::Secondary, .text = "SIGN IN WITH GOOGLE",
                                       .width = 720, .onClick = engine::Bind(m, &LoginManager::Login_Google)});
  b.startFacebook = kit::MakeButton(sf, {.name = "FacebookButton", .style = kit::Style::Neutral, .text = "FACEBOOK",
                                         .width = 720, .onClick = engine::Bind(m, &LoginManager::Login_Facebook)});
  // Comes after the last row has been added, because rows added later would not be part of this
  // layout pass. Each form below ends the same way.
  startForm->Reposition();

  // Phone number.
  GameObject* phone = panel("PhoneLoginPanel");
  b.phonePanel = phone;
  engine::Handle<engine::Layout> phoneForm = Form(phone, "YOUR PHONE", "Enter your mobile number to sign in or sign up.");
  // Submitting from the field runs the same method as the continue button. Validation and the
  // limit of 15 restrict what can be typed; they do not make the field non-empty.
  b.phone = kit::MakeInput(phoneForm->gameObject(), {.name = "Phone", .placeholder = "Mobile number", .characterLimit = 15,
                                                    .validation = engine::Input::Validation::Integer,
                                                    .onSubmit = engine::Bind(m, &LoginManager::Login_Phone)});
  b.phoneContinue = kit::MakeButton(phoneForm->gameObject(), {.name = "Continue", .style = kit::Style::Primary,
                                                              .text = "CONTINUE", .onClick = engine::Bind(m, &LoginManager::Login_Phone)});
  phoneForm->Reposition();
  b.phoneBack = BackButton(phone, [] {
    if (MenuManager* mm = MenuManager::Instance()) {
      mm->Off_PhoneInput();
      mm->On_StartPanel();
    }
  });

  // Password of a registered number.
  GameObject* otp = panel("OTP_Panel");
  b.otpPanel = otp;
  engine::Handle<engine::Layout> otpForm = Form(otp, "WELCOME BACK", "Enter your password.");
  // SubmitTypedPassword passes an empty string, which tells SubmitLoginPassword to read this
  // field. Submitting the field and tapping the button thus take one path.
  b.loginPassword = kit::MakeInput(otpForm->gameObject(), {.name = "Password", .placeholder = "Password", .characterLimit = 64,
                                                          .password = true,
                                                          .onSubmit = engine::Bind(m, &LoginManager::SubmitTypedPassword)});
  b.loginButton = kit::MakeButton(otpForm->gameObject(), {.name = "LoginbuttonButton", .style = kit::Style::Primary,
                                                          .text = "SIGN IN", .onClick = engine::Bind(m, &LoginManager::SubmitTypedPassword)});
  b.otpWarning = kit::MakeLabel(otpForm->gameObject(), {.name = "OTPWarningMessage", .text = "Wrong password. Please try again.",
                                                       .style = kit::TextStyle::Body, .colour = kit::theme().gold, .width = 900});
  // Starts hidden; the navigator gets this object as OTPWarningMessage further down, to show it
  // after a refused password.
  b.otpWarning->gameObject()->SetActive(false);
  b.forgot = kit::MakeButton(otpForm->gameObject(), {.name = "Forgot", .style = kit::Style::Neutral, .text = "FORGOT PASSWORD?",
                                                     .width = 520, .height = 90, .fontSize = 32, .onClick = [] {
                                                       if (MenuManager* mm = MenuManager::Instance()) mm->On_ForgotPanel();
                                                     }});
  otpForm->Reposition();
  b.otpBack = BackButton(otp, [] {
    if (MenuManager* mm = MenuManager::Instance()) {
      mm->Off_OTPPanel();
      mm->On_PhoneInput();
    }
  });

  // Sign-up form.
  GameObject* signup = panel("InputNamePanel");
  b.namePanel = signup;
  engine::Handle<engine::Layout> nameForm = Form(signup, "SIGN UP", "");
  GameObject* nf = nameForm->gameObject();
  // Tighter than Form's 44 because this column holds nine rows, title included: eight gaps of 28
  // take 224 units instead of 352. It must be set before the Reposition below to take effect.
  nf->GetComponent<engine::Layout>()->spacing = 28;
  b.offertext = kit::MakeLabel(nf, {.name = "offertext", .text = "", .style = kit::TextStyle::Heading,
                                    .colour = kit::theme().gold, .width = 900});
  b.name = kit::MakeInput(nf, {.name = "Name", .placeholder = "Your name", .characterLimit = 24});
  b.mail = kit::MakeInput(nf, {.name = "Mail", .placeholder = "E-mail (optional)", .characterLimit = 64});
  b.signupPassword = kit::MakeInput(nf, {.name = "Password", .placeholder = "Password (6 or more characters)",
                                         .characterLimit = 64, .password = true});
  b.referralButton = kit::MakeButton(nf, {.name = "ReferralButton", .style = kit::Style::Neutral,
                                          .text = LoginManager::kNoReferralCode, .width = 720, .height = 90, .fontSize = 30,
                                          .onClick = engine::Bind(m, &LoginManager::OpenReferralCode)});
  b.state = kit::MakeInput(nf, {.name = "StateNameInputField", .placeholder = "Region (optional)", .characterLimit = 32});
  b.checkBox = kit::MakeCheckbox(nf, {.name = "Accept", .text = "I accept the Privacy Policy and the Terms & Conditions"});
  b.ageCheckBox = kit::MakeCheckbox(nf, {.name = "AgeConfirm", .text = "I confirm that I am 18 or older"});
  // A child of the panel and not of the column, so it keeps its fixed distance from the bottom
  // edge however many rows the form has, and Reposition does not move it.
  b.signupContinue = kit::MakeButton(signup, {.name = "Continue", .style = kit::Style::Primary, .text = "SIGN UP",
                                              .y = kit::theme().Bottom(260), .onClick = engine::Bind(m, &LoginManager::Input_ProfileName)});
  nameForm->Reposition();
  b.nameBack = BackButton(signup, [] {
    MenuManager* mm = MenuManager::Instance();
    if (!mm) return;
    mm->Off_NamePanel();
    // A Google sign-up came from the start panel, a phone one from the phone number.
    GameManager* gm = GameManager::Instance();
    // With no app state the mode is unknown and BACK falls through to the phone number.
    if (gm && gm->_Login_Mode == LOGIN_MODE::google) mm->On_StartPanel();
    else mm->On_PhoneInput();
  });

  // The referral code of the sign-up, over its form.
  GameObject* referral = panel("ReferralCodePanel");
  b.referralPanel = referral;
  engine::Handle<engine::Layout> referralForm =
      Form(referral, "REFERRAL CODE", "A friend's code gives you both a bonus.");
  // Form returns only the column, so its line is fetched by name. This works because the text
  // passed above is not empty; with "" there would be no "Line" child to take the label from.
  b.referralText = referralForm->gameObject()->child("Line")->GetComponent<engine::Label>();
  // The limit stops a seventh character but lets a shorter code through: "AB12" can be typed and
  // is only turned down by the check when it is applied, which accepts an empty field or exactly 6
  // characters.
  b.referCode = kit::MakeInput(referralForm->gameObject(), {.name = "ReferCode", .placeholder = "Referral code",
                                                            .characterLimit = 6,
                                                            .validation = engine::Input::Validation::Alphanumeric,
                                                            .onSubmit = engine::Bind(m, &LoginManager::ApplyReferralCode)});
  b.referralApply = kit::MakeButton(referralForm->gameObject(), {.name = "Apply", .style = kit::Style::Primary, .text = "APPLY",
                                                                 .onClick = engine::Bind(m, &LoginManager::ApplyReferralCode)});
  referralForm->Reposition();
  b.referralBack = BackButton(referral, engine::Bind(m, &LoginManager::CloseReferralCode));

  // Forgotten password.
  GameObject* forgot = panel("ForgotPassword");
  b.forgotPanel = forgot;
  engine::Handle<engine::Layout> forgotForm =
      Form(forgot, "FORGOT PASSWORD", "Write to support to reset your password.");
  forgotForm->Reposition();
  // Only closes this panel, where BACK on the phone and password steps also opens the step before.
  // The button that leads here does not close the password panel either.
  b.forgotBack = BackButton(forgot, [] {
    if (MenuManager* mm = MenuManager::Instance()) mm->Off_ForgotPanel();
  });

  // The cover while a sign-in or registration waits, over everything but the message line.
  GameObject* loading = FillPanel(camera, "LoginLoading", &made);
  // Parented to the camera when new, not to LoginPanel, so that hiding LoginPanel does not take
  // the cover away with it.
  b.loading = loading;
  if (made) loading->transform().depth = 80;
  // Blocks input so that no control underneath can be tapped while a request is waiting.
  kit::MakeSprite(loading, {.name = "Veil", .sprite = "black", .width = kit::theme().screenWidth,
                            .height = kit::theme().screenHeight, .colour = kit::theme().veil, .blocksInput = true});
  b.loadingText = kit::MakeLabel(loading, {.name = "Text", .text = LoginManager::kSigningIn, .style = kit::TextStyle::Heading,
                                           .width = 900});
  b.googleCancel = kit::MakeButton(loading, {.name = "CancelGoogle", .style = kit::Style::Neutral, .text = "CANCEL",
                                             .width = 320, .height = 100, .y = -200,
                                             .onClick = engine::Bind(m, &LoginManager::CancelGoogle)});
  // Hidden by default because only the wait for the browser can be cancelled; a plain sign-in
  // shows the text alone.
  b.googleCancel->gameObject()->SetActive(false);

  // A refused sign-in that is not a wrong password.
  b.alreadyLogin = kit::MakeModal(loginPanel, {.name = "AlreadyLoginPopup", .title = "SIGN IN", .width = 860, .height = 520});
  b.alreadyLoginText = kit::MakeLabel(b.alreadyLogin.body->gameObject(), {.name = "AlreadtLoginTxt", .text = "",
                                                                          .style = kit::TextStyle::Body, .width = 760});
  kit::MakeButton(b.alreadyLogin.body->gameObject(), {.name = "Ok", .style = kit::Style::Primary, .text = "OK",
                                                      .onClick = engine::Bind(m, &LoginManager::CloseAlreadyLogin)});
  // The modal may come without a close button, hence the test. Where there is one, it does the
  // same as OK.
  if (b.alreadyLogin.close) b.alreadyLogin.close->AddOnClick(engine::Bind(m, &LoginManager::CloseAlreadyLogin));
  b.alreadyLogin.body->Reposition();

  // The component does not search for these controls itself, apart from the two checkboxes, which
  // it can look up when unset. The handles are the same ones the caller receives in `b`.
  m->inputPhone = b.phone;
  m->inputLoginPassword = b.loginPassword;
  m->inputSignupPassword = b.signupPassword;
  m->inputName = b.name;
  m->inputReferCode = b.referCode;
  m->inputMail = b.mail;
  m->inputState = b.state;
  m->offertext = b.offertext;
  m->AlreadyLoginPopup = b.alreadyLogin.root;
  m->AlreadtLoginTxt = b.alreadyLoginText;
  m->checkBox = b.checkBox;
  m->ageCheckBox = b.ageCheckBox;
  m->signupContinueButton = b.signupContinue;
  m->referralButton = b.referralButton;
  m->referralText = b.referralText;
  m->loadingText = b.loadingText;
  m->googleCancel = b.googleCancel;

  // Without a navigator the panels are still built and the component still has its handles; only
  // the switching between panels has no effect.
  if (menu) {
    menu->LoginPanel = loginPanel;
    menu->StartPanel = start;
    menu->PhoneLoginPanel = phone;
    menu->OTP_Panel = otp;
    menu->InputNamePanel = signup;
    menu->ForgotPassword = forgot;
    menu->ReferralCodePanel = referral;
    menu->LoginLoading = loading;
    menu->LoginbuttonButton = b.loginButton->gameObject();
    menu->OTPWarningMessage = b.otpWarning->gameObject();
    menu->onSignupPanelOpened = engine::Bind(m, &LoginManager::OnSignupPanelOpened);
  }
  // Has to stay last: activation lets the component start, and by then its handles and the
  // navigator's fields must be set.
  node->SetActive(true);
  return b;
}
