// KycForms: form checks, request payloads and answer readers of the identity check.
#include "wallet/KycForms.h"

#include <algorithm>
#include <cctype>

#include "engine/Image.h"

namespace wallet {
namespace {

// Checks typed text and photo bytes, and turns accepted forms into the server's requests. The
// checks return a message for the player, or an empty string when there is nothing to refuse, and
// stop at the first problem. The request builders check and trim nothing: they copy their
// arguments under the server's keys, so a screen should run the checks and clean the text before
// calling them.
std::string Trim(std::string_view s, std::string_view what) {
  const size_t first = s.find_first_not_of(what);
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(what) - first + 1));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// An empty string counts as blank too, because the search finds no other character in it either.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Once the length is known to be 10, only positions 4 and 7 must be dashes. "2001-2-03" fails on
// its length of 9, while "2001-02-30" passes. The cast matters because isdigit is undefined for
// negative char values.
bool MatchesDobPattern(std::string_view dob) {
  if (dob.size() != 10) return false;
  for (size_t i = 0; i < dob.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? dob[i] != '-' : !std::isdigit(static_cast<unsigned char>(dob[i]))) return false;
  }
  return true;
}

// Goes from the cheapest test to the dearest, so an oversized file is never decoded. Exactly
// 5,242,880 bytes still pass the size test. Decoding after the format test also refuses a picture
// with a proper signature but unreadable contents.
std::string PhotoProblem(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return "Unable to load selected image.";
  if (bytes.size() > kMaxKycPhotoBytes) return "Image must be 5MB or less.";
  // A text file renamed .png is refused here, before anything is sent.
  if (engine::SniffImageFormat(bytes) == engine::ImageFormat::Unknown || !engine::DecodeImage(bytes))
    return "Please choose a PNG or JPEG picture.";
  return "";
}

// Blank fields come first, so an empty date gets the "fill all" message and not the format one.
// The date is trimmed only for this test; the form itself stays unchanged.
std::string CninFormProblem(const CninForm& form) {
  if (Blank(form.firstName) || Blank(form.lastName) || Blank(form.documentNumber) || Blank(form.dob))
    return "Please fill all required fields.";
  if (!MatchesDobPattern(Trim(form.dob, " \t\r\n"))) return "DOB must be in YYYY-MM-DD format.";
  return "";
}

JsonRequest CninKycRequest(const std::string& userid, const CninForm& form, const std::string& frontUrl,
                           const std::string& backUrl) {
  JsonRequest r;
  r.Add("userid", userid)
      .Add("document_number", form.documentNumber)
      .Add("first_name", form.firstName)
      .Add("last_name", form.lastName)
      .Add("dob", form.dob)
      .Add("document_type", "CNIC")
      .Add("document_image", frontUrl)
      .Add("back_image", backUrl)
      .Add("verification_status", "0");
  return r;
}

// Unlike the identity card request, this one has a single image, no "verification_status", and
// takes the document type from the form.
JsonRequest DocumentKycRequest(const std::string& userid, const DocumentForm& form, const std::string& imageUrl) {
  JsonRequest r;
  r.Add("userid", userid)
      .Add("document_number", form.documentNumber)
      .Add("first_name", form.firstName)
      .Add("last_name", form.lastName)
      .Add("dob", form.dob)
      .Add("document_image", imageUrl)
      .Add("document_type", form.documentType);
  return r;
}

JsonRequest CardKycRequest(const std::string& userid, const std::string& cardNumber, const std::string& fullName,
                           const std::string& dob, const std::string& proofName, const std::string& imageUrl) {
  JsonRequest r;
  r.Add("userid", userid)
      .Add("document_number", cardNumber)
      .Add("first_name", fullName)
      .Add("last_name", fullName)
      .Add("dob", dob)
      .Add("document_image", imageUrl)
      .Add("document_type", proofName);
  return r;
}

}  // namespace wallet
