// The identity check's pure pieces (date pattern, photo check, requests, answer readers), the share
// texts and sharing, and QR codes written with libqrencode and read back with libzbar.
#include <gtest/gtest.h>

#include <fstream>

#include "../lobby/MenuFixture.h"
#include "engine/Image.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/FileChooser.h"
#include "profile/ImagePicker.h"
#include "profile/PortalChooser.h"
#include "wallet/KycForms.h"
#include "wallet/QRCodeShare.h"
#include "lobby/ShareCodeManager.h"

namespace {

using namespace wallet;

// The pattern is about shape, not the calendar: month 13 and day 45 pass, and so does a date of
// zeros.
TEST(KycFormsTest, TheDateOfBirthPattern) {
  for (const char* good : {"1990-05-07", "0000-00-00", "2024-13-45"}) EXPECT_TRUE(MatchesDobPattern(good)) << good;
  // The whole string has to match, so one trailing space is enough to refuse it. The last two have
  // a letter O in place of a zero and Arabic-Indic digits, so a digit here means ASCII 0 to 9.
  for (const char* bad : {"1990-5-7", "07-05-1990", "1990-05-07 more", "1990-05-07 ", "1990/05/07", "", "199O-05-07",
                          "١٩٩٠-٠٥-٠٧"})
    EXPECT_FALSE(MatchesDobPattern(bad)) << bad;
}

TEST(KycFormsTest, APhotoIsCheckedByItsContentAndSize) {
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(4, 4, 9, 9, 9));
  const std::vector<uint8_t> jpeg = engine::EncodeJPEG(engine::MakeImage(4, 4, 9, 9, 9), 80);
  const std::string text = "GIF89a? no: plain text";
  std::vector<uint8_t> big = png;
  // One byte past the limit, and the data still begins as a valid PNG, so the size is what gets it
  // refused.
  big.resize(kMaxKycPhotoBytes + 1, 0);
  // Twenty bytes hold the eight-byte PNG signature and the header chunk up to its width. The
  // signature is intact, yet the photo is refused below, so a matching start is not enough.
  std::vector<uint8_t> truncated(png.begin(), png.begin() + 20);
  EXPECT_EQ(PhotoProblem(png), "");
  EXPECT_EQ(PhotoProblem(jpeg), "");
  EXPECT_EQ(PhotoProblem({}), "Unable to load selected image.");
  EXPECT_EQ(PhotoProblem(big), "Image must be 5MB or less.");
  EXPECT_EQ(PhotoProblem(std::vector<uint8_t>(text.begin(), text.end())), "Please choose a PNG or JPEG picture.");
  EXPECT_EQ(PhotoProblem(truncated), "Please choose a PNG or JPEG picture.");
}

// Keys are compared as a list, so their order in the body counts as well as their presence. A JSON
// type that sorted its keys would fail here, as "back_image" would come first.
TEST(KycFormsTest, RequestsCarryTheirKeysInOrder) {
  auto keys = [](const JsonRequest& r) {
    std::vector<std::string> k;
    for (const auto& [key, value] : r.json().items()) k.push_back(key);
    return k;
  };
  // The braces take the document number third and the date of birth fourth. DocumentKycRequest
  // below takes the date third, then the type and the number, so its values cannot be copied
  // across in the same order.
  const JsonRequest cnic = CninKycRequest("7", {"Hina", "Baloch", "3520212345671", "1994-03-21"}, "F", "B");
  EXPECT_EQ(keys(cnic), (std::vector<std::string>{"userid", "document_number", "first_name", "last_name", "dob",
                                                  "document_type", "document_image", "back_image",
                                                  "verification_status"}));
  EXPECT_EQ(cnic.json()["document_type"], "CNIC");
  EXPECT_EQ(cnic.json()["verification_status"], "0");
  const JsonRequest older = DocumentKycRequest("7", {"A", "B", "1990-01-01", "PanCard", "ABCDE1234F"}, "U");
  // This body ends with document_type after the image, the reverse of the CNIC body, and has
  // neither back_image nor verification_status.
  EXPECT_EQ(keys(older), (std::vector<std::string>{"userid", "document_number", "first_name", "last_name", "dob",
                                                   "document_image", "document_type"}));
  const JsonRequest card = CardKycRequest("7", "1234", "Full Name", "1990-01-01", "PanCard", "U");
  // The card form has a single name, which is sent as both first and last name.
  EXPECT_EQ(card.json()["first_name"], "Full Name");
  EXPECT_EQ(card.json()["last_name"], "Full Name");
  EXPECT_EQ(card.json()["document_type"], "PanCard");
}

TEST(KycFormsTest, AnswerReaders) {
  // An address of nothing but spaces counts as absent, so the reader goes on to photo_url.
  EXPECT_EQ(UploadedAddress(net::Json::parse(R"({"imageURL":"  ","photo_url":"http://h/a.png"})")), "http://h/a.png");
  EXPECT_EQ(UploadedAddress(net::Json::parse(R"({"data":{"photo_url":"http://h/b.png"}})")), "http://h/b.png");
  EXPECT_EQ(UploadedAddress(net::Json::parse(R"({"result":"failed","message":"too big"})")), "");
  EXPECT_EQ(AnswerMessage(net::Json::parse(R"({"data":{"message":"inner"}})")), "inner");
  // Success may arrive as a word in either case, a boolean, a number or a string. The fifth answer
  // has its word wrapped in spaces and an extra pair of quotes, which must be stripped before
  // comparing.
  for (const char* yes : {R"({"result":"success"})", R"({"result":"SUCCESS"})", R"({"status":true})",
                          R"({"status":"1"})", R"({"result":" \"success\" "})", R"({"status":1})"})
    EXPECT_TRUE(IsSuccessAnswer(net::Json::parse(yes))) << yes;
  // A result outranks a status: "failed" loses even beside a successful status. An empty object
  // and an array are plain failures and must not throw.
  for (const char* no : {R"({"result":"failed","status":"success"})", R"({"status":"0"})", R"({})", R"([])"})
    EXPECT_FALSE(IsSuccessAnswer(net::Json::parse(no))) << no;
}

TEST(ShareTextTest, TheReferralAndRoomTexts) {
  const std::string referral = sharing::ReferralShareText("Ludo Star", 50, "ABC123", "https://ludo.example.pk");
  // The text up to the first blank line is the greeting, compared whole so that nothing can slip
  // in before or after it.
  EXPECT_EQ(referral.substr(0, referral.find("\n\n")), "\xF0\x9F\x8E\x89 Join me on Ludo Star! \xF0\x9F\x8E\xAE");
  const size_t second = referral.find("\n\n") + 2;
  EXPECT_EQ(referral.substr(second, referral.find('\n', second) - second), "\xF0\x9F\x92\xB0 Earn 50 PKR Bonus!");
  // The line breaks on both sides prove that the code stands on a line of its own.
  EXPECT_NE(referral.find("\n\xF0\x9F\x94\x91 Referral Code: ABC123\n"), std::string::npos);
  EXPECT_NE(referral.find("both of us will receive 50 PKR as a referral bonus."), std::string::npos);
  EXPECT_NE(referral.find("Download the App Now:\nhttps://ludo.example.pk\n\n"), std::string::npos);
  // Just the two-seat game reads "2 Player" here; three and six seats are described as "4 Player",
  // the same as four.
  for (auto [seats, type] : std::vector<std::pair<GamePlayType, std::string>>{
           {GamePlayType::two, "2 Player"}, {GamePlayType::four, "4 Player"}, {GamePlayType::six, "4 Player"},
           {GamePlayType::three, "4 Player"}}) {
    const std::string room = sharing::RoomShareText("Ludo", seats, 100, "R-77", "http://x");
    EXPECT_NE(room.find("Match Type: " + type + "\n"), std::string::npos) << type;
    EXPECT_NE(room.find("Entry Fee: 100 PKR\n"), std::string::npos);
    EXPECT_NE(room.find("Room Code: R-77\n\n"), std::string::npos);
  }
}

class ShareTest : public MenuTest {};

TEST_F(ShareTest, ADesktopSharesByTheClipboardAndSaysSo) {
  PastTheSplash();
  gm->Websitename = "Ludo";
  gm->ReferBonus = 10;
  gm->Referral_code = "QWE987";
  gm->WebsiteURL = "http://ludo";
  engine::GameObject* o = engine::GameObject::Create("Share", camera);
  auto* share = o->AddComponent<ShareCodeManager>();
  share->menu = menu();
  share->ShareReferral();
  // Asserted rather than expected, because the lines below index the first share.
  ASSERT_EQ(platform->shares.size(), 1u);
  EXPECT_EQ(platform->shares[0].subject, "Referral Code");
  EXPECT_EQ(platform->shares[0].chooserTitle, "Share Via");
  // The clipboard has to hold exactly the text that was handed to the platform's share call.
  EXPECT_EQ(platform->Clipboard(), platform->shares[0].text);
  EXPECT_NE(platform->Clipboard().find("Referral Code: QWE987"), std::string::npos);
  EXPECT_EQ(Message(), "Copied to the clipboard: paste it wherever you want to share it.");
  // The room panel before a room code exists shares an empty text.
  auto* label = kit::MakeLabel(o, {.name = "joinNumber"}).get();
  // The component writes the room code into this label, so it is set before OnShow runs.
  share->joinNumber = label;
  share->OnShow();
  share->OnShare();
  ASSERT_EQ(platform->shares.size(), 2u);
  EXPECT_EQ(platform->shares[1].text, "");
  EXPECT_TRUE(log.Contains("check====================>"));
  gm->PrivateRoomId = "ROOM42";
  gm->_GamePlayType = GamePlayType::two;
  // OnShow is called again because the room code was set after the first showing; the label is
  // checked straight after it.
  share->OnShow();
  EXPECT_EQ(label->text, "ROOM42");
  share->OnShare();
  // Index 2 is the third share of this test, after the referral and the empty room text.
  EXPECT_NE(platform->shares[2].text.find("Room Code: ROOM42"), std::string::npos);
  EXPECT_EQ(share->NumberOfPlayer, "2 Player");
}

TEST(QRCodeTest, WrittenWithQrencodeAndReadBackByZbar) {
  // The emoji takes four UTF-8 bytes, so reading the same text back shows that bytes beyond ASCII
  // survive both libraries.
  const std::string text = "easypaisa:03001234567?name=Ludo Payments&note=\xF0\x9F\x8E\xAE";
  std::optional<engine::Image> small = CreateQRCodeImage(text);
  ASSERT_TRUE(small);
  // Without properties the picture is exactly the minimum size for its text, with no margin added.
  EXPECT_EQ(small->width, QRCodeMinimumSize(text));
  EXPECT_EQ(small->width, small->height);
  std::optional<engine::Image> big = PolaroidQRCode(text);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 480);
  EXPECT_EQ(big->height, 480);
  // The padding is white, the code's corner finder pattern black.
  auto at = [&](int x, int y) { return &big->rgba[(static_cast<size_t>(y) * big->width + x) * 4]; };
  // Each pixel takes four bytes and [0] is its red value. Pixel (42, 42) of the 480-wide picture
  // starts at byte (42 * 480 + 42) * 4 = 80808. Column 39 is still margin while (42, 42) is
  // already dark, which places the code's edge at about 40.
  EXPECT_EQ(at(10, 10)[0], 255);
  EXPECT_EQ(at(470, 470)[0], 255);
  EXPECT_EQ(at(39, 200)[0], 255);
  EXPECT_EQ(at(42, 42)[0], 0);
  EXPECT_EQ(ReadQRCodeImage(&*big).value_or(""), text);
  EXPECT_EQ(ReadQRCodeImage(&*small).value_or("").size(), 0u) << "no quiet zone: the bare code needs padding";
  // The same small picture that could not be read above becomes readable with four white pixels on
  // each side, so whoever uses the bare code must add the margin.
  const engine::Image padded = AddPadding(*small, 4, 4, 4, 4, kWhite);
  EXPECT_EQ(ReadQRCodeImage(&padded).value_or(""), text);
}

TEST(QRCodeTest, SizesColoursAndFailures) {
  engine::LogCapture log;
  // A drawing smaller than the code falls back to the minimum size, padded all the same.
  const std::string longText(300, 'x');
  // The minimum depends on the text, so the test asks for it and then goes one pixel below it
  // instead of fixing a number.
  const int m = QRCodeMinimumSize(longText);
  std::optional<engine::Image> fallback = CreateQRCodeImage(longText, QRImageProperties(m - 1, m - 1, 40));
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(log.Contains("Width or height is smaller than minimum QR Code Size. Size Setting ignored."));
  // The requested size is dropped but the margin of 40 is kept on both sides: m + 2 * 40.
  EXPECT_EQ(fallback->width, m + 80);
  // Uneven margins and colours.
  QRImageProperties p(200, 200, 10, 30, 20, 0, {0, 0, 128, 255}, {255, 255, 200, 255}, {255, 0, 0, 255});
  // Width 200 with side margins 20 and 0 gives 220; height 200 with margins 10 and 30 gives 240.
  EXPECT_EQ(p.outerWidth(), 220);
  EXPECT_EQ(p.outerHeight(), 240);
  // The centre is counted from the left margin, 20 + 200 / 2 = 120. Vertically it starts from the
  // margin of 30 and not the one of 10: 30 + 200 / 2 = 130.
  EXPECT_EQ(p.centreX(), 120);
  EXPECT_EQ(p.centreY(), 130);
  std::optional<engine::Image> drawn = CreateQRCodeImage("hello", p);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->width, 220);
  EXPECT_EQ(drawn->height, 240);
  EXPECT_EQ(drawn->rgba[0], 255);  // padding red
  EXPECT_EQ(drawn->rgba[1], 0);
  // The code is still readable in dark blue on pale yellow, with red padding and no right margin.
  EXPECT_EQ(ReadQRCodeImage(&*drawn).value_or(""), "hello");
  // The 1.5 rule warns and keeps the values.
  log.Clear();
  QRImageProperties tall(400, 700, 0);
  // 700 / 400 is 1.75, past the limit. The pair below, 600 / 400, is exactly 1.5 and raises no
  // warning.
  EXPECT_TRUE(log.Contains("One edge of the QR Code would be greater than 1.5 times the other edge."));
  EXPECT_EQ(tall.height(), 700);
  // Without this the earlier warning would still be in the log and the check for silence would
  // fail.
  log.Clear();
  QRImageProperties fine(400, 600, 0);
  EXPECT_FALSE(log.Contains("1.5 times"));
  // Refusals carry their reason.
  auto reason = [](auto f) {
    // Gives the message of an invalid_argument, or an empty string when nothing was thrown. An
    // exception of another type is not caught and fails the test.
    try {
      f();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(reason([] { QRImageProperties(-1, 10, 0); }), "All dimensions and margins must be non-negative.");
  EXPECT_EQ(reason([&] { fine.SetWidth(0); }), "Width must be positive");
  EXPECT_EQ(reason([&] { fine.SetTopMargin(-1); }), "TopMargin cannot be negative");
  fine.SetUniformMargin(50);
  // Setting an outer size works back to the inner one by taking off the margins: 90 - 50 - 50 =
  // -10, which is refused. The outer height below gives 300 - 100 = 200.
  EXPECT_EQ(reason([&] { fine.SetOuterWidth(90); }), "Width cannot be negative");
  fine.SetOuterHeight(300);
  EXPECT_EQ(fine.height(), 200);
  EXPECT_EQ(QRImageProperties().ToString(),
            "Width: 0, Height: 0, Top Margin: 0, Bottom Margin: 0, Left Margin: 0, Right Margin: 0, Outer Width: 0, "
            "Outer Height: 0Foreground Color: RGBA(0, 0, 0, 255), Background Color: RGBA(255, 255, 255, 255), "
            "Padding Color: RGBA(255, 255, 255, 255)");
  // Reading: no picture, and a picture with no code.
  log.Clear();
  // Both failures return no value, so the logged line is what tells a missing picture from one
  // without a code.
  EXPECT_FALSE(ReadQRCodeImage(nullptr));
  EXPECT_TRUE(log.Contains("Invalid Image for extraction!"));
  const engine::Image blank = engine::MakeImage(64, 64, 255, 255, 255);
  EXPECT_FALSE(ReadQRCodeImage(&blank));
  EXPECT_TRUE(log.Contains("No Result Extracted from Image!"));
}

// Supplies a small picture on disk for the pickers to read and removes it after each test. The
// process id in its name keeps test programs running at the same time from sharing a file.
class PickerTest : public MenuTest {
 protected:
  std::filesystem::path Png() {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(5, 3, 1, 2, 3));
    path = std::filesystem::temp_directory_path() / ("ludo-picker-" + std::to_string(::getpid()) + ".png");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    return path;
  }
  void TearDown() override {
    std::filesystem::remove(path);
    MenuTest::TearDown();
  }
  std::filesystem::path path;
};

TEST_F(PickerTest, ACallersPickNeitherChangesTheAvatarNorUploads) {
  PastTheSplash();
  // With a name set, a missing user name cannot be the reason why nothing is uploaded.
  gm->UserName = "Rida";
  ImagePicker& picker = ImagePicker::Ensure();
  platform->pickedImages = {Png()};
  std::vector<uint8_t> got;
  // The callback writes into a local by reference, so the pick has to be delivered, by the Frame
  // below, while this test is still running.
  picker.PUTImage([&got](std::vector<uint8_t> bytes) { got = std::move(bytes); }, false);
  Frame();
  EXPECT_EQ(got.size(), std::filesystem::file_size(path));
  EXPECT_FALSE(gm->AvatarImage);
  EXPECT_FALSE(picker.finishCallBack) << "used once";
  EXPECT_FALSE(picker._suppressProfileUpload);
  EXPECT_TRUE(log.Contains("[ImagePicker] OnImageReceived → path=" + path.string() + ", KYC=False"));
  EXPECT_FALSE(log.Contains("uploaded to server"));
}

TEST_F(PickerTest, ADocumentPickWithNoUserNameIsKeptButNotSent) {
  // The user name is left unset on purpose: the picture is still decoded and kept, but the upload
  // is not reported.
  PastTheSplash();
  ImagePicker& picker = ImagePicker::Ensure();
  platform->pickedImages = {Png()};
  picker.PUTImageForKyc();
  Frame();
  ASSERT_TRUE(gm->KYCImage);
  // Five is the width of the picture that Png() writes, so the picked file was really decoded.
  EXPECT_EQ(gm->KYCImage->width, 5);
  EXPECT_TRUE(gm->KYC) << "still in document mode";
  EXPECT_FALSE(log.Contains("[ImagePicker] KYC photo uploaded to server."));
  // A cancelled pick says so and changes nothing.
  platform->pickedImages = {std::nullopt};
  picker.ChangeProfileImage();
  Frame();
  EXPECT_EQ(Message(), "Image selection cancelled.");
  EXPECT_TRUE(log.Contains("[ImagePicker] Invalid image path received."));
  EXPECT_FALSE(gm->AvatarImage);
  // A second picker destroys itself; the first stays the app's.
  engine::GameObject::Create("Another")->AddComponent<ImagePicker>();
  Frame();
  EXPECT_EQ(ImagePicker::Instance(), &picker);
}

// Builds a real folder tree: ten pictures, p0.png to p9.jpg with even numbers as PNG, a text file,
// a hidden folder, and Scans with an empty Old inside. The text file and the hidden folder are
// there to be left out of the list, and the extension in capitals to be let in.
class FileChooserTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("ludo-chooser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Scans" / "Old");
    std::filesystem::create_directories(folder / ".hidden");
    for (int i = 0; i < 10; ++i) std::ofstream(folder / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"))) << "x";
    std::ofstream(folder / "notes.txt") << "x";
    std::ofstream(folder / "Scans" / "id.JPEG") << "x";
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so the base class
    // still gets its own TearDown.
    std::filesystem::remove_all(folder, ec);
    ScreenTest::TearDown();
  }
  // Gives the texts of the rows in view. Rows left over on a short page are inactive and are
  // skipped.
  std::vector<std::string> Shown(const BuiltFileChooser& b) {
    std::vector<std::string> out;
    for (const kit::BuiltListRow& row : b.rows)
      if (row.root->activeInHierarchy()) out.push_back(row.text->text);
    return out;
  }
  std::filesystem::path folder;
};

TEST_F(FileChooserTest, FoldersAndPicturesPageByPageByTaps) {
  BuiltFileChooser b = Build(FileChooser::Build);
  // The outer optional tells whether the callback ran at all, the inner one whether it brought a
  // file. A single optional could not tell a cancel from no answer yet.
  std::optional<std::optional<std::filesystem::path>> answer;
  b.chooser->Open(folder, [&answer](std::optional<std::filesystem::path> p) { answer = p; });
  Step(0.4f);  // the popup's opening
  // Folders come first, marked with a slash. One folder and ten pictures make eleven entries,
  // eight to a page, so three are left for page 2.
  EXPECT_EQ(Shown(b), (std::vector<std::string>{"Scans/", "p0.png", "p1.jpg", "p2.png", "p3.jpg", "p4.png", "p5.jpg",
                                                "p6.png"}));
  EXPECT_EQ(b.page->text, "Page 1 of 2");
  EXPECT_FALSE(b.open->isEnabled) << "nothing chosen yet";
  EXPECT_FALSE(Tap(b.previous));
  ASSERT_TRUE(Tap(b.next));
  EXPECT_EQ(Shown(b), (std::vector<std::string>{"p7.jpg", "p8.png", "p9.jpg"}));
  // On page 2 the second row is p8.png, since rows are numbered within the page shown.
  ASSERT_TRUE(Tap(b.rows[1].button));
  EXPECT_TRUE(b.open->isEnabled);
  // Into a folder and up again; the choice is forgotten on the way.
  ASSERT_TRUE(Tap(b.previous));
  // Back on page 1 the first row is Scans/, and tapping a folder enters it instead of choosing it.
  ASSERT_TRUE(Tap(b.rows[0].button));
  EXPECT_EQ(b.chooser->folder(), folder / "Scans");
  EXPECT_EQ(Shown(b), (std::vector<std::string>{"Old/", "id.JPEG"}));
  EXPECT_FALSE(b.open->isEnabled);
  ASSERT_TRUE(Tap(b.rows[0].button));
  EXPECT_TRUE(Shown(b).empty());
  EXPECT_TRUE(b.empty->gameObject()->activeInHierarchy());
  // Going up from the empty Old leads to Scans, where the second row is id.JPEG.
  ASSERT_TRUE(Tap(b.up));
  ASSERT_TRUE(Tap(b.rows[1].button));
  ASSERT_TRUE(Tap(b.open));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value_or(""), folder / "Scans" / "id.JPEG");
  EXPECT_FALSE(b.root->activeSelf());
  // The folder of the picked file is remembered as the next starting place.
  EXPECT_EQ(FileChooser::StartFolder(), folder / "Scans");
  // The back key cancels.
  answer.reset();
  b.chooser->Open(folder, [&answer](std::optional<std::filesystem::path> p) { answer = p; });
  Frame();
  EXPECT_TRUE(b.chooser->OnBack());
  ASSERT_TRUE(answer);
  // The outer optional is set and the inner one is empty: the callback did run, and it reported a
  // cancel.
  EXPECT_FALSE(*answer);
}

TEST(PortalChooserTest, TheAnswerOfTheRequestAskedFor) {
  const std::string ok =
      "/org/freedesktop/portal/desktop/request/1_42/ludo77: org.freedesktop.portal.Request.Response (uint32 0, "
      "{'uris': <['file:///home/asha/My%20Pictures/card%231.png']>, 'choices': <@a(ss) []>})";
  // Code 0 means a file was chosen. The address is percent-decoded on the way to a path: %20
  // becomes a space and %23 a hash sign.
  EXPECT_EQ(PortalResponsePath(ok, "ludo77").value_or("?"), std::filesystem::path("/home/asha/My Pictures/card#1.png"));
  // "ludo7" is the beginning of "ludo77", so the token must be matched whole and not as a prefix.
  EXPECT_FALSE(PortalResponsePath(ok, "ludo7")) << "another request's answer";
  EXPECT_FALSE(PortalResponsePath("Monitoring signals from all objects owned by org.freedesktop.portal.Desktop", "ludo77"));
  const std::string cancelled =
      "/org/freedesktop/portal/desktop/request/1_42/ludo77: org.freedesktop.portal.Request.Response (uint32 1, @a{sv} {})";
  // A cancel gives an empty path, not an absent value; the "?" would show up here if the two were
  // mixed up. An absent value means that the line was not an answer to this request.
  EXPECT_EQ(PortalResponsePath(cancelled, "ludo77").value_or("?"), std::filesystem::path());
  // An empty host and localhost both mean this machine. Another host or another scheme gives an
  // empty path.
  EXPECT_EQ(FileUriToPath("file://localhost/tmp/a.png"), std::filesystem::path("/tmp/a.png"));
  EXPECT_EQ(FileUriToPath("file://otherhost/tmp/a.png"), std::filesystem::path());
  EXPECT_EQ(FileUriToPath("https://x/a.png"), std::filesystem::path());
  // A percent sign without two hex digits after it is kept as it stands.
  EXPECT_EQ(FileUriToPath("file:///tmp/100%"), std::filesystem::path("/tmp/100%"));
}

}  // namespace
