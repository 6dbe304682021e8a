// WalletText: formatting, parsing and the answer readers of the wallet's screens.
#include "wallet/WalletText.h"

#include <cctype>
#include <ctime>
#include <random>

#include "engine/Clock.h"
#include "engine/Image.h"

std::string GetPaymentMethodName(PaymentMethodType method) {
  switch (method) {
    case PaymentMethodType::EasyPaisa: return "EasyPaisa";
    case PaymentMethodType::JazzCash: return "JazzCash";
    case PaymentMethodType::SadaPay: return "SadaPay";
    case PaymentMethodType::BankTransfer: return "Bank Transfer";
  }
  // Reached only by a value outside the enum, such as a cast integer. With no default case,
  // compilers can warn when a new method lacks a name here.
  return "";
}

std::string FormatOrderId(std::string_view prefix, std::int64_t epochSeconds, int number) {
  std::string digits = std::to_string(number);
  // Pads on the left to three digits: 7 becomes "007" and 42 becomes "042", while a longer number
  // is kept whole.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(prefix) + "-" + std::to_string(epochSeconds) + "-" + digits;
}

std::string MakeOrderId(std::string_view prefix) {
  // Seeded once, on the first call; later calls continue the same sequence. Ids made within one
  // second differ only by this number.
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> number(1, 999);
  return FormatOrderId(prefix, engine::EpochMillis() / 1000, number(random));
}

std::optional<int> WholeAmount(std::string_view text) {
  // The nine-digit cap also keeps the sum below in range: 999999999 fits in a 32-bit int, while
  // ten digits might not. Leading zeros count towards the cap, and "0" is accepted as zero.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string WithThousands(long long value) {
  const bool negative = value < 0;
  // The sign is taken off first so that it isn't counted as a digit; otherwise -100 would come out
  // as "-,100".
  std::string digits = std::to_string(negative ? -value : value);
  // Works from the right so that earlier insertions don't shift later positions: 1234567 gets a
  // comma at 4, then at 1, giving "1,234,567". Three digits or fewer never enter the loop.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return negative ? "-" + digits : digits;
}

std::string SuccessDateText(std::int64_t epochMillis) {
  const std::time_t seconds = static_cast<std::time_t>(epochMillis / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char out[64];
  // The month's English abbreviation whatever the device's language.
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Hours 0 and 12 both read as 12, and 13 as 1; the AM or PM below tells them apart.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  std::snprintf(out, sizeof out, "%02d %s %04d, %02d:%02d %s", local.tm_mday, kMonths[local.tm_mon],
                local.tm_year + 1900, hour12, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
  return out;
}

std::string BalanceText(float value) { return net::FloatText(value); }

std::string ScreenshotProblem(std::span<const std::uint8_t> bytes) {
  // The cheap checks come first, so an empty or oversized file is never decoded. A file of exactly
  // the limit passes.
  if (bytes.empty()) return "Unable to load selected image.";
  if (bytes.size() > kMaxScreenshotBytes) return "Image must be 5MB or less.";
  const engine::ImageFormat format = engine::SniffImageFormat(bytes);
  // The signature alone is not enough: a cut-off picture can still start like a PNG, so it must
  // also decode.
  if ((format != engine::ImageFormat::PNG && format != engine::ImageFormat::JPEG) || !engine::DecodeImage(bytes))
    return "Please choose a PNG or JPEG picture.";
  return "";
}

std::string TrimText(std::string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(start, end - start));
}

std::string AnswerText(const net::Json& answer, std::string_view key) {
  if (!answer.is_object()) return "";
  auto it = answer.find(key);
  if (it == answer.end() || it->is_null()) return "";
  // A string comes back untrimmed, so callers that need clean text trim it themselves. A number 1
  // becomes "1" and a boolean true becomes "true" through the dump below.
  if (it->is_string()) return it->get<std::string>();
  std::string text = it->dump();
  std::erase(text, '"');
  return TrimText(text);
}

bool IsSuccessAnswer(const net::Json& answer) {
  std::string value = AnswerText(answer, "result");
  // "status" is read only when "result" gives no text: a "result" of "failed" beside a "status" of
  // "success" is a failure.
  if (value.empty()) value = AnswerText(answer, "status");
  std::erase(value, '"');
  value = TrimText(value);
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value == "success" || value == "true" || value == "1";
}

std::string AnswerMessage(const net::Json& answer) {
  std::string message = TrimText(AnswerText(answer, "message"));
  // The key is checked before indexing, because reading a missing key of a const JSON object is
  // not allowed.
  if (message.empty() && answer.is_object() && answer.contains("data"))
    message = TrimText(AnswerText(answer["data"], "message"));
  return message;
}

std::string UploadedAddress(const net::Json& answer) {
  static const char* kKeys[] = {"imageURL", "imageUrl", "photo_url", "photo", "url", "image_url"};
  // The order of kKeys decides, not the order in the answer, and a blank value falls through to
  // the next key.
  auto first = [](const net::Json& from) {
    for (const char* key : kKeys)
      if (std::string v = TrimText(AnswerText(from, key)); !v.empty()) return v;
    return std::string();
  };
  std::string address = first(answer);
  if (address.empty() && answer.is_object() && answer.contains("data") && answer["data"].is_object())
    address = first(answer["data"]);
  return address;
}

std::string PayloadForLog(const net::Json& payload) {
  // Works on a copy, so the payload that is sent keeps its full pictures.
  net::Json copy = payload;
  if (copy.is_object())
    for (const char* key : {"payment_screenshot", "photo_data"}) {
      auto it = copy.find(key);
      if (it == copy.end() || !it->is_string()) continue;
      const std::string value = it->get<std::string>();
      // A 2000-character value becomes its first 80 characters and "... (2000 chars)"; one of
      // exactly 80 stays whole.
      if (value.size() > 80) *it = value.substr(0, 80) + "... (" + std::to_string(value.size()) + " chars)";
    }
  return copy.dump();
}
