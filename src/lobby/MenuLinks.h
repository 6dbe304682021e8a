// MenuLinks: the addresses the menu opens (mail, phone, the information site) and the link buttons.
#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"

// URL escaping of a mail subject or body: letters, digits and "-_.~" stay, a space becomes "%20",
// every other byte "%XX".
std::string EscapeForMail(std::string_view text);
// "mailto:" + address + "?subject=" + escaped subject + "&body=" + escaped body.
std::string MailLink(std::string_view address, std::string_view subject, std::string_view body);
// "tel:" + number.
std::string TelLink(std::string_view number);
// The page at path ("/faq") of the information site ("https://host", with or without a final "/").
std::string InfoPageUrl(std::string_view site, std::string_view path);
// The phone number the links call: the app state's phonenumber, else the server's Phonenumber.
std::string SupportPhoneNumber();

// A button that opens one of the operator's links by its index: 0 NewwhatsappLink,
// 1 NewfacebookLink, 2 NewinstagramLink, 3 Telegram, 4 NewyoutubeLink, 5 "tel:" + the phone
// number, 6 "mailto:" + Supportmail (a bare mail address is no address a browser can open). Sits
// on the button's object and subscribes when it starts.
class OpenBrowserButton : public engine::Component {
 public:
  int index = 0;
  void Start() override;
  // The address for index now (empty for an unknown index or an unset link).
  std::string Address() const;
  void Open();
};

// A button that opens its configured address in the external browser.
class LinkOpener : public engine::Component {
 public:
  std::string address;
  void Start() override;
  void Open();
};

// A button that opens its configured address in the in-app browser, with the player's UserID
// appended when addPlayerId is on; the configured address itself stays as it is.
class WebViewOpenButton : public engine::Component {
 public:
  std::string address;
  bool addPlayerId = false;
  void Start() override;
  void Open();
};
