// Keeping and finding uploaded pictures.
#include "server/UploadStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "server/ImageCheck.h"
#include "server/Secrets.h"

namespace server {

namespace {

constexpr std::size_t kTokenBytes = 16;  // 128 bits: not guessable

bool IsToken(std::string_view s) {
  // Each random byte is written as two hex digits, so a token is exactly 32 characters; uppercase
  // hex is refused.
  if (s.size() != kTokenBytes * 2) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Writes through a temporary name, syncs the data and renames, so a crash never leaves a
// half-written picture under the final name.
bool WriteDurably(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  // write() may accept fewer bytes than asked, so `done` moves on by what was taken and the loop
  // sends the rest.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      std::filesystem::remove(temporary);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The sync has to come before the rename, or the final name could outlive a crash that lost the
  // data.
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (!synced) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace

UploadStore::UploadStore(std::filesystem::path folder, Store& store, Clock clock, std::size_t maxBytes)
    : folder_(std::move(folder)), store_(store), clock_(std::move(clock)), maxBytes_(maxBytes) {
  // A failure here does not throw; without the folder, Keep later refuses because its file cannot
  // be opened.
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

Result<Upload> UploadStore::Keep(AccountId account, const std::string& kind, std::string_view base64) {
  int recent = 0;
  store_.Read([&](StoreTxn& txn) {
    // The limit covers the last 86400 seconds, a sliding window, not a calendar day.
    recent = txn.CountUploadsSince(account, clock_() - 86400);
    return Status::Ok();
  });
  if (recent >= kDailyUploads) return Status::Refuse("Too many pictures today. Please try again tomorrow.");
  auto bytes = DecodeBase64(base64, maxBytes_);
  if (!bytes) return bytes.status();
  if (bytes->empty()) return Status::Refuse("Unable to load selected image.");
  auto image = CheckImage(bytes.value());
  if (!image) return image.status();

  Upload upload;
  upload.token = RandomHex(kTokenBytes);
  upload.account = account;
  upload.kind = kind;
  // The name has its own random part, separate from the token, so neither reveals the other.
  // Account 7 gets "u7-", random hex, then the extension CheckImage found.
  upload.fileName = "u" + std::to_string(account) + "-" + RandomHex(8) + image->extension;
  upload.mime = image->mime;
  upload.size = static_cast<std::int64_t>(bytes->size());
  upload.createdAt = clock_();

  // The file goes first and the row second, so a committed row never names a picture that was not
  // written. If the row fails, the file is removed again.
  if (!WriteDurably(PathOf(upload), bytes.value())) return Status::Refuse("The picture could not be stored");
  Status stored = store_.Write([&](StoreTxn& txn) {
    txn.InsertUpload(upload);
    return Status::Ok();
  });
  if (!stored) {
    std::error_code ec;
    std::filesystem::remove(PathOf(upload), ec);
    return stored;
  }
  return upload;
}

std::string UploadStore::AddressPath(const Upload& upload) {
  std::string extension = upload.mime == "image/png" ? ".png" : ".jpg";
  return "/files/" + upload.token + extension;
}

std::optional<std::string> UploadStore::TokenOfAddress(std::string_view address) {
  // Searching for the last "/files/" lets a full address and a bare path both work; the 7 below is
  // the length of that marker.
  auto at = address.rfind("/files/");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view name = address.substr(at + 7);
  auto dot = name.find('.');
  // Without a dot, `dot` is npos and substr takes the whole rest, so an address with no extension
  // is accepted too.
  std::string_view token = name.substr(0, dot);
  if (!IsToken(token)) return std::nullopt;
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot);
    // Everything after the first dot must match, so ".png?x=1" is refused. The extension is not
    // compared with the stored type.
    if (extension != ".png" && extension != ".jpg") return std::nullopt;
  }
  return std::string(token);
}

std::optional<Upload> UploadStore::Find(const std::string& token) {
  // Malformed tokens are turned away before a transaction is opened.
  if (!IsToken(token)) return std::nullopt;
  std::optional<Upload> found;
  store_.Read([&](StoreTxn& txn) {
    found = txn.UploadByToken(token);
    return Status::Ok();
  });
  return found;
}

std::optional<std::string> UploadStore::ReadBytes(const Upload& upload) const {
  std::ifstream in(PathOf(upload), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace server
