// The console's HTML.
#include "server/console/ConsolePages.h"

#include <algorithm>

#include "server/Money.h"
#include "server/ServerClock.h"

namespace server::console {

// Builds the operators' web pages as strings from data the caller has already loaded; nothing here
// reads the store or changes state. Small helpers turn amounts, times, links and forms into
// fragments, the functions ending in Body join them into a page's content, and Layout wraps that
// content with header, navigation and message. Layout inserts the body as it is, so each fragment
// has to pass stored or typed text through Esc itself. Forms that post carry the csrf value of the
// Frame or, at sign-in, one passed in.
std::string Esc(std::string_view text) {
  std::string out;
  // The spare 16 bytes let a text with a few replaced characters fit without growing the string
  // again.
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Both quote characters are replaced, so the result can stand inside an attribute as well as
      // between tags.
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The token is joined without escaping and Picture puts the link straight into attributes, so it
// must consist of characters that need none.
std::string PictureLink(const std::string& token) { return "/pictures/" + token; }

namespace {

// "500", "30.50", "-12.05": whole rupees bare, paisa always with two digits.
std::string Rupees(Paisa amount) {
  // The sign is taken off first because division and remainder of a negative number would both be
  // negative and put a second minus after the point.
  std::string sign = amount < 0 ? "-" : "";
  Paisa a = amount < 0 ? -amount : amount;
  std::string text = sign + std::to_string(a / kPaisaPerRupee);
  Paisa paisa = a % kPaisaPerRupee;
  // Paisa below 10 need the extra zero: 1205 splits into 12 and 5 and must read "12.05", not
  // "12.5".
  if (paisa != 0) text += (paisa < 10 ? ".0" : ".") + std::to_string(paisa);
  return text;
}
std::string Pkr(Paisa amount) { return Rupees(amount) + " PKR"; }
// Adds only the plus, since Rupees writes the minus itself: 5000 gives "+50", -5000 gives "-50"
// and 0 stays "0".
std::string Signed(Paisa amount) { return (amount > 0 ? "+" : "") + Rupees(amount); }
// Zero stands for a time that was never set and is shown as a dash instead of a date in 1970.
std::string When(EpochSeconds t) { return t == 0 ? "-" : Esc(PlainDateText(t)); }
std::string Num(std::int64_t n) { return std::to_string(n); }

// The hidden field that the posting forms of a signed-in page include; a new form that posts
// should include it too.
std::string Csrf(const Frame& f) { return "<input type=\"hidden\" name=\"csrf\" value=\"" + Esc(f.csrf) + "\">"; }

// Opens the document up to the end of the head; the caller writes the body and the closing tags.
// With refreshSeconds at 0 no reload tag is written.
std::string Head(std::string_view title, int refreshSeconds = 0) {
  std::string refresh =
      refreshSeconds > 0 ? "<meta http-equiv=\"refresh\" content=\"" + std::to_string(refreshSeconds) + "\">" : "";
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" + refresh +
         "<title>" + Esc(title) + " - Ludo console</title><link rel=\"stylesheet\" href=\"/style.css\"></head>";
}

// Marks the link of the section the page belongs to. The address and label are inserted unescaped,
// so pass only fixed text.
std::string NavLink(const Frame& f, const char* section, const char* href, const char* label) {
  std::string cls = f.section == section ? " class=\"here\"" : "";
  return std::string("<a href=\"") + href + "\"" + cls + ">" + label + "</a>";
}

// Links to the three states of a request list.
std::string StatusTabs(const std::string& base, const std::string& status) {
  std::string out = "<p class=\"tabs\">";
  // Each word serves as query value, label and comparison with `status`; a status outside the
  // three highlights no tab.
  for (const char* s : {"pending", "approved", "rejected"}) {
    std::string cls = status == s ? " class=\"here\"" : "";
    out += "<a href=\"" + base + "?status=" + s + "\"" + cls + ">" + s + "</a> ";
  }
  return out + "</p>";
}

// The number is shown beside the name, so accounts without a name can still be told apart and
// opened.
std::string AccountLink(const Account& a) {
  return "<a href=\"/accounts/" + Num(a.id) + "\">" + Esc(a.username.empty() ? "(no name)" : a.username) + " #" +
         Num(a.id) + "</a>";
}

// Any other value, the empty one included, reads as "KYC none". The result is fixed text, which is
// why callers insert it without Esc.
std::string KycText(const std::string& status) {
  if (status == kyc::kPending) return "KYC pending";
  if (status == kyc::kVerified) return "KYC verified";
  if (status == kyc::kRejected) return "KYC rejected";
  return "KYC none";
}

// The player block beside each request: who, balances, and what they asked for before.
std::string PlayerBlock(const PlayerSummary& p) {
  const Account& a = p.account;
  std::string out = "<div class=\"player\"><b>" + AccountLink(a) + "</b>";
  if (a.banned) out += " <span class=\"bad\">BANNED</span>";
  // An account without a phone number is shown as a Google account. The phone is player data and
  // is escaped; the counts and amounts contain only digits, signs and points.
  out += "<br>" + Esc(a.phone.empty() ? "Google account" : a.phone) + " &middot; " + KycText(a.kycStatus) +
         " &middot; joined " + When(a.createdAt) + "<br>points " + Pkr(p.balances.points) + " &middot; winnings " +
         Pkr(p.balances.winnings) + " &middot; bonus " + Pkr(p.balances.bonus) + "<br>deposits: " +
         Num(p.depositsApproved) + " approved (" + Pkr(p.depositedTotal) + "), " + Num(p.depositsRejected) +
         " rejected, " + Num(p.depositsPending) + " pending<br>withdrawals: " + Num(p.withdrawalsApproved) +
         " paid (" + Pkr(p.withdrawnTotal) + "), " + Num(p.withdrawalsRejected) + " rejected, " +
         Num(p.withdrawalsPending) + " pending";
  // Shown only when there is a verified name, so the operator can compare it with the sender or
  // account title of the request.
  if (!p.verifiedName.empty()) out += "<br>verified identity: <b>" + Esc(p.verifiedName) + "</b>";
  if (!p.recentDeposits.empty()) {
    out += "<br>last deposits:";
    // The references of earlier deposits let the operator notice one that looks like the transfer
    // under review.
    for (const Deposit& d : p.recentDeposits)
      out += "<br>&middot; #" + Num(d.id) + " " + Pkr(d.amount) + " " + Esc(d.method) + " ref " + Esc(d.txnId) + ", " +
             Esc(d.status) + " " + When(d.createdAt);
  }
  return out + "</div>";
}

// Approve and reject share one form and its note.
std::string DecisionForm(const Frame& f, const std::string& base, const char* approveLabel, const char* rejectLabel) {
  // Each button replaces the form's address through formaction, so both send the same note field.
  // Enter in that field acts as the first submit button, so the order of the buttons decides what
  // it does.
  return "<form method=\"post\" action=\"" + base + "/approve\" class=\"decide\">" + Csrf(f) +
         "<input name=\"note\" maxlength=\"200\" placeholder=\"Note (optional)\" aria-label=\"Note\">"
         "<button class=\"ok\" formaction=\"" + base + "/approve\">" + approveLabel + "</button>"
         "<button class=\"no\" formaction=\"" + base + "/reject\">" + rejectLabel + "</button></form>";
}

// Takes the place of the form once a request is decided. The note is operator text and is escaped;
// an empty one leaves no label behind.
std::string Decided(const std::string& status, EpochSeconds at, const std::string& note) {
  std::string out = "<p class=\"decided\">" + Esc(status) + " " + When(at);
  if (!note.empty()) out += " &middot; note: " + Esc(note);
  return out + "</p>";
}

// An empty token means that no picture was given, `missing` that the caller could not find its
// file. Both show a placeholder instead of a broken image. `alt` is inserted unescaped, so pass
// fixed text.
std::string Picture(const std::string& token, const char* alt, bool missing) {
  if (token.empty() || missing) return "<div class=\"nopic\">" + std::string(alt) + ": no picture</div>";
  std::string link = PictureLink(token);
  return "<figure><a href=\"" + link + "\" target=\"_blank\" rel=\"noopener\"><img src=\"" + link + "\" alt=\"" + alt +
         "\"></a><figcaption>" + alt + "</figcaption></figure>";
}

// `what` goes in unescaped and completes a sentence: "deposits" gives "No deposits."
std::string Empty(const char* what) { return std::string("<p class=\"empty\">No ") + what + ".</p>"; }

// One bar chart of 30 days; negative days draw no bar.
std::string DayChart(const char* title, const std::vector<DayFigures>& days, Paisa DayFigures::*field) {
  // Starts at 1, not 0, because bar heights are divided by it; a list with no positive day would
  // otherwise divide by zero.
  Paisa top = 1;
  for (const DayFigures& d : days) top = std::max(top, d.*field);
  const int width = 300, height = 80, gap = 2;
  // At least 1, so that an empty list does not divide the width by zero.
  const int n = std::max<int>(1, static_cast<int>(days.size()));
  // For 30 days a bar is 300 / 30 - 2 = 8 wide and starts every 10 units, which fills the 300
  // exactly. The lower bound keeps a bar visible when a long list leaves no width: 150 days would
  // give 0.
  const int bar = std::max(1, width / n - gap);
  // The drawing is 12 units taller than the tallest bar, which leaves space under the base line;
  // the 92 in total equals the pixel height the style sheet gives the chart.
  std::string out = "<figure class=\"chart\"><figcaption>" + std::string(title) + " (last " + Num(n) +
                    " days, highest " + Pkr(top == 1 ? 0 : top) + ")</figcaption><svg viewBox=\"0 0 " + Num(width) + " " +
                    Num(height + 12) + "\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"" + title + "\">";
  for (int i = 0; i < static_cast<int>(days.size()); ++i) {
    // Negative days are cut to 0 because a rect cannot have a negative height. The tooltip below
    // reads the original value, so the loss can still be seen.
    Paisa v = std::max<Paisa>(0, days[static_cast<std::size_t>(i)].*field);
    // Scales against the highest day: with a top of 1000, a day of 250 becomes 250 * 80 / 1000 =
    // 20 units.
    int h = static_cast<int>(v * height / top);
    // Integer division turns a small day into 0, as 1 * 80 / 1000 does; one unit sets it apart
    // from a day with nothing.
    if (v > 0 && h == 0) h = 1;
    // SVG counts y downwards, so a bar of 20 starts at 80 - 20 = 60 to stand on the base line.
    // Only the first 10 characters of the day's text are used, which drops the time of day.
    out += "<rect x=\"" + Num(i * (bar + gap)) + "\" y=\"" + Num(height - h) + "\" width=\"" + Num(bar) + "\" height=\"" +
           Num(h) + "\"><title>" + Esc(PlainDateText(days[static_cast<std::size_t>(i)].day).substr(0, 10)) + ": " +
           Pkr(days[static_cast<std::size_t>(i)].*field) + "</title></rect>";
  }
  out += "<line x1=\"0\" y1=\"" + Num(height) + "\" x2=\"" + Num(width) + "\" y2=\"" + Num(height) + "\"/>";
  return out + "</svg></figure>";
}

}  // namespace

const std::string& StyleSheet() {
  // Built on the first call and kept for the life of the program, so returning a reference is
  // sound. The css delimiter of the raw string lets the rules contain quotes and brackets.
  static const std::string css = R"css(
*{box-sizing:border-box}
body{margin:0;font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1c2230;background:#f3f4f7}
header{background:#1f2a44;color:#fff;padding:.5rem .8rem;display:flex;flex-wrap:wrap;gap:.4rem .9rem;align-items:center}
header a{color:#dfe6ff;text-decoration:none;padding:.2rem .1rem}
header a.here{color:#fff;border-bottom:2px solid #ffcf40}
header .who{margin-left:auto;display:flex;gap:.5rem;align-items:center}
header form{margin:0}
main{padding:.8rem;max-width:1100px;margin:0 auto}
h1{font-size:1.35rem;margin:.3rem 0 .8rem}
.flash{padding:.6rem .8rem;border-radius:6px;background:#e3f6e8;border:1px solid #9bd3ab;margin-bottom:.8rem}
.flash.error{background:#fde8e8;border-color:#e6a1a1}
.card{background:#fff;border:1px solid #d9dce3;border-radius:8px;padding:.8rem;margin-bottom:1rem}
.card h2{font-size:1.1rem;margin:0 0 .4rem}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:.15rem .8rem;margin:.3rem 0}
.facts dt{color:#5a6275}.facts dd{margin:0;overflow-wrap:anywhere}
.pics{display:flex;flex-wrap:wrap;gap:.8rem}
figure{margin:0}
.pics figure{flex:1 1 280px;max-width:520px}
.pics img{width:100%;max-height:70vh;object-fit:contain;background:#eceef2;border:1px solid #ccd;border-radius:4px;image-rendering:auto}
figcaption{font-size:.85rem;color:#5a6275}
.nopic{padding:2rem;background:#fbeaea;border-radius:4px;flex:1 1 280px}
.player{background:#f6f7fb;border-radius:6px;padding:.5rem .6rem;margin:.5rem 0;font-size:.92rem}
form.decide,form.row{display:flex;flex-wrap:wrap;gap:.4rem;margin:.5rem 0}
input,select,button{font:inherit;padding:.45rem .6rem;border:1px solid #b8bdc9;border-radius:5px}
input[name=note],input[name=reason]{flex:1 1 12rem}
input[name=q]{flex:1 1 14rem;max-width:28rem}
button{cursor:pointer;background:#e9ecf3}
button.ok{background:#1f8a4c;color:#fff;border-color:#1f8a4c}
button.no{background:#b3261e;color:#fff;border-color:#b3261e}
.tabs a{margin-right:.6rem}.tabs a.here{font-weight:bold}
.bad{color:#b3261e;font-weight:bold}
.decided{color:#5a6275}
table{border-collapse:collapse;width:100%;background:#fff;font-size:.92rem}
th,td{border-bottom:1px solid #e1e3ea;padding:.35rem .4rem;text-align:left;vertical-align:top}
.scroll{overflow-x:auto}
.num{text-align:right;white-space:nowrap}
.charts{display:flex;flex-wrap:wrap;gap:1rem;margin-bottom:1rem}
.chart{flex:1 1 240px;max-width:calc(50% - .5rem);min-width:240px;background:#fff;border:1px solid #d9dce3;border-radius:8px;padding:.5rem}
@media (max-width:560px){.chart{max-width:100%}}
.chart svg{width:100%;height:92px}
.chart rect{fill:#3a66d1}.chart line{stroke:#888}
.tiles{display:flex;flex-wrap:wrap;gap:.8rem;margin-bottom:1rem}
.tiles a{flex:1 1 140px;background:#fff;border:1px solid #d9dce3;border-radius:8px;padding:.7rem;text-decoration:none;color:inherit}
.tiles b{display:block;font-size:1.6rem}
.turn{font-weight:bold;color:#1f8a4c}
.empty{color:#5a6275}
.login{max-width:360px;margin:10vh auto;background:#fff;padding:1.2rem;border-radius:8px;border:1px solid #d9dce3}
.login input,.login button{width:100%;margin:.3rem 0}
)css";
  return css;
}

// Escapes the title, operator name and message, but takes `body` as finished HTML. The section in
// the Frame picks the highlighted link; refreshSeconds goes on to Head.
std::string Layout(const Frame& f, std::string_view title, const std::string& body, int refreshSeconds) {
  std::string out = Head(title, refreshSeconds) + "<body><header>";
  out += NavLink(f, "overview", "/", "Overview") + NavLink(f, "deposits", "/deposits", "Deposits") +
         NavLink(f, "withdrawals", "/withdrawals", "Withdrawals") + NavLink(f, "kyc", "/kyc", "Identity") +
         NavLink(f, "accounts", "/accounts", "Accounts") + NavLink(f, "matches", "/matches", "Matches");
  // Signing out changes state, so it is a posted form with the csrf field and not a plain link.
  out += "<span class=\"who\">" + Esc(f.operatorName) + "<form method=\"post\" action=\"/logout\">" + Csrf(f) +
         "<button>Sign out</button></form></span></header><main>";
  // An empty message leaves out the whole box; an error only adds a class to it.
  if (!f.flash.empty())
    out += std::string("<div class=\"flash") + (f.flashIsError ? " error" : "") + "\" role=\"status\">" + Esc(f.flash) +
           "</div>";
  out += "<h1>" + Esc(title) + "</h1>" + body + "</main></body></html>\n";
  return out;
}

// Stands without Layout because no operator is signed in yet: there is no Frame, so the csrf value
// comes as its own argument. After a failed try the typed name is filled in again, the password is
// not.
std::string LoginPage(const std::string& loginCsrf, const std::string& name, const std::string& error) {
  std::string out = Head("Sign in") + "<body><main><form class=\"login\" method=\"post\" action=\"/login\">"
                    "<h1>Ludo console</h1>";
  if (!error.empty()) out += "<div class=\"flash error\" role=\"alert\">" + Esc(error) + "</div>";
  out += "<input type=\"hidden\" name=\"csrf\" value=\"" + Esc(loginCsrf) + "\">"
         "<label>Operator<input name=\"name\" autocomplete=\"username\" required maxlength=\"32\" value=\"" + Esc(name) +
         "\"></label><label>Password<input type=\"password\" name=\"password\" autocomplete=\"current-password\" "
         "required maxlength=\"200\"></label><button class=\"ok\" id=\"signin\">Sign in</button></form></main></body></html>\n";
  return out;
}

// Keeps the header and navigation, so the operator can go on working. The reason and the back
// address are both escaped here; pass them raw or they are escaped twice.
std::string RefusalPage(const Frame& f, const std::string& reason, const std::string& back) {
  return Layout(f, "Refused", "<div class=\"flash error\" role=\"alert\">" + Esc(reason) + "</div><p><a href=\"" +
                                  Esc(back) + "\">Back</a></p>");
}

// Needs no Frame, so it can also answer when there is no session; it reuses the login box and
// offers a single link.
std::string BarePage(std::string_view title, const std::string& message, const char* href, const char* linkText) {
  return Head(title) + "<body><main><div class=\"login\"><h1>" + Esc(title) + "</h1><p>" + Esc(message) +
         "</p><p><a href=\"" + Esc(href) + "\">" + Esc(linkText) + "</a></p></div></main></body></html>\n";
}

// The counts are shown as given. The days are expected oldest first, which the card, the charts
// and the table below all depend on.
std::string OverviewBody(const Frame& f, const Overview& o) {
  std::string out = "<div class=\"tiles\">";
  out += "<a href=\"/deposits\"><b id=\"pending-deposits\">" + Num(o.pendingDeposits) + "</b>deposits to review</a>";
  out += "<a href=\"/withdrawals\"><b id=\"pending-withdrawals\">" + Num(o.pendingWithdrawals) + "</b>withdrawals to pay</a>";
  out += "<a href=\"/kyc\"><b id=\"pending-kyc\">" + Num(o.pendingKyc) + "</b>identity checks</a>";
  out += "<a href=\"/accounts\"><b>" + Num(o.accounts) + "</b>accounts</a></div>";
  // The last entry is taken as today; with no days at all there is no such entry to read, so the
  // card is left out.
  if (!o.days.empty()) {
    const DayFigures& today = o.days.back();
    out += "<div class=\"card\"><h2>Today (UTC)</h2><dl class=\"facts\" id=\"today\"><dt>Fees taken</dt><dd>" +
           Pkr(today.fees) + "</dd><dt>Prizes paid</dt><dd>" + Pkr(today.prizes) + "</dd><dt>Deposits</dt><dd>" +
           Pkr(today.deposits) + "</dd><dt>Withdrawals</dt><dd>" + Pkr(today.withdrawals) + "</dd></dl>"
           "<p class=\"empty\">Fees taken: entry fees less refunds and prizes. Deposits: approved. Withdrawals: paid.</p></div>";
  }
  // One chart function serves all four figures: the pointer to member says which field of each day
  // to draw.
  out += "<div class=\"charts\">" + DayChart("Fees taken", o.days, &DayFigures::fees) +
         DayChart("Prizes paid", o.days, &DayFigures::prizes) + DayChart("Deposits", o.days, &DayFigures::deposits) +
         DayChart("Withdrawals", o.days, &DayFigures::withdrawals) + "</div>";
  out += "<details class=\"card\"><summary>Day by day</summary><div class=\"scroll\"><table><tr><th>Day</th>"
         "<th class=\"num\">Fees</th><th class=\"num\">Prizes</th><th class=\"num\">Deposits</th><th class=\"num\">Withdrawals</th></tr>";
  // Walks backwards so that the newest day stands at the top of the table, while the charts run
  // from left to right in time.
  for (auto it = o.days.rbegin(); it != o.days.rend(); ++it)
    out += "<tr><td>" + Esc(PlainDateText(it->day).substr(0, 10)) + "</td><td class=\"num\">" + (Rupees(it->fees)) +
           "</td><td class=\"num\">" + (Rupees(it->prizes)) + "</td><td class=\"num\">" + (Rupees(it->deposits)) +
           "</td><td class=\"num\">" + (Rupees(it->withdrawals)) + "</td></tr>";
  return out + "</table></div></details>";
}

// Draws one card per deposit with the screenshot beside the claimed facts, so the operator can
// compare the two before deciding.
std::string DepositsBody(const Frame& f, const std::string& status, const std::vector<DepositItem>& items) {
  std::string out = StatusTabs("/deposits", status);
  // The tabs are already in the output, so an empty list still offers the way to the other states.
  if (items.empty()) return out + Empty("deposits");
  for (const DepositItem& item : items) {
    const Deposit& d = item.deposit;
    // The id attribute gives each card its own anchor, such as "deposit-12". The method, like the
    // other texts of the request, is escaped.
    out += "<section class=\"card\" id=\"deposit-" + Num(d.id) + "\"><h2>Deposit " + Num(d.id) + ": " + Pkr(d.amount) +
           " by " + Esc(d.method) + "</h2><div class=\"pics\">" +
           Picture(d.screenshotToken, "Transfer screenshot", item.pictureMissing) + "<div>";
    out += "<dl class=\"facts\"><dt>Amount</dt><dd class=\"amount\">" + Pkr(d.amount) + "</dd><dt>Method</dt><dd>" +
           Esc(d.method) + "</dd><dt>Reference</dt><dd>" + Esc(d.txnId) + "</dd><dt>Sender</dt><dd>" + Esc(d.senderTitle) +
           " &middot; " + Esc(d.senderNumber) + "</dd><dt>Order</dt><dd>" + Esc(d.orderId) + "</dd><dt>Filed</dt><dd>" +
           When(d.createdAt) + "</dd></dl>" + PlayerBlock(item.player);
    // Only a waiting deposit gets buttons. Another operator may decide it while this page is open;
    // Wallet::DecideDeposit then refuses the second decision.
    if (d.status == request_status::kPending)
      out += DecisionForm(f, "/deposits/" + Num(d.id), "Approve", "Reject");
    else
      out += Decided(d.status, d.decidedAt, d.note);
    out += "</div></div></section>";
  }
  return out;
}

// Same frame as the deposits page, but the card shows where the payment must go, and the split
// between winnings and points that a rejection would give back.
std::string WithdrawalsBody(const Frame& f, const std::string& status, const std::vector<WithdrawalItem>& items) {
  std::string out = StatusTabs("/withdrawals", status);
  if (items.empty()) return out + Empty("withdrawals");
  for (const WithdrawalItem& item : items) {
    const Withdrawal& w = item.withdrawal;
    out += "<section class=\"card\" id=\"withdrawal-" + Num(w.id) + "\"><h2>Withdrawal " + Num(w.id) + ": " +
           Pkr(w.amount) + "</h2><dl class=\"facts\"><dt>Amount</dt><dd>" + Pkr(w.amount) + "</dd><dt>Held from</dt><dd>" +
           "winnings " + Pkr(w.fromWinnings) + ", points " + Pkr(w.fromPoints) + "</dd><dt>Method</dt><dd>" +
           Esc(w.method) + "</dd>";
    // The payment details are optional and depend on how the player wants to be paid, so each line
    // appears only when its field is filled.
    if (!w.accountTitle.empty()) out += "<dt>Account title</dt><dd>" + Esc(w.accountTitle) + "</dd>";
    if (!w.walletNumber.empty()) out += "<dt>Wallet number</dt><dd>" + Esc(w.walletNumber) + "</dd>";
    if (!w.bankName.empty()) out += "<dt>Bank</dt><dd>" + Esc(w.bankName) + "</dd>";
    if (!w.accountNumber.empty()) out += "<dt>Account number</dt><dd>" + Esc(w.accountNumber) + "</dd>";
    if (!w.ifsc.empty()) out += "<dt>IFSC</dt><dd>" + Esc(w.ifsc) + "</dd>";
    if (!w.upiId.empty()) out += "<dt>UPI</dt><dd>" + Esc(w.upiId) + "</dd>";
    if (!w.bankId.empty()) out += "<dt>Beneficiary</dt><dd>" + Esc(w.bankId) + "</dd>";
    out += "<dt>Filed</dt><dd>" + When(w.createdAt) + "</dd></dl>" + PlayerBlock(item.player);
    // The buttons only record the outcome; no payment is sent from here, which is why the text
    // asks the operator to pay first.
    if (w.status == request_status::kPending)
      out += "<p class=\"empty\">Pay the amount outside, then press Approve (paid). Reject returns the held amount to the player.</p>" +
             DecisionForm(f, "/withdrawals/" + Num(w.id), "Approve (paid)", "Reject (amount back)");
    else
      out += Decided(w.status, w.decidedAt, w.note);
    out += "</section>";
  }
  return out;
}

// Shows the document pictures above the typed name, birth date and number so that they can be
// compared.
std::string KycBody(const Frame& f, const std::string& status, const std::vector<KycItem>& items) {
  std::string out = StatusTabs("/kyc", status);
  if (items.empty()) return out + Empty("identity checks");
  for (const KycItem& item : items) {
    const KycSubmission& k = item.submission;
    // The back picture is optional, so its token may be empty; Picture then shows "Back: no
    // picture" in its place.
    out += "<section class=\"card\" id=\"kyc-" + Num(k.id) + "\"><h2>Identity check " + Num(k.id) + ": " +
           Esc(k.firstName) + " " + Esc(k.lastName) + "</h2><div class=\"pics\">" +
           Picture(k.frontToken, "Front", false) + Picture(k.backToken, "Back", false) + "</div>";
    out += "<dl class=\"facts\"><dt>Name</dt><dd>" + Esc(k.firstName) + " " + Esc(k.lastName) + "</dd><dt>Born</dt><dd>" +
           Esc(k.dob) + "</dd><dt>Document</dt><dd>" + Esc(k.documentType) + " " + Esc(k.documentNumber) +
           "</dd><dt>Filed</dt><dd>" + When(k.createdAt) + "</dd></dl>" + PlayerBlock(item.player);
    // The other branch is reached only after a decision, so a status that is not verified can be
    // labelled as rejected.
    if (k.status == kyc::kPending)
      out += DecisionForm(f, "/kyc/" + Num(k.id), "Verify", "Reject");
    else
      out += Decided(k.status == kyc::kVerified ? "Verified" : "Rejected", k.decidedAt, k.note);
    out += "</section>";
  }
  return out;
}

// The search is a GET form without a csrf field because it changes nothing; the query stays in the
// address and is escaped when put back into the box.
std::string AccountsBody(const Frame& f, const std::string& query, const std::vector<PlayerSummary>& rows) {
  std::string out = "<form class=\"row\" method=\"get\" action=\"/accounts\"><input name=\"q\" value=\"" + Esc(query) +
                    "\" placeholder=\"Name, phone or account number\" aria-label=\"Search\"><button>Search</button></form>";
  // The search form is already in the output, so the operator can try another query when nothing
  // was found.
  if (rows.empty()) return out + Empty("accounts");
  out += "<div class=\"scroll\"><table><tr><th>Account</th><th>Phone</th><th class=\"num\">Points</th>"
         "<th class=\"num\">Winnings</th><th class=\"num\">Bonus</th><th>State</th></tr>";
  for (const PlayerSummary& p : rows) {
    const Account& a = p.account;
    // Amounts are written without "PKR" to keep the right-aligned columns narrow; the name and
    // phone are the player's text and are escaped.
    out += "<tr><td>" + AccountLink(a) + "</td><td>" + Esc(a.phone.empty() ? "Google" : a.phone) + "</td><td class=\"num\">" +
           (Rupees(p.balances.points)) + "</td><td class=\"num\">" + (Rupees(p.balances.winnings)) +
           "</td><td class=\"num\">" + (Rupees(p.balances.bonus)) + "</td><td>" + KycText(a.kycStatus) +
           (a.banned ? " <span class=\"bad\">BANNED</span>" : "") + "</td></tr>";
  }
  return out + "</table></div>";
}

// Shows one account from its summary down to its single requests. The forms for credit, debit and
// ban post to addresses below `base`, which holds only the numeric id.
std::string AccountBody(const Frame& f, const AccountView& v) {
  const Account& a = v.player.account;
  const std::string base = "/accounts/" + Num(a.id);
  std::string out = PlayerBlock(v.player);
  out += "<div class=\"card\"><h2>Balances</h2><dl class=\"facts\" id=\"balances\"><dt>Points</dt><dd>" +
         Pkr(v.player.balances.points) + "</dd><dt>Winnings</dt><dd>" + Pkr(v.player.balances.winnings) +
         "</dd><dt>Bonus</dt><dd>" + Pkr(v.player.balances.bonus) + "</dd></dl>";
  // The hidden ref is fixed when the page is built, so sending the same form twice sends the same
  // reference, and Wallet::Adjust refuses a reference already used. Credit and debit share the
  // fields and differ only in the button's address, so the amount is typed without a sign.
  out += "<form class=\"row\" method=\"post\" action=\"" + base + "/credit\">" + Csrf(f) +
         "<input type=\"hidden\" name=\"ref\" value=\"" + Esc(v.adjustRef) + "\">"
         "<select name=\"kind\" aria-label=\"Balance\"><option>points</option><option>winnings</option><option>bonus</option></select>"
         "<input name=\"amount\" inputmode=\"decimal\" required placeholder=\"Amount PKR\" aria-label=\"Amount\" size=\"8\">"
         "<input name=\"reason\" required maxlength=\"200\" placeholder=\"Reason\" aria-label=\"Reason\">"
         "<button class=\"ok\" formaction=\"" + base + "/credit\">Credit</button>"
         "<button class=\"no\" formaction=\"" + base + "/debit\">Debit</button></form></div>";
  // Address and button both follow the current state, so the page offers only the change that
  // makes sense. They test the same flag and must stay in step.
  out += "<div class=\"card\"><h2>Access</h2><form class=\"row\" method=\"post\" action=\"" + base +
         (a.banned ? "/unban" : "/ban") + "\">" + Csrf(f) +
         "<input name=\"note\" maxlength=\"200\" placeholder=\"Note (optional)\" aria-label=\"Note\">" +
         (a.banned ? "<button class=\"ok\">Unban</button>" : "<button class=\"no\">Ban</button>") + "</form></div>";
  out += "<div class=\"card\"><h2>Ledger</h2><div class=\"scroll\"><table id=\"ledger\"><tr><th>Time</th><th>Kind</th>"
         "<th class=\"num\">Amount</th><th>Reason</th><th>Reference</th></tr>";
  // Walks backwards to put the newest row first, given rows that arrive oldest first. The amount
  // carries an explicit plus or minus, so credits and debits are easy to tell apart.
  for (auto it = v.ledger.rbegin(); it != v.ledger.rend(); ++it)
    out += "<tr><td>" + When(it->time) + "</td><td>" + Esc(KindName(it->kind)) + "</td><td class=\"num\">" +
           Esc(Signed(it->amount)) + "</td><td>" + Esc(it->reason) + "</td><td>" + Esc(it->reference) + "</td></tr>";
  out += "</table></div></div>";
  out += "<div class=\"card\"><h2>Audit</h2><div class=\"scroll\"><table id=\"audit\"><tr><th>Time</th><th>Who</th>"
         "<th>Action</th><th>On</th><th>Detail</th></tr>";
  // Newest first as in the ledger. Actor, target and detail may hold typed text, so each column is
  // escaped.
  for (auto it = v.audit.rbegin(); it != v.audit.rend(); ++it)
    out += "<tr><td>" + When(it->time) + "</td><td>" + Esc(it->actor) + "</td><td>" + Esc(it->action) + "</td><td>" +
           Esc(it->target) + "</td><td>" + Esc(it->detail) + "</td></tr>";
  out += "</table></div></div>";
  out += "<div class=\"card\"><h2>Requests</h2><div class=\"scroll\"><table><tr><th>Request</th><th class=\"num\">Amount</th>"
         "<th>Status</th><th>Filed</th></tr>";
  // All deposits come first and then all withdrawals, each newest first; the two lists are not
  // merged by time, so compare the Filed column across them.
  for (auto it = v.deposits.rbegin(); it != v.deposits.rend(); ++it)
    out += "<tr><td>deposit " + Num(it->id) + " (" + Esc(it->method) + ")</td><td class=\"num\">" + (Rupees(it->amount)) +
           "</td><td>" + Esc(it->status) + "</td><td>" + When(it->createdAt) + "</td></tr>";
  for (auto it = v.withdrawals.rbegin(); it != v.withdrawals.rend(); ++it)
    out += "<tr><td>withdrawal " + Num(it->id) + " (" + Esc(it->method) + ")</td><td class=\"num\">" +
           (Rupees(it->amount)) + "</td><td>" + Esc(it->status) + "</td><td>" + When(it->createdAt) + "</td></tr>";
  return out + "</table></div></div>";
}

// Draws a card for each open room with its stake, prizes, current turn and seats. It is display
// only and holds no form.
std::string MatchesBody(const Frame& f, const std::vector<LiveMatch>& matches) {
  // This sentence is only text: the reload comes from the refreshSeconds that the caller gives to
  // Layout, so change both together.
  std::string out = "<p class=\"empty\">This page reloads every 5 seconds.</p>";
  if (matches.empty()) return out + Empty("matches or rooms open");
  for (const LiveMatch& m : matches) {
    std::string prizes;
    // The separator goes before each prize except the first: 10000 and 5000 paisa give "100 / 50".
    // With no prizes the text stays empty and a dash is shown.
    for (Paisa p : m.prizes) prizes += (prizes.empty() ? "" : " / ") + Rupees(p);
    out += "<section class=\"card match\"><h2>Room " + Num(m.roomId) + (m.title.empty() ? "" : ": " + Esc(m.title)) +
           "</h2><dl class=\"facts\"><dt>State</dt><dd>" + Esc(m.phase) + "</dd><dt>Kind</dt><dd>" + Esc(m.kind) + ", " +
           Esc(m.mode) + ", " + Num(m.seatLimit) + " seats</dd><dt>Stake</dt><dd>" + Pkr(m.entry) +
           " per seat</dd><dt>Prizes</dt><dd>" + Esc(prizes.empty() ? "-" : prizes) + " PKR</dd>";
    // turnSeat is an index from 0 into the seats. The range check leaves the line out when no seat
    // has the turn and protects the lookup below.
    if (m.turnSeat >= 0 && m.turnSeat < static_cast<int>(m.seats.size()))
      out += "<dt>Turn</dt><dd>" + Esc(m.seats[static_cast<std::size_t>(m.turnSeat)].name) +
             (m.rolled ? ", rolled " + Num(m.turnDie) : ", to roll") + " (" + Num(m.turns) + " turns played)</dd>";
    out += "</dl><div class=\"scroll\"><table><tr><th>Seat</th><th>Player</th><th class=\"num\">Score</th><th>State</th></tr>";
    for (std::size_t i = 0; i < m.seats.size(); ++i) {
      const LiveSeat& s = m.seats[i];
      // With a turnSeat outside the seats no row matches, so none is highlighted.
      bool turn = static_cast<int>(i) == m.turnSeat;
      // Being out is tested first, so a player who is out reads as "out" even after the connection
      // is gone.
      std::string state = s.out ? "out" : !s.connected ? "dropped" : "connected";
      if (s.computer) state += ", computer";
      // Seats are counted from 1 for the reader, so index 0 is shown as seat 1. The state is built
      // from fixed words and needs no escaping, unlike the name and user id.
      out += std::string("<tr") + (turn ? " class=\"turn\"" : "") + "><td>" + Num(static_cast<std::int64_t>(i) + 1) +
             (turn ? " &#9654;" : "") + "</td><td>" + Esc(s.name) + " #" + Esc(s.userid) + "</td><td class=\"num\">" +
             Num(s.score) + "</td><td>" + state + "</td></tr>";
    }
    out += "</table></div></section>";
  }
  return out;
}

}  // namespace server::console
