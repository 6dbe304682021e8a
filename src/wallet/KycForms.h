// KycForms: the checks and requests of the identity check's three forms, and the readers of the
// server's answers to them. Pure functions: the screens show what these decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "appstate/JsonRequest.h"
#include "net/Json.h"
#include "wallet/WalletText.h"

namespace wallet {

// Largest document photo accepted, in bytes.
inline constexpr std::size_t kMaxKycPhotoBytes = 5'242'880;

// Four digits, a dash, two digits, a dash, two digits, nothing else (no calendar check: the
// server checks the date itself).
bool MatchesDobPattern(std::string_view dob);

// The refusal of a picked photo, or "" for one that may be uploaded: nothing picked, too large,
// or bytes that are not a PNG or JPEG picture by content.
std::string PhotoProblem(std::span<const uint8_t> bytes);

// What was typed into the identity card form, trimmed.
struct CninForm {
  std::string firstName, lastName, documentNumber, dob;
};
// The refusal of the typed form, checked in the order the player reads it, or "".
std::string CninFormProblem(const CninForm& form);
JsonRequest CninKycRequest(const std::string& userid, const CninForm& form, const std::string& frontUrl,
                           const std::string& backUrl);

// The older document form: a chosen kind and its number.
struct DocumentForm {
  std::string firstName, lastName, dob, documentType, documentNumber;
};
JsonRequest DocumentKycRequest(const std::string& userid, const DocumentForm& form, const std::string& imageUrl);
// The compact card form: the full name is sent as both first and last name.
JsonRequest CardKycRequest(const std::string& userid, const std::string& cardNumber, const std::string& fullName,
                           const std::string& dob, const std::string& proofName, const std::string& imageUrl);

// The answers are read with the wallet's readers (wallet/WalletText.h).

}  // namespace wallet
