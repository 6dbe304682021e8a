// Reading the settings file: each group of keys has its own small reader; every key is checked
// for its type and range, and a key the server does not know is an error (a typo must not
// silently leave a default in place).
#include "server/ServerConfig.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "net/Url.h"

namespace server {

namespace {

using nlohmann::json;

// Reads the keys of one JSON object into fields; remembers the first error.
class GroupReader {
 public:
  // The JSON object and the error text are held by reference, so both must outlive the reader.
  // Nested readers share one error text, which is how a fault deep in a group stops all later
  // reading. `path` is empty for the root and otherwise begins the names used in messages.
  GroupReader(const json& object, std::string path, std::string& error)
      : object_(object), path_(std::move(path)), error_(error) {
    if (!object_.is_object()) Fail(path_.empty() ? "the file" : path_, "must be an object");
  }

  // Both bounds are included. A missing key leaves the field as it was, which is how defaults
  // survive. A number written with a fraction, even 5.0, is refused because the parser stores it
  // as floating point.
  void Int(const char* key, int& field, int min, int max) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_number_integer() || *value < min || *value > max) {
      Fail(Name(key), "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      return;
    }
    field = value->get<int>();
  }
  void Size(const char* key, std::uint64_t& field, std::uint64_t max) {
    const json* value = Take(key);
    if (!value) return;
    // The parser stores numbers from 0 up as unsigned and negative ones as signed, so -1 is
    // refused here before the conversion below could turn it into a huge value.
    if (!value->is_number_unsigned() && !(value->is_number_integer() && *value == 0)) {
      Fail(Name(key), "must be a whole number of at least 0");
      return;
    }
    auto v = value->get<std::uint64_t>();
    if (v > max) {
      Fail(Name(key), "must be at most " + std::to_string(max));
      return;
    }
    field = v;
  }
  void Text(const char* key, std::string& field, std::size_t maxLength = 512) {
    const json* value = Take(key);
    if (!value) return;
    // The type is tested first because get_ref throws on anything but a string. The length is
    // counted in bytes, so a letter outside ASCII takes more than one.
    if (!value->is_string() || value->get_ref<const std::string&>().size() > maxLength) {
      Fail(Name(key), "must be text of at most " + std::to_string(maxLength) + " characters");
      return;
    }
    field = value->get<std::string>();
  }
  void Flag(const char* key, bool& field) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_boolean()) {
      Fail(Name(key), "must be true or false");
      return;
    }
    field = value->get<bool>();
  }
  // One text or a list of texts, each non-empty; a given list replaces the default.
  void TextList(const char* key, std::vector<std::string>& field, std::size_t maxItems, std::size_t maxLength = 512) {
    const json* value = Take(key);
    if (!value) return;
    // A single value is wrapped into a list of one, so that the checks below serve both forms. A
    // value of the wrong type is wrapped as well and then fails the string test.
    json items = value->is_array() ? *value : json::array({*value});
    // Unlike Array, an empty list is refused here.
    bool fits = !items.empty() && items.size() <= maxItems;
    for (const json& item : items)
      fits = fits && item.is_string() && !item.get_ref<const std::string&>().empty() &&
             item.get_ref<const std::string&>().size() <= maxLength;
    if (!fits) {
      Fail(Name(key), "must be a text or a list of 1 to " + std::to_string(maxItems) + " texts of at most " +
                          std::to_string(maxLength) + " characters");
      return;
    }
    field = items.get<std::vector<std::string>>();
  }
  // Calls `read` with a reader of the sub-object `key` when present.
  void Group(const char* key, const std::function<void(GroupReader&)>& read) {
    const json* value = Take(key);
    if (!value) return;
    GroupReader sub(*value, Name(key), error_);
    // The reader's constructor has already recorded an error when the value is not an object, so
    // `read` is not called for it.
    if (!error_.empty()) return;
    read(sub);
    // Each group checks its own leftover keys, so a misspelt key is named with its full path, such
    // as "deposit.mn".
    sub.Finish();
  }
  // Calls `read` for each element of the array `key` when present.
  void Array(const char* key, const std::function<void(GroupReader&)>& read, std::size_t maxItems) {
    const json* value = Take(key);
    if (!value) return;
    if (!value->is_array() || value->size() > maxItems) {
      Fail(Name(key), "must be a list of at most " + std::to_string(maxItems) + " entries");
      return;
    }
    // Stops at the first entry with an error. Entries are named by index from 0: an unknown key
    // "bid" in the second offer is reported as "offers[1].bid".
    for (std::size_t i = 0; i < value->size() && error_.empty(); ++i) {
      GroupReader item((*value)[i], Name(key) + "[" + std::to_string(i) + "]", error_);
      if (!error_.empty()) return;
      read(item);
      item.Finish();
    }
  }
  // Refuses every key that no reader took.
  void Finish() {
    // Must run after every read of this object, since a key not yet asked for looks unknown. After
    // an earlier error it does nothing: reading stopped there, and the keys left over would prove
    // nothing.
    if (!error_.empty() || !object_.is_object()) return;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!taken_.count(it.key())) {
        Fail(Name(it.key().c_str()), "is not a setting of this server");
        return;
      }
    }
  }

 private:
  // Marks the key as known even when it is absent. Gives null for an absent key and also once any
  // error is recorded, so the readers then leave their fields alone. A key written as JSON null is
  // present, and its reader refuses it by type.
  const json* Take(const char* key) {
    if (!error_.empty() || !object_.is_object()) return nullptr;
    taken_[key] = true;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  std::string Name(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
  void Fail(const std::string& name, const std::string& what) {
    // Only the first error is kept; later ones could merely follow from it.
    if (error_.empty()) error_ = "setting " + name + " " + what;
  }

  const json& object_;
  std::string path_;
  std::string& error_;
  std::map<std::string, bool> taken_;
};

// Within the range of int, as the bounds of GroupReader::Int must be.
constexpr int kMaxRupees = 100'000'000;

void ReadGame(GroupReader& r, ServerConfig& c) {
  r.Int("commission", c.commission, 0, 100);
  r.Int("min_withdraw", c.minWithdraw, 1, kMaxRupees);
  r.Int("max_withdraw", c.maxWithdraw, 1, kMaxRupees);
  r.Int("refer_bonus", c.referBonus, 0, kMaxRupees);
  r.Int("signup_bonus", c.signupBonus, 0, kMaxRupees);
  r.Int("bot_status", c.botStatus, 0, 1);
  r.Text("botmode", c.botmode, 64);
  r.Int("killpoint", c.killpoint, 0, 100000);
  r.Int("homepoint", c.homepoint, 0, 100000);
  r.Int("appversion", c.appversion, 0, std::numeric_limits<int>::max());
  r.Int("fivemingame", c.fivemingame, 0, 86400);
  r.Int("classictime", c.classictime, 0, 86400);
  r.Int("privatetime", c.privatetime, 0, 86400);
  // The spelling of a key is part of the file format. Correcting it here would make settings files
  // that use the present spelling fail as holding an unknown key.
  r.Int("maintainance_mode", c.maintainanceMode, 0, 1);
  r.Int("withdrawal_method", c.withdrawalMethod, 0, 1);
  r.Text("website_url", c.websiteUrl);
  r.Text("website_name", c.websiteName, 128);
}

// Some keys, such as "facebook", also occur in support_links. The two groups fill different
// fields, so a link set in one leaves the other unchanged.
void ReadLinks(GroupReader& r, ServerConfig& c) {
  r.Text("whatsapp", c.whatsapp);
  r.Text("telegram", c.telegram);
  r.Text("instagram", c.instagram);
  r.Text("linkedin", c.linkedin);
  r.Text("pinterest", c.pinterest);
  r.Text("github", c.github);
  r.Text("facebook", c.facebook);
  r.Text("youtube", c.youtube);
  r.Text("twitter", c.twitter);
  r.Text("primarycontact", c.primarycontact, 64);
  r.Text("secondrycontact", c.secondrycontact, 64);
  r.Text("primarymail", c.primarymail, 128);
  r.Text("support_mail", c.supportMail, 128);
}

void ReadSupportLinks(GroupReader& r, ServerConfig& c) {
  r.Text("facebook", c.supportFacebook);
  r.Text("instagram", c.supportInstagram);
  r.Text("whatsapp", c.supportWhatsapp);
  r.Text("youtube", c.supportYoutube);
  r.Text("website_url", c.supportWebsiteUrl);
}

void ReadMethod(GroupReader& r, PaymentMethodConfig& m, bool isBank) {
  r.Flag("enabled", m.enabled);
  r.Text("title", m.title, 128);
  r.Text("number", m.number, 64);
  r.Text("remarks", m.remarks);
  // The bank keys are asked for only here, so "iban" under another method is left untaken and
  // refused as unknown.
  if (isBank) {
    r.Text("bank_name", m.bankName, 128);
    r.Text("iban", m.iban, 64);
  }
}

// Every setting has to be read from here, directly or through a group, because Finish refuses
// whatever was not asked for. Only the type and range of single values are checked at this stage;
// rules between settings wait for CheckConsistency.
void ReadAll(GroupReader& r, ServerConfig& c) {
  r.Text("host", c.host, 255);
  r.Text("public_url", c.publicUrl);
  r.Group("game", [&](GroupReader& g) { ReadGame(g, c); });
  r.Group("links", [&](GroupReader& g) { ReadLinks(g, c); });
  r.Group("support_links", [&](GroupReader& g) { ReadSupportLinks(g, c); });
  r.Group("payment_methods", [&](GroupReader& g) {
    g.Group("easypaisa", [&](GroupReader& m) { ReadMethod(m, c.easypaisa, false); });
    g.Group("jazzcash", [&](GroupReader& m) { ReadMethod(m, c.jazzcash, false); });
    g.Group("sadapay", [&](GroupReader& m) { ReadMethod(m, c.sadapay, false); });
    g.Group("bank", [&](GroupReader& m) { ReadMethod(m, c.bank, true); });
  });
  r.Group("deposit", [&](GroupReader& g) {
    g.Int("min", c.minDeposit, 1, kMaxRupees);
    g.Int("max", c.maxDeposit, 1, kMaxRupees);
  });
  bool offersGiven = false;
  r.Array("offers", [&](GroupReader& g) {
    // The first entry clears the built-in offers and later ones are added to the new list, so a
    // file with two offers ends with two and not with five.
    if (!offersGiven) c.offers.clear();
    offersGiven = true;
    OfferConfig offer;
    int bid = 0, extra = 0;
    g.Int("bid_value", bid, 1, kMaxRupees);
    g.Int("extra_amount", extra, 0, kMaxRupees);
    offer.bidValue = bid;
    offer.extraAmount = extra;
    c.offers.push_back(offer);
  }, 64);
  bool adsGiven = false;
  r.Array("ad_pictures", [&](GroupReader& g) {
    // The same first-entry rule as for the offers.
    if (!adsGiven) c.adPictures.clear();
    adsGiven = true;
    AdPictureConfig ad;
    g.Text("img", ad.img);
    g.Text("link", ad.link);
    c.adPictures.push_back(ad);
  }, 64);
  r.Int("leaderboard_size", c.leaderboardSize, 1, 1000);
  r.Group("limits", [&](GroupReader& g) {
    g.Int("unsigned_per_second", c.unsignedPerSecond, 1, 100000);
    g.Int("unsigned_burst", c.unsignedBurst, 1, 1000000);
    g.Int("address_unsigned_per_second", c.addressUnsignedPerSecond, 1, 100000);
    g.Int("address_unsigned_burst", c.addressUnsignedBurst, 1, 1000000);
    g.Int("registrations_per_connection", c.registrationsPerConnection, 1, 1000000);
    g.Int("registrations_per_address", c.registrationsPerAddress, 1, 1000000);
    g.Int("registration_window_seconds", c.registrationWindowSeconds, 1, 7 * 86400);
  });
  r.Group("connection", [&](GroupReader& g) {
    // Size writes to a 64-bit field, while these settings are std::size_t, which may be another
    // type. The copies start from the current values, so a missing key keeps its default, and the
    // limits given below let the casts back lose nothing.
    std::uint64_t bytes = c.sendQueueMaxBytes, messages = c.sendQueueMaxMessages;
    g.Size("send_queue_bytes", bytes, std::uint64_t{1} << 30);
    g.Size("send_queue_messages", messages, 1'000'000);
    c.sendQueueMaxBytes = static_cast<std::size_t>(bytes);
    c.sendQueueMaxMessages = static_cast<std::size_t>(messages);
  });
  r.Group("signin", [&](GroupReader& g) {
    g.Int("max_failures", c.signinMaxFailures, 1, 1000);
    g.Int("address_max_failures", c.signinAddressMaxFailures, 1, 100000);
    g.Int("window_seconds", c.signinWindowSeconds, 1, 86400);
    g.Int("lockout_seconds", c.signinLockoutSeconds, 1, 86400);
    g.Int("address_delay_seconds", c.signinAddressDelaySeconds, 0, 60);
  });
  r.Group("password_hash", [&](GroupReader& g) {
    std::uint64_t mem = c.passwordMemlimit;
    // 0 passes here; the least allowed cost is checked in CheckConsistency, since Size has only an
    // upper bound.
    g.Size("opslimit", c.passwordOpslimit, 64);
    g.Size("memlimit", mem, std::uint64_t{4} << 30);
    c.passwordMemlimit = static_cast<std::size_t>(mem);
    g.Int("workers", c.passwordWorkers, 1, 64);
    g.Int("queue", c.passwordQueue, 1, 100000);
  });
  r.Group("google", [&](GroupReader& g) {
    // Only the length is checked here. CheckConsistency limits the name to the three known ones
    // and asks for the settings that the chosen verifier needs.
    g.Text("verifier", c.googleVerifier, 16);
    g.Text("test_secret", c.googleTestSecret, 256);
    g.TextList("client_id", c.googleClientIds, 16);
    g.TextList("issuers", c.googleIssuers, 16);
    g.Text("jwks_url", c.googleJwksUrl, 1024);
    g.Text("jwks_file", c.googleJwksFile, 1024);
    g.Int("clock_skew_seconds", c.googleClockSkewSeconds, 0, 600);
  });
  std::uint64_t maxUpload = c.maxUploadBytes;
  // At most 5 MiB, that is 5242880 bytes. A 0 passes this read and is refused in CheckConsistency.
  r.Size("max_upload_bytes", maxUpload, 5 * 1024 * 1024);
  c.maxUploadBytes = static_cast<std::size_t>(maxUpload);
}

bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

// Signing keys fetched in the clear could be swapped by anyone on the way: https, except on this
// machine.
Status CheckOidc(const ServerConfig& c) {
  // Comes before the test for a key file, so a client id is required whichever way the keys
  // arrive.
  if (c.googleClientIds.empty())
    return Status::Refuse("setting google.client_id must name the Google client id when google.verifier is \"oidc\"");
  // With a key file set, the address is not checked at all.
  if (!c.googleJwksFile.empty()) return Status::Ok();
  auto url = net::ParseUrl(c.googleJwksUrl);
  std::string scheme = c.googleJwksUrl.substr(0, c.googleJwksUrl.find("://"));
  // Taken as unsigned char because tolower is undefined for negative values, which plain char may
  // hold.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char ch) { return std::tolower(ch); });
  bool web = scheme == "http" || scheme == "https";
  // The test of `url` comes first and returns, so the lines below may read through it.
  if (!url || !web) return Status::Refuse("setting google.jwks_url must be an http or https address");
  if (!url->secure && !IsLoopback(url->host))
    return Status::Refuse("setting google.jwks_url must be an https address (http only on this machine)");
  return Status::Ok();
}

// Runs on the finished configuration, because a file may give only one side of a pair: a
// deposit.min above the default maximum is refused even though deposit.max was never written.
Status CheckConsistency(const ServerConfig& c) {
  if (c.minWithdraw > c.maxWithdraw) return Status::Refuse("setting game.min_withdraw is above game.max_withdraw");
  if (c.minDeposit > c.maxDeposit) return Status::Refuse("setting deposit.min is above deposit.max");
  if (c.googleVerifier != "none" && c.googleVerifier != "oidc" && c.googleVerifier != "test")
    return Status::Refuse("setting google.verifier must be \"none\", \"oidc\" or \"test\"");
  if (c.googleVerifier == "test" && c.googleTestSecret.size() < 16)
    return Status::Refuse("setting google.test_secret must hold at least 16 characters");
  if (c.googleVerifier == "oidc") {
    Status oidc = CheckOidc(c);
    if (!oidc) return oidc;
  }
  // 0 is let through, since PasswordHasher replaces it with libsodium's interactive default. Any
  // other value must reach the library's minimum, below which hashing would fail.
  if (c.passwordOpslimit != 0 && c.passwordOpslimit < crypto_pwhash_OPSLIMIT_MIN)
    return Status::Refuse("setting password_hash.opslimit is below the least Argon2id allows");
  if (c.passwordMemlimit != 0 && c.passwordMemlimit < crypto_pwhash_MEMLIMIT_MIN)
    return Status::Refuse("setting password_hash.memlimit is below the least Argon2id allows (8192)");
  if (c.maxUploadBytes == 0) return Status::Refuse("setting max_upload_bytes must be above 0");
  // These lower bounds stand here because Size checks only an upper one.
  if (c.sendQueueMaxBytes < 64 * 1024) return Status::Refuse("setting connection.send_queue_bytes must be at least 65536");
  if (c.sendQueueMaxMessages < 16) return Status::Refuse("setting connection.send_queue_messages must be at least 16");
  return Status::Ok();
}

PaymentMethodConfig Placeholder(const char* title, const char* number) {
  PaymentMethodConfig m;
  m.title = title;
  m.number = number;
  m.remarks = "Local play account: no real money is received here.";
  return m;
}

}  // namespace

// The base that ParseConfig reads over: a setting missing from the file keeps the value given
// here, or else the one ServerConfig starts with.
ServerConfig DefaultConfig() {
  ServerConfig c;
  c.easypaisa = Placeholder("Ludo Local EasyPaisa", "03000000001");
  c.jazzcash = Placeholder("Ludo Local JazzCash", "03000000002");
  c.sadapay = Placeholder("Ludo Local SadaPay", "03000000003");
  c.bank = Placeholder("Ludo Local Bank", "0000000000000004");
  c.bank.bankName = "Local Test Bank";
  c.bank.iban = "PK00TEST0000000000000004";
  c.offers = {{500, 25}, {1000, 75}, {2000, 200}};
  return c;
}

Result<ServerConfig> ParseConfig(const std::string& text) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // becomes a refusal. Empty text ends the same way.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return Status::Refuse("the settings file is not valid JSON");
  ServerConfig config = DefaultConfig();
  std::string error;
  GroupReader reader(root, "", error);
  // An error is already recorded here when the root is valid JSON but not an object, such as a
  // list.
  if (error.empty()) {
    ReadAll(reader, config);
    reader.Finish();
  }
  // The configuration may be half filled at this point, so it is given up whole and only the
  // reason returned.
  if (!error.empty()) return Status::Refuse(error);
  Status consistent = CheckConsistency(config);
  if (!consistent) return consistent;
  return config;
}

// A file that cannot be opened is a refusal, not a reason to run on defaults; a file holding just
// {} gives the defaults.
Result<ServerConfig> LoadConfig(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Refuse("cannot read the settings file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return ParseConfig(text.str());
}

}  // namespace server
