// RoundResults: the end of a match: places, the result panel, the result reports, leaving and the
// menu return.
#pragma once

#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Routine.h"
#include "net/Json.h"

class LudoPlayerController;
class LudoRoundController;

// Part of the round (one per LudoRoundController, living as long as it). It reads the round's
// seats, its Ranking and the result panel's scene links, and keeps to itself whether the match is
// over and whether its result went out.
class RoundResults {
 public:
  explicit RoundResults(LudoRoundController& round) : round_(round) {}

  // ---- Places
  // A seat finished (quick mode: a pawn home; otherwise its last pawn home).
  void OnRank(int winner);
  // Pass and play: a seat brought its last pawn home; play goes on for the other places.
  void OnSeatFinished(int seat);
  // The match clock ran out (or every other seat is out): places by score.
  void ShowGameOverScreen();
  // Shows the ranking (Ranking, board positions best first); `outer` is the user the server names
  // as the one who went away.
  void ShowRankResult(const std::string& outer);
  // GAME_END's "ranking" (players best first, each with its "userid"), when the server sends one,
  // becomes Ranking as board positions, seats it leaves out following in seat order; false (and
  // Ranking untouched) when there is none or it names no seat.
  bool RankingFromServer(const net::Json& evt);
  // The prize of each place: more than two players [WinAmt_4_1, WinAmt_4_2, WinAmt_4_3, 0], two
  // players [RoomWinMoney, 0]; a place beyond the list wins 0.
  std::vector<float> PrizeList() const;
  float PrizeOf(int place) const;
  // The result has been shown (ShowRankResult ran) / the result panel is showing.
  bool matchOver() const { return matchOver_; }
  bool resultShown() const;

  // ---- The result panel, the prize pool, the exit panel
  void CloseRankingPanel();
  void Click_PrizePool();
  void Click_Gotit();
  void ClickExitGame();
  void ClickYes();
  void ClickNo();

  // ---- Leaving
  // The user leaves the match (sets EndGame, tells the server).
  void LeaveGame();
  void UserForceLeaveGame();
  void ExitGameScene();
  void CancelGame();
  void GameForceEnd();
  // The "Lose" of a player leaving the match; false (nothing sent) once its result was reported.
  bool ReportLeftMatch();
  // The application quits in a match that reports results: the match counts as lost.
  void OnApplicationQuit();

  // ---- Server answers about the end
  void OnGetEndGameResult(const net::Json& evt);
  void OnGetLeaveRoomResult(const net::Json& evt);
  void OnGetExitGame(const net::Json& evt);
  void GetUpdateUserInfoResult(const net::Json& evt);

  // ---- Reports
  void AddGameHistory(float point, const std::string& status);
  void UpdateUserInfo(float money);
  void UpdateJackpotInfo();
  // Counts the MyPoints label up from `current` to `target` in 0.8 s.
  void Count(float target, float current);

 private:
  // The seat showing the user's name; else seat 0, the local user's.
  LudoPlayerController* LocalSeat() const;
  int SeatIndexOfPosition(int position) const;
  void PauseSeats();
  void BuildRankRows();
  void ReportLocalResult(int place);
  void ShowResultLine(int place);
  void StartStopAll();

  static engine::Routine StopAllRoutine(engine::Handle<LudoRoundController> round);
  static engine::Routine CountRoutine(engine::Handle<LudoRoundController> round, float target, float current);
  static engine::Routine MenuReturnRoutine(engine::Handle<LudoRoundController> round);

  LudoRoundController& round_;
  bool matchOver_ = false;
  bool resultReported_ = false;  // the match's history entry went out
};
