// OnlineSignIn: the sign-in request built from the credentials the app state holds for this run.
#pragma once

#include <optional>

#include "appstate/JsonRequest.h"

class GameManager;

// REQ_LOGIN with "logintype", "device_token", then "google_id" (Google) or "userphone" and
// "password" (phone), as the login screen sends it. Nullopt when the app state holds no
// credentials of its sign-in mode (no phone and password, or no Google id).
std::optional<JsonRequest> SignInRequest(const GameManager& gm);
// The same, only once the user has signed in during this run (isLogin): how a new connection
// acts for the user again after the old one dropped.
std::optional<JsonRequest> SignInRequestFromAppState(const GameManager& gm);
