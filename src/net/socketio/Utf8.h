// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <string_view>

namespace net::socketio {

bool IsValidUtf8(std::string_view text);

}  // namespace net::socketio
