// The records the server keeps: accounts, ledger rows, deposit and withdrawal requests, identity
// submissions, uploads, game records and the operators' audit trail.
#pragma once

#include <cstdint>
#include <string>

#include "server/Money.h"

namespace server {

using AccountId = std::int64_t;
// Seconds since 1970-01-01 UTC.
using EpochSeconds = std::int64_t;

// Play counts: matches played and won (a place that paid, as the game history's "Win"), pawns
// captured from the player (`tokensMine`) and by the player (`tokensOpponents`), and the winning
// streak. Descriptive only, never money.
struct PlayerStats {
  std::int64_t onlinePlayed = 0, onlineWon = 0;
  std::int64_t friendPlayed = 0, friendWon = 0;
  std::int64_t tokensMine = 0, tokensOpponents = 0;
  std::int64_t streakCurrent = 0, streakBest = 0;
};

// Where the player's payouts go, as the player saved them.
struct PayoutDetails {
  std::string bankId;
  std::string upiId, upiName;
  std::string accHolder, bankName, accNumber, ifsc;
};

// Identity-verification status as the protocol writes it.
namespace kyc {
inline constexpr const char* kNone = "";
inline constexpr const char* kPending = "0";
inline constexpr const char* kVerified = "1";
inline constexpr const char* kRejected = "2";
}  // namespace kyc

struct Account {
  AccountId id = 0;
  std::string username;
  std::string phone;          // empty for Google accounts
  std::string googleSubject;  // verified Google identity; empty for phone accounts
  std::string email, photoUrl, state;
  std::string referralCode;
  AccountId referredBy = 0;   // 0 when nobody referred this account
  std::string passwordHash;   // Argon2id string; empty for Google accounts
  bool banned = false;
  int level = 1;
  // Counted by the server from the matches it refereed; what other players see.
  PlayerStats stats;
  // What the client last reported of its matches on the device (against the computer, offline):
  // kept apart, never shown as refereed play.
  PlayerStats deviceStats;
  std::string deviceToken;
  std::string kycStatus = kyc::kNone;
  PayoutDetails payout;
  EpochSeconds createdAt = 0;
};

struct LedgerEntry {
  std::int64_t id = 0;
  AccountId account = 0;
  BalanceKind kind = BalanceKind::Points;
  Paisa amount = 0;       // signed, never 0
  std::string reason;     // "deposit", "withdraw_hold", "signup_bonus", "admin_credit", ...
  std::string reference;  // what the row belongs to: "deposit:12", "withdrawal:3", ...
  std::string key;        // unique natural key: the same money event can never be written twice
  EpochSeconds time = 0;
};

namespace request_status {
inline constexpr const char* kPending = "Pending";
inline constexpr const char* kApproved = "Approved";
inline constexpr const char* kRejected = "Rejected";
}  // namespace request_status

struct Deposit {
  std::int64_t id = 0;
  AccountId account = 0;
  std::string orderId, txnId;
  Paisa amount = 0;
  std::string method, senderTitle, senderNumber;
  std::string screenshotToken;  // the upload that proves the transfer
  std::string status = request_status::kPending;
  EpochSeconds createdAt = 0, decidedAt = 0;
  std::string note;
};

struct Withdrawal {
  std::int64_t id = 0;
  AccountId account = 0;
  Paisa amount = 0;
  Paisa fromWinnings = 0, fromPoints = 0;  // how the hold was taken
  std::string method;
  std::string accountTitle, walletNumber, bankName, accountNumber, ifsc, upiId, bankId;
  std::string status = request_status::kPending;
  EpochSeconds createdAt = 0, decidedAt = 0;
  std::string note;
};

struct KycSubmission {
  std::int64_t id = 0;
  AccountId account = 0;
  std::string documentNumber, firstName, lastName, dob, documentType;
  std::string frontToken, backToken;  // uploads of the document photos (back may be empty)
  std::string status = kyc::kPending;
  EpochSeconds createdAt = 0, decidedAt = 0;
  std::string note;
};

namespace upload_kind {
inline constexpr const char* kAvatar = "avatar";      // shown to other players
inline constexpr const char* kDocument = "document";  // payment proof or identity document: owner and operators only
}  // namespace upload_kind

struct Upload {
  std::string token;     // unguessable, part of the picture's address
  AccountId account = 0;
  std::string kind;
  std::string fileName;  // made by the server, inside the uploads folder
  std::string mime;      // "image/png" or "image/jpeg"
  std::int64_t size = 0;
  EpochSeconds createdAt = 0;
};

struct GameRecord {
  std::int64_t id = 0;
  AccountId account = 0;
  std::string username, creator;
  int seatLimit = 2;
  std::string type, gameMode;  // how it was played ("online", "vsComputer", ...), board mode
  Paisa stake = 0, winMoney = 0;
  std::string gameStatus;      // "Win" or "Lose"
  std::string matchRef;        // the refereed match, empty for matches played on the device
  EpochSeconds playedAt = 0;
};

struct AuditEntry {
  std::int64_t id = 0;
  std::string actor;   // "admin", "server"
  std::string action;  // "deposit_approve", "ban", ...
  std::string target;  // "account:7", "deposit:3"
  std::string detail;
  EpochSeconds time = 0;
};

// Who may sign in to the operators' web console.
struct Operator {
  std::int64_t id = 0;
  std::string name;          // 1 to 32 letters, digits, '.', '-' or '_'
  std::string passwordHash;  // Argon2id string
  bool disabled = false;
  EpochSeconds createdAt = 0;
};

// A player's own limit on deposits within one calendar period ("day", "week" or "month", UTC). A
// raised or removed limit waits: `nextAmount` takes the place of `amount` from `nextAt` on.
struct DepositLimit {
  AccountId account = 0;
  std::string period;
  Paisa amount = kNoLimit;      // whole paisa; kNoLimit when none is set
  Paisa nextAmount = kNoLimit;  // the waiting change (kNoLimit: the limit goes)
  EpochSeconds nextAt = 0;      // 0 when no change waits
  EpochSeconds setAt = 0;
  static constexpr Paisa kNoLimit = -1;
};

// A pause of staked play and deposits the player chose (or an operator added). Rows are only
// ever added: the pause in force is the one that ends last, so none is ever shortened.
struct PlayBlock {
  std::int64_t id = 0;
  AccountId account = 0;
  std::string kind;  // "cool_off" or "self_exclusion"
  EpochSeconds startsAt = 0, endsAt = 0;
  std::string setBy;  // "player", or the operator ("admin:NAME")
};

// The sum of the ledger rows of one reason written within one UTC day.
struct DayTotal {
  EpochSeconds day = 0;  // start of the day
  std::string reason;
  Paisa amount = 0;
};

}  // namespace server
