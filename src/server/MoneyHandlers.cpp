// Handlers of balances, document uploads, deposits, withdrawals and identity verification. The
// server computes every amount itself; what the client reports about balances is only logged.
#include "net/Log.h"
#include "server/Handlers.h"
#include "server/PayloadReader.h"

namespace server {

namespace {

using net::Json;

constexpr std::size_t kFieldLength = 64;

// Reads the three balances inside one store transaction, so they belong together and no posting
// falls between them. They stay zero if the callback is not run.
Balances BalancesNow(const ServerContext& ctx, AccountId id) {
  Balances b;
  ctx.store.Read([&](StoreTxn& txn) {
    b = BalancesOf(txn, id);
    return Status::Ok();
  });
  return b;
}

int CurrentYear(EpochSeconds now) {
  std::string date = PlainDateText(now);
  // Relies on the date text starting with a four-digit year; std::stoi throws if no number stands
  // there.
  return std::stoi(date.substr(0, 4));
}

// Like the other handlers here, it takes the account from the context and not from a field it
// reads itself, and ends without a reply of its own when there is none.
void OnGetCoins(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  Balances b = BalancesNow(ctx, *id);
  Json out = ServerContext::Success();
  out["points"] = RupeeText(b.points);
  out["winning_amount"] = RupeeText(b.winnings);
  // The bonus is sent in whole rupees, unlike the other two: 1250 paisa appear as "12.5" in points
  // but as "12" here.
  out["bonus"] = std::to_string(WholeRupees(b.bonus));
  ctx.Reply(req, out);
}

// The client's own repair of balances: a claim, logged and refused.
void OnUpdateUserCoins(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req, "userId");
  if (!id) return;
  PayloadReader r(req.payload);
  // The length limits also keep the log line below short, since these texts come from the client.
  // Nothing here writes to the store.
  std::string points = r.Text("points", 32);
  std::string winnings = r.Text("winningAmount", 32);
  if (!r.ok()) return ctx.Refuse(req, r.error());
  net::Log("[MONEY] claim ignored: account " + std::to_string(*id) + " reported points=" + points +
           " winningAmount=" + winnings);
  ctx.Refuse(req, "Balances are kept by the server");
}

void OnUploadLicPhoto(const ServerContext& ctx, const Request& req) {
  // The whole account is fetched, not just its id, because the ban flag is needed before a picture
  // is stored.
  auto account = ctx.SelfAccount(req);
  if (!account) return;
  if (account->banned) return ctx.Refuse(req, "Your account is blocked");
  // Both tests must come before the picture is read: nlohmann's operator[] on a const object
  // requires the key to exist, and get_ref throws when the value is not a string.
  if (!req.payload.contains("photo_data") || !req.payload["photo_data"].is_string())
    return ctx.Refuse(req, "Missing photo_data");
  // get_ref passes the text by reference, which saves another copy of a Base64 picture that can be
  // several megabytes long.
  auto upload = ctx.uploads.Keep(account->id, upload_kind::kDocument, req.payload["photo_data"].get_ref<const std::string&>());
  if (!upload) return ctx.Refuse(req, upload.reason());
  net::Log("[UPLOAD] document picture of account " + std::to_string(account->id) + " stored (" +
           std::to_string(upload->size) + " bytes)");
  Json out = ServerContext::Success();
  out["photo_url"] = ctx.AddressOf(upload.value());
  out["message"] = "Image uploaded";
  ctx.Reply(req, out);
}

// Reads the whole form first and looks at the reader's error once, before the wallet is called, so
// a malformed request does not reach it. The success text promises only a request; the credit
// follows approval.
void OnAddDeposit(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  PayloadReader r(req.payload);
  DepositForm form;
  form.orderId = r.Text("order_id", kFieldLength, false);
  form.txnId = r.Text("txn_id", kFieldLength, false);
  form.amount = r.WholeRupees("amount");
  form.method = r.Text("deposit_method", 32, false);
  form.senderTitle = r.Text("sender_account_title", kFieldLength, false);
  form.senderNumber = r.Text("sender_account_number", 34, false);
  form.screenshotAddress = r.Text("payment_screenshot", 512);
  if (!r.ok()) return ctx.Refuse(req, r.error());
  auto deposit = ctx.wallet.RequestDeposit(*id, form);
  if (!deposit) return ctx.Refuse(req, deposit.reason());
  Json out = ServerContext::Success();
  out["message"] = "Deposit request submitted. It will be credited once approved.";
  // Taken from the stored deposit, not from the form, so the client sees what the wallet recorded.
  // The numeric id next to it is sent as text.
  out["order_id"] = deposit->orderId;
  out["deposit_id"] = std::to_string(deposit->id);
  ctx.Reply(req, out);
}

// The common end of both withdrawal handlers, so the older form and the newer one get answers of
// the same shape. A withdrawal with id 17 is reported as "WDR-17".
void ReplyWithdrawal(const ServerContext& ctx, const Request& req, const Result<Withdrawal>& w) {
  if (!w) return ctx.Refuse(req, w.reason());
  Json out = ServerContext::Success();
  out["message"] = "Withdrawal request submitted. It will be reviewed within 24 hours.";
  out["withdraw_id"] = "WDR-" + std::to_string(w->id);
  ctx.Reply(req, out);
}

void OnAddWithdraw(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  PayloadReader r(req.payload);
  WithdrawalForm form;
  form.amount = r.WholeRupees("amount");
  form.method = r.Text("payment_method", 32, false);
  // Checked only while the reader has no error, so an earlier problem, such as a bad amount, stays
  // the one reported.
  if (r.ok() && !IsPaymentMethod(form.method)) r.Fail("Unknown payment method");
  // The method decides which fields are read; those of the other branch stay empty in the form.
  // The comparison is exact, and every other accepted method takes the wallet fields. A new
  // bank-like method would need its own case here.
  if (form.method == "Bank Transfer") {
    form.bankName = r.Text("bank_name", kFieldLength, false);
    form.accountNumber = r.Text("account_number", 34, false);
    form.ifsc = r.Text("ifsc_code", 34, false);
  } else {
    form.accountTitle = r.Text("account_title", kFieldLength, false);
    form.walletNumber = r.Text("wallet_number", 34, false);
  }
  if (!r.ok()) return ctx.Refuse(req, r.error());
  ReplyWithdrawal(ctx, req, ctx.wallet.RequestWithdrawal(*id, form));
}

// The older withdrawal form: to the saved UPI id or to a bank id.
void OnWithdraw(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  PayloadReader r(req.payload);
  WithdrawalForm form;
  form.amount = r.WholeRupees("amount");
  form.upiId = r.Text("upi_id", kFieldLength);
  form.bankId = r.Text("bank_id", kFieldLength);
  // The two sides are equal when both ids are empty or both are filled, so exactly one must be
  // given. Only a UPI id: false == true, accepted. Both ids: false == false, refused.
  if (r.ok() && form.upiId.empty() == form.bankId.empty()) r.Fail("Please Check UPI ID or Bank ID again.");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  // After the check above, an empty UPI id means that the bank id is the one given.
  form.method = form.upiId.empty() ? "Bank" : "UPI";
  ReplyWithdrawal(ctx, req, ctx.wallet.RequestWithdrawal(*id, form));
}

void OnKycInfo(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  PayloadReader r(req.payload);
  KycForm form;
  form.documentNumber = r.Text("document_number", 32, false);
  form.firstName = r.Text("first_name", kFieldLength, false);
  form.lastName = r.Text("last_name", kFieldLength, false);
  form.dob = r.Text("dob", 10, false);
  form.documentType = r.Text("document_type", 32, false);
  form.frontAddress = r.Text("document_image", 512, false);
  // The only optional field of the form: a document may come without a picture of its back.
  form.backAddress = r.OptionalText("back_image", 512);
  // The current year comes from the server's injected clock, so the range of accepted birth dates
  // follows that clock. The test runs only when all fields were read, which keeps the first error.
  if (r.ok() && !IsBirthDate(form.dob, CurrentYear(ctx.clock()))) r.Fail("DOB must be in YYYY-MM-DD format.");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  auto submission = ctx.wallet.SubmitKyc(*id, form);
  if (!submission) return ctx.Refuse(req, submission.reason());
  Json out = ServerContext::Success();
  out["message"] = "You proceed your KYC successfully";
  ctx.Reply(req, out);
}

void OnCheckKyc(const ServerContext& ctx, const Request& req) {
  auto account = ctx.SelfAccount(req);
  if (!account) return;
  Json out = ServerContext::Success();
  // An account without any status yet is reported as "-1"; otherwise the stored text goes out
  // unchanged.
  out["status"] = account->kycStatus.empty() ? "-1" : account->kycStatus;
  ctx.Reply(req, out);
}

// A checkout order of a card payment gateway: the gateway's merchant credentials stay on the
// server, which would create the order and hand the client only its session. This server has no
// gateway connected, so the order is refused with the way that works.
void OnCreatePaymentOrder(const ServerContext& ctx, const Request& req) {
  // The account is needed only for the log line; the request's payload is not read.
  auto id = ctx.Self(req);
  if (!id) return;
  net::Log("[MONEY] payment order asked by account " + std::to_string(*id) + ": no gateway connected");
  ctx.Refuse(req, "Online checkout is not available. Please add money by transfer.");
}

}  // namespace

// Binds each event name to its answer name and handler. The names are the wire protocol, unusual
// spellings included, so changing one here alone would break the clients that send it.
void AddMoneyHandlers(Router& router, const ServerContext& ctx) {
  auto add = [&](const char* event, const char* answer, void (*fn)(const ServerContext&, const Request&)) {
    // The context is captured by reference and must outlive the router's handlers; the function
    // pointer is copied, since `fn` ends with this call.
    router.Add(event, answer, [&ctx, fn](const Request& req) { fn(ctx, req); });
  };
  add("REQ_GET_COINS", "REQ_COIN_RESULT", OnGetCoins);
  add("REQ_UPDATE_USERCOINS", "REQ_UPDATE_USERCOINS_RESULT", OnUpdateUserCoins);
  add("UPLOAD_LIC_PHOTO", "UPLOAD_LIC_PHOTO_RESULT", OnUploadLicPhoto);
  add("REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", OnAddDeposit);
  add("REQ_ADD_WITHDRAW", "REQ_ADD_WITHDRAW_RESULT", OnAddWithdraw);
  add("REQ_WITHDRAW", "REQ_WITHDRAW_RESULT", OnWithdraw);
  add("REQ_KYC_INFO", "REQ_KYC_RESULT", OnKycInfo);
  add("REQ_CHECK_KYC", "REQ_CHECK_KYC_RESULT", OnCheckKyc);
  add("REQ_CREATE_PAYMENT_ORDER", "REQ_CREATE_PAYMENT_ORDER_RESULT", OnCreatePaymentOrder);
}

}  // namespace server
