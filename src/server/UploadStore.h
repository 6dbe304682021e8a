// Uploaded pictures: checked by content, kept under names the server makes in DATA/uploads, and
// reachable only through an address holding an unguessable per-file token.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ServerClock.h"
#include "server/Store.h"

namespace server {

class UploadStore {
 public:
  // Pictures one account may upload within 24 hours (a full disk would stop every player).
  static constexpr int kDailyUploads = 40;

  // `folder` is created when missing.
  UploadStore(std::filesystem::path folder, Store& store, Clock clock, std::size_t maxBytes);

  // Decodes, checks and keeps a picture sent as Base64 for `account`; the file is on disk (and
  // synced) before its record is committed.
  Result<Upload> Keep(AccountId account, const std::string& kind, std::string_view base64);

  // The path part of a picture's address: "/files/TOKEN.png".
  static std::string AddressPath(const Upload& upload);
  // The token of an address (absolute or path only) of the form above; nullopt otherwise.
  static std::optional<std::string> TokenOfAddress(std::string_view address);

  // The record and bytes of the picture with `token`, if any.
  std::optional<Upload> Find(const std::string& token);
  std::optional<std::string> ReadBytes(const Upload& upload) const;
  std::filesystem::path PathOf(const Upload& upload) const { return folder_ / upload.fileName; }

 private:
  std::filesystem::path folder_;
  Store& store_;
  Clock clock_;
  std::size_t maxBytes_;
};

}  // namespace server
