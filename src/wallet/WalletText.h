// WalletText: the wallet's pure rules: payment methods, order ids, amounts as typed and as shown,
// the success screen's date, screenshot checks and the tolerant reading of the server's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/Json.h"

enum class PaymentMethodType { EasyPaisa = 0, JazzCash = 1, SadaPay = 2, BankTransfer = 3 };

// "EasyPaisa", "JazzCash", "SadaPay", "Bank Transfer".
std::string GetPaymentMethodName(PaymentMethodType method);

// "DEP-{seconds}-{nnn}" / "WDR-...": `prefix`, the UTC seconds since 1970 and a number of 1 to
// 999 written with at least three digits.
std::string FormatOrderId(std::string_view prefix, std::int64_t epochSeconds, int number);
// The same from the app's epoch clock and a fresh random number.
std::string MakeOrderId(std::string_view prefix);

// A whole number of rupees as typed: digits only (no sign, separator or decimals), at most nine.
std::optional<int> WholeAmount(std::string_view text);
// 1500 → "1,500"; -2500 → "-2,500".
std::string WithThousands(long long value);
// The local time of an epoch instant as "dd MMM yyyy, hh:mm tt": "05 Mar 2027, 02:07 PM".
std::string SuccessDateText(std::int64_t epochMillis);
// A balance as plain decimal text (the shortest form: 12.5, 100, 0).
std::string BalanceText(float value);

// Largest screenshot the deposit takes, in bytes.
inline constexpr std::size_t kMaxScreenshotBytes = 5u * 1024 * 1024;
// A picked screenshot checked before it is kept: the message to show, or "" when it is a PNG or
// JPEG picture (by its content, whatever its name) of at most kMaxScreenshotBytes.
std::string ScreenshotProblem(std::span<const std::uint8_t> bytes);

// An answer's value read as text: a string as it is, any other value as its JSON text with double
// quotes removed, trimmed. "" when the key is missing.
std::string AnswerText(const net::Json& answer, std::string_view key);
// "result", else "status", is "success" or "true" (any case) or "1".
bool IsSuccessAnswer(const net::Json& answer);
// "message" at the top level, else inside "data", when not blank.
std::string AnswerMessage(const net::Json& answer);
// The uploaded picture's address: the first non-blank of "imageURL", "imageUrl", "photo_url",
// "photo", "url", "image_url", at the top level, else inside "data".
std::string UploadedAddress(const net::Json& answer);

// A log copy of a payload with the long picture values cut to 80 characters and their length.
std::string PayloadForLog(const net::Json& payload);

// Trimmed of white space at both ends.
std::string TrimText(std::string_view text);
