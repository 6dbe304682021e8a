// MenuLinks: mail, phone and site addresses, and the buttons that open them.
#include "lobby/MenuLinks.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/Widgets.h"
#include "lobby/MenuManager.h"

namespace {

// Opens through the navigator (which says so when the address is empty), else directly.
void OpenExternal(const std::string& url) {
  // The return hands over to the menu completely, so the direct open below runs only when no
  // MenuManager exists.
  if (MenuManager* menu = MenuManager::Instance()) return menu->OpenLink(url);
  if (!url.empty()) engine::Platform::Get().OpenURL(url);
}

template <class T>
void SubscribeClick(T* self) {
  if (auto* button = self->gameObject()->template GetComponent<engine::Button>())
    button->AddOnClick(engine::Bind(self, &T::Open));
}

}  // namespace

std::string EscapeForMail(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading bytes as unsigned keeps values from 0x80 up non-negative, so c >> 4 stays within 0 to
  // 15 as an index into kHex.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) out += static_cast<char>(c);
    else if (c == ' ') out += "%20";
    else {
      // High nibble first: '&' is 0x26 and becomes "%26". Multi-byte UTF-8 is escaped byte by
      // byte, so C3 A9 becomes "%C3%A9".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string MailLink(std::string_view address, std::string_view subject, std::string_view body) {
  // Subject and body need escaping because a raw '&' would start a new field in the query; the
  // address is inserted as given.
  return "mailto:" + std::string(address) + "?subject=" + EscapeForMail(subject) + "&body=" + EscapeForMail(body);
}

std::string TelLink(std::string_view number) { return "tel:" + std::string(number); }

std::string InfoPageUrl(std::string_view site, std::string_view path) {
  while (site.ends_with('/')) site.remove_suffix(1);
  return std::string(site) + std::string(path);
}

std::string SupportPhoneNumber() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return "";
  return gm->phonenumber.empty() ? gm->Phonenumber : gm->phonenumber;
}

void OpenBrowserButton::Start() { SubscribeClick(this); }

std::string OpenBrowserButton::Address() const {
  GameManager* gm = GameManager::Instance();
  if (!gm) return "";
  switch (index) {
    case 0: return gm->NewwhatsappLink;
    case 1: return gm->NewfacebookLink;
    case 2: return gm->NewinstagramLink;
    case 3: return gm->Telegram;
    case 4: return gm->NewyoutubeLink;
    // The number is tested first because a bare "tel:" is not empty and would pass the check in
    // OpenExternal's direct path. The mail case below does the same.
    case 5: return SupportPhoneNumber().empty() ? "" : TelLink(SupportPhoneNumber());
    case 6: return gm->Supportmail.empty() ? "" : "mailto:" + gm->Supportmail;
    default: return "";
  }
}

void OpenBrowserButton::Open() { OpenExternal(Address()); }

void LinkOpener::Start() { SubscribeClick(this); }

void LinkOpener::Open() { OpenExternal(address); }

void WebViewOpenButton::Start() { SubscribeClick(this); }

void WebViewOpenButton::Open() {
  // Appending to a copy keeps repeated clicks from adding the UserID again each time.
  std::string url = address;
  if (addPlayerId)
    if (GameManager* gm = GameManager::Instance()) url += gm->UserID;
  // An empty address goes through OpenExternal so that the menu can tell the player; others go to
  // the in-app browser.
  if (url.empty()) return OpenExternal(url);
  engine::Platform::Get().OpenInAppBrowser(url);
}
