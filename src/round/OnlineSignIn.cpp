// OnlineSignIn: the sign-in request from the app state's credentials.
#include "round/OnlineSignIn.h"

#include "appstate/GameManager.h"

// Builds the login request for the current sign-in mode, phone or Google, and gives nullopt when a
// credential of that mode is empty, so callers must test the result before sending.
std::optional<JsonRequest> SignInRequest(const GameManager& gm) {
  JsonRequest request;
  if (gm._Login_Mode == LOGIN_MODE::phone && !gm.UserPhone.empty() && !gm.UserPassword.empty()) {
    request.Add("logintype", "Phone").Add("device_token", gm.GetDeviceToken());
    request.Add("userphone", gm.UserPhone).Add("password", gm.UserPassword);
    return request;
  }
  if (gm._Login_Mode == LOGIN_MODE::google && !gm.GoogleID.empty()) {
    request.Add("logintype", "Google").Add("device_token", gm.GetDeviceToken()).Add("google_id", gm.GoogleID);
    return request;
  }
  return std::nullopt;
}

std::optional<JsonRequest> SignInRequestFromAppState(const GameManager& gm) {
  // Stored credentials alone are not enough here.
  if (!gm.isLogin) return std::nullopt;
  return SignInRequest(gm);
}
