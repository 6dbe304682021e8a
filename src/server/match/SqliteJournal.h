// The match journal in the server's SQLite file: tables of its own (matches, their events and
// the jackpot editions) beside the store's, with a schema version of its own. Status changes and
// editions are committed when the call returns, and reach the disk with the next ledger commit
// in the same write-ahead log (see Open); events are buffered and committed together on Flush.
#pragma once

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "server/Result.h"
#include "server/match/MatchPorts.h"

namespace server {
class SqliteConnection;
}

namespace server::match {

class SqliteJournal final : public MatchJournal {
 public:
  static constexpr int kSchemaVersion = 2;

  // Opens `file` (the store's database) on a connection of its own and creates the tables.
  static Result<std::unique_ptr<SqliteJournal>> Open(const std::filesystem::path& file);
  ~SqliteJournal() override;

  std::int64_t Open(const MatchRecord& record) override;
  void Record(std::int64_t match, const MatchEvent& event) override;
  void SetStatus(std::int64_t match, std::string_view status, const std::string& detail) override;
  std::optional<MatchRecord> Find(std::int64_t match) override;
  std::optional<MatchRecord> FindByRoom(std::int64_t roomId) override;
  std::vector<MatchRecord> Unfinished() override;
  std::vector<MatchEvent> Events(std::int64_t match) override;
  std::int64_t MaxRoomIdBelow(std::int64_t limit) override;
  void Flush() override;

  std::int64_t OpenEdition(const JackpotEditionRecord& edition) override;
  void SaveEdition(const JackpotEditionRecord& edition) override;
  std::vector<JackpotEditionRecord> OpenEditions() override;
  std::optional<JackpotEditionRecord> FindEdition(std::int64_t id) override;

 private:
  struct Pending {
    std::int64_t match;
    std::int64_t seq;
    MatchEvent event;
  };
  explicit SqliteJournal(std::unique_ptr<SqliteConnection> db);
  void Migrate();
  std::vector<MatchRecord> Matches(const std::string& where, std::int64_t arg, bool byArg);

  std::unique_ptr<SqliteConnection> db_;
  std::vector<Pending> pending_;
  std::unordered_map<std::int64_t, std::int64_t> nextSeq_;
};

}  // namespace server::match
