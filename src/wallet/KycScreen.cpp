// KycScreen: the state and the document buttons.
#include "wallet/KycScreen.h"

#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

// Fills the identity check panel and links it to the forms that do the work. It shows the
// verification state, explains why it is needed and offers three ways on: two buttons switch to
// menu screens 4 and 5, the third opens the popup that KYCManager fills. The handles are collected
// while building, kept on the component and returned to the caller, and the finished screen is
// registered with the menu. Each opening then passes through OnShow to the state view. A null
// panel yields empty handles and builds nothing.
BuiltKycScreen KycScreen::Build(engine::GameObject* panel, MenuManager* menu) {
  BuiltKycScreen b;
  if (!panel) return b;
  for (const char* standIn : {"Line", "Body"})
    if (engine::GameObject* o = panel->child(standIn)) engine::GameObject::Destroy(o);
  const kit::Theme& t = kit::theme();
  auto* screen = panel->AddComponent<KycScreen>();
  screen->menu = menu;
  b.screen = screen;
  engine::GameObject* state = kit::MakeNode("State", panel, 200, t.Top(400));
  b.status = KycStatusView::Build(state, menu);
  if (b.status.action) b.status.action->gameObject()->SetActive(false);  // this is where it leads
  engine::Handle<engine::Label> line =
      kit::MakeLabel(panel, {.name = "Why", .text = "Withdrawals need a verified identity. Choose your document; an "
                                                    "operator reviews it, usually within a day.",
                             .style = kit::TextStyle::Body, .fontSize = 34, .y = t.Top(560)});
  line->width = 880;
  line->maxLines = 4;
  engine::Handle<engine::Layout> column = kit::MakeColumn(panel, {.name = "Documents", .spacing = 30, .y = -40});
  // Covers the two buttons that lead to a numbered screen; the popup has its own menu call, so the
  // third button is made separately below.
  auto button = [&](const char* name, const char* text, int to) {
    return kit::MakeButton(column->gameObject(), {.name = name, .style = kit::Style::Secondary, .text = text,
                                                  .width = 700, .height = 110, .fontSize = 36,
                                                  .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, to)});
  };
  b.CninCardButton = button("CninCardButton", "IDENTITY CARD (CNIC)", 4);
  b.PanCardButton = button("PanCardButton", "PAN CARD", 5);
  b.OtherDocumentButton = kit::MakeButton(column->gameObject(),
                                          {.name = "OtherDocumentButton", .style = kit::Style::Secondary,
                                           .text = "OTHER DOCUMENT", .width = 700, .height = 110, .fontSize = 36,
                                           .onClick = engine::Bind(menu, &MenuManager::On_KYCPanel)});
  // The buttons were added after the column was made, so it is laid out once they are all in.
  column->Reposition();
  if (engine::GameObject* back = panel->child("Back")) b.back = back->GetComponent<engine::Button>();
  // This is a copy, so it has to come after the last handle is filled in; OnShow depends on the
  // state view stored in it.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

// The menu is given this screen, not the state view inside it, so the opening is passed on here.
void KycScreen::OnShow() {
  if (built.status.view) built.status.view->OnShow();
}

// Leads to screen 1 whichever way the player came, and returns true even without a menu.
bool KycScreen::OnBack() {
  if (menu) menu->SwitchScreen(1);
  return true;
}
