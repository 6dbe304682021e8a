// The match journal in the store's PostgreSQL database: the matches, their events and the jackpot
// editions in tables of their own beside the store's, with a schema version of their own. Every
// status change and edition commits (durably) when the call returns, so it is on the disk before
// the money rows that follow it; events are buffered and committed together on Flush. Match ids
// come from the database, so they never repeat for the ledger's natural keys ("match:ID:...")
// whatever happens to a data folder.
//
// One process serves a database's matches: Open holds a session lock on the database for the
// life of the journal and refuses when another live process holds it (a killed process's lock goes
// with its connection).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Result.h"
#include "server/match/MatchPorts.h"

namespace server {
class PgConnection;
}

namespace server::match {

class PostgresJournal final : public MatchJournal {
 public:
  static constexpr int kSchemaVersion = 2;

  // Connects with `conninfo` (the store's database) on a connection of its own, takes the
  // matches' lock and creates the tables.
  static Result<std::unique_ptr<PostgresJournal>> Open(const std::string& conninfo);
  // Opens the match tables for reading only (the operator's commands), beside the process that
  // serves the matches: takes no lock and migrates nothing; refuses tables of another version.
  static Result<std::unique_ptr<PostgresJournal>> OpenForReading(const std::string& conninfo);
  ~PostgresJournal() override;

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
  explicit PostgresJournal(std::unique_ptr<PgConnection> db);
  void Migrate();
  std::vector<MatchRecord> Matches(const std::string& where, std::int64_t arg, bool byArg);

  std::unique_ptr<PgConnection> db_;
  std::vector<Pending> pending_;
  std::unordered_map<std::int64_t, std::int64_t> nextSeq_;
};

}  // namespace server::match
