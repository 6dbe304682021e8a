// The identity card form in the whole menu against the real game server: two photos chosen by taps
// in the in-window chooser, uploaded and filed; the operator's approval seen on the badge; the form's
// refusals (date of birth, missing photos, pictures that are not pictures or are too large) before
// anything is sent.
#include <gtest/gtest.h>

#include <regex>

#include "WalletServerFixture.h"
#include "profile/AccountScreen.h"
#include "profile/FileChooser.h"
#include "profile/ImagePicker.h"
#include "wallet/CninFlowController.h"
#include "wallet/KYCManager.h"
#include "wallet/KycScreen.h"
#include "wallet/SubmitButton.h"

namespace wallet_test {
namespace {

using engine::GameObject;

// Plays an identity filing from both ends: taps and typed text on the forms, then the uploads
// folder and the operator's commands to see what reached the server. The pictures go into a
// temporary folder that the chooser is told to start in, so a test first writes its files and then
// picks them by name. A pick is a chain of tile tap, frame, row tap and open tap, and the chain
// stops at the first step that fails. Handles are read from built screens, so the menu has to be
// up before the helpers are used. Uploads are compared with an earlier count, never with a fixed
// number.
class IdentityCheckTest : public WalletServerTest {
 protected:
  void SetUp() override {
    WalletServerTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the next line would use a menu that may not have been built.
    if (HasFatalFailure()) return;
    account = AccountScreen::Build(menu()->allScreens[1].get(), menu());
    // The process id keeps test programs running at the same time out of each other's pictures.
    // Tests in one process share the name, which works because TearDown removes the folder after
    // each of them.
    folder = std::filesystem::temp_directory_path() / ("ludo-wallet-pics-" + std::to_string(::getpid()));
    // Creates both levels in one call. The inner folder gives the chooser a folder row to list,
    // which the first test expects as "Holidays/".
    std::filesystem::create_directories(folder / "Holidays");
    InstallInWindowImagePicker();
    FileChooser::StartFolder() = folder;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, so the base TearDown still
    // runs.
    std::filesystem::remove_all(folder, ec);
    WalletServerTest::TearDown();
  }

  std::filesystem::path Put(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = folder / name;
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // flushed and the file is closed before a caller has the chooser read it. Binary mode keeps
    // picture bytes unchanged on platforms that translate line ends.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Writes a real 40 by 26 picture. The red value lets a test give two files different contents,
  // such as 200 for the front and 90 for the back.
  std::filesystem::path PutPng(const std::string& name, uint8_t red) {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(40, 26, red, 60, 120));
    return Put(name, std::string(png.begin(), png.end()));
  }

  CninFlowController& Form() {
    return *menu()->allScreens[4]->GetComponent<CninFlowController>();
  }
  // Looks the chooser up afresh on each call and gives null when nothing is found at that path, so
  // callers check it or rely on an earlier step that did.
  FileChooser* Chooser() {
    GameObject* o = GameObject::Find("UI Root/Camera/FileChooser");
    return o ? o->GetComponent<FileChooser>() : nullptr;
  }
  // The chooser's row showing this text, by taps through the pages.
  ::testing::AssertionResult TapRow(const std::string& text) {
    FileChooser* c = Chooser();
    if (!c || !c->gameObject()->activeInHierarchy()) return ::testing::AssertionFailure() << "the chooser is not open";
    // The page limit stops the search if NEXT should stay enabled for good. Rows that are not
    // active are passed over, so text left in a hidden row cannot match.
    for (int page = 0; page < 20; ++page) {
      for (const kit::BuiltListRow& row : c->built.rows)
        if (row.root->activeInHierarchy() && row.text->text == text) return Tap(row.button);
      // A disabled NEXT marks the last page, so the search ends here and the missing row is named
      // in the failure.
      if (!c->built.next->isEnabled) break;
      if (!Tap(c->built.next)) return ::testing::AssertionFailure() << "NEXT";
    }
    return ::testing::AssertionFailure() << "no row " << text;
  }
  // Picks a file for a tile through the chooser, by taps.
  ::testing::AssertionResult PickFor(const engine::Handle<engine::Button>& tile, const std::string& file) {
    // An early return hands the failed tap's own message to the caller's assertion. The frame
    // after the tap comes before the chooser is looked for.
    if (auto tapped = Tap(tile); !tapped) return tapped;
    Frame();
    if (auto row = TapRow(file); !row) return row;
    // Chooser() can be used here without a null check because TapRow succeeds only after it has
    // found an active chooser.
    if (auto open = Tap(Chooser()->built.open); !open) return open;
    Frame();
    return ::testing::AssertionSuccess();
  }
  // Reaches the form through the card button of the identity screen, as a player does, rather than
  // switching straight to screen 4. It returns void because ASSERT macros need that, so a failure
  // here ends this helper but not the test that called it.
  void OpenForm() {
    menu()->SwitchScreen(3);
    Frame();
    ASSERT_TRUE(Tap(kyc().CninCardButton));
    Frame();
    ASSERT_TRUE(On(menu()->allScreens[4]));
  }
  BuiltKycScreen kyc() { return menu()->allScreens[3]->GetComponent<KycScreen>()->built; }
  // Rebuilds the handle set from the live controller. Just the members set below are filled, and
  // the rest of the struct keeps its defaults.
  BuiltCninForm FormHandles() {
    BuiltCninForm b;
    CninFlowController& f = Form();
    b.firstNameInput = f.firstNameInput;
    b.lastNameInput = f.lastNameInput;
    b.cninNumberInput = f.cninNumberInput;
    b.dateOfBirthInput = f.dateOfBirthInput;
    // The tile to tap is the preview picture's own object, so the button is fetched from there,
    // and the same holds for the back.
    b.frontButton = f.frontPreview->gameObject()->GetComponent<engine::Button>();
    b.backButton = f.backPreview->gameObject()->GetComponent<engine::Button>();
    b.submit = GameObject::Find(menu()->allScreens[4]->path() + "/Form/SubmitButton")->GetComponent<engine::Button>();
    return b;
  }
  int Uploads() {
    int n = 0;
    std::error_code ec;
    // A missing uploads folder sets ec and gives an end iterator, so the count is zero before
    // anything has been uploaded. An error part way ends the loop with what was counted so far.
    for (std::filesystem::directory_iterator it(data_ / "uploads", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }

  BuiltAccount account;
  std::filesystem::path folder;
};

// Follows one filing from the form to the operator and back: fill, pick two photos, submit, read
// the pending list, approve, then see the badge change. The upper-case extension and the text file
// test what the chooser lists, and the spaces around the first name test the trimming.
TEST_F(IdentityCheckTest, TwoPhotosChosenByTapsAreFiledAndTheOperatorsApprovalShowsOnTheBadge) {
  ASSERT_TRUE(SignUp("03002220001", "Hina"));
  PutPng("cnic-front.png", 200);
  PutPng("cnic-back.PNG", 90);
  Put("notes.txt", "not listed");
  OpenForm();
  BuiltCninForm f = FormHandles();
  ASSERT_TRUE(Type(f.firstNameInput, "  Hina "));
  ASSERT_TRUE(Type(f.lastNameInput, "Baloch"));
  ASSERT_TRUE(Type(f.cninNumberInput, "3520212345671"));
  ASSERT_TRUE(Type(f.dateOfBirthInput, "1994-03-21"));

  ASSERT_TRUE(PickFor(f.frontButton, "cnic-front.png"));
  EXPECT_EQ(Message(), "Front CNIC image selected.");
  // The chooser lists the folder first, then the pictures; the text file is not offered.
  ASSERT_TRUE(Tap(f.backButton));
  Frame();
  std::vector<std::string> listed;
  for (const kit::BuiltListRow& row : Chooser()->built.rows)
    if (row.root->activeInHierarchy()) listed.push_back(row.text->text);
  EXPECT_EQ(listed, (std::vector<std::string>{"Holidays/", "cnic-back.PNG", "cnic-front.png"}));
  ASSERT_TRUE(TapRow("cnic-back.PNG"));
  ASSERT_TRUE(Tap(Chooser()->built.open));
  Frame();
  EXPECT_EQ(Message(), "Back CNIC image selected.");
  EXPECT_TRUE(Form().frontPreview->image && Form().backPreview->image);

  const int before = Uploads();
  ASSERT_TRUE(Tap(f.submit));
  // Read straight after the tap with no frame between, so the front upload has to be announced by
  // the tap's own handling.
  EXPECT_EQ(Message(), "Uploading front CNIC image...");
  // The form leaves for the account screen when the filing is accepted, so arriving there serves
  // as the end of both uploads and the request.
  ASSERT_TRUE(RunUntil([&] { return On(menu()->allScreens[1]); })) << "message: " << Message();
  EXPECT_EQ(Message(), "You proceed your KYC successfully");
  EXPECT_EQ(gm->KYCStatus, "0");
  EXPECT_EQ(platform->settings().GetString("KYC_VERFIY").value_or(""), "PENDING");
  EXPECT_EQ(Uploads(), before + 2) << "front and back";
  EXPECT_EQ(Form().frontImageBytes().size(), 0u) << "the form is reset";

  // The operator sees both photos and the trimmed names, and approves.
  const std::string pending = Admin({"kyc", "pending"});
  std::smatch m;
  // The captured number is the request's id, which approve-kyc needs below. The pattern has a
  // single space between the names, so an untrimmed "  Hina " would not match.
  ASSERT_TRUE(std::regex_search(pending, m, std::regex("kyc (\\d+) account=" + gm->UserID + " name=\"Hina Baloch\"")))
      << pending;
  EXPECT_NE(pending.find("dob=1994-03-21"), std::string::npos) << pending;
  // Under review the identity check does not open again.
  menu()->SwitchScreen(3);
  EXPECT_EQ(Message(), "Your KYC verification is pending.");
  EXPECT_TRUE(On(menu()->allScreens[1]));
  // Lets the pending notice run out, so it is no longer on screen when the messages after the
  // approval are read.
  Step(MenuManager::kMessageSeconds + 0.1f);
  Admin({"approve-kyc", m[1].str()});
  // Leaves the account screen and shows it again after the approval. The wait that follows gives
  // the new status time to travel from the server to the badge.
  menu()->SwitchScreen(0);
  Frame();
  menu()->SwitchScreen(1);
  ASSERT_TRUE(RunUntil([&] { return account.kyc.status->text == "VERIFIED"; })) << account.kyc.status->text;
  EXPECT_EQ(gm->KYCStatus, "1");
  menu()->SwitchScreen(3);
  EXPECT_EQ(Message(), "Your KYC is already verified.");
}

// Shows which check answers first when several things are wrong: required fields, then the date's
// form, then the pictures. No picture has been chosen during the table, so a row that passes the
// first two checks ends at the picture message.
TEST_F(IdentityCheckTest, TheFormIsCheckedInOrderBeforeAnythingIsSent) {
  ASSERT_TRUE(SignUp("03002220002", "Iqra"));
  OpenForm();
  BuiltCninForm f = FormHandles();
  struct Case {
    const char* first;
    const char* dob;
    const char* message;
  };
  // A name of three spaces counts as empty, while spaces around a good date are trimmed: "
  // 1990-05-07 " gets past the date check and reaches the picture message. "1990-5-7" fails
  // because month and day need two digits, and "1990-05-07x" because the whole text has to match.
  for (const Case& c : std::vector<Case>{{"Iqra", "", "Please fill all required fields."},
                                         {"   ", "1990-05-07", "Please fill all required fields."},
                                         {"Iqra", "1990-5-7", "DOB must be in YYYY-MM-DD format."},
                                         {"Iqra", "07-05-1990", "DOB must be in YYYY-MM-DD format."},
                                         {"Iqra", "1990-05-07x", "DOB must be in YYYY-MM-DD format."},
                                         {"Iqra", "1990/05/07", "DOB must be in YYYY-MM-DD format."},
                                         {"Iqra", "1990-05-07", "Please upload front and back CNIC images."},
                                         {"Iqra", " 1990-05-07 ", "Please upload front and back CNIC images."}}) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.dob);
    f.firstNameInput->SetValue(c.first);
    f.lastNameInput->SetValue("Malik");
    f.cninNumberInput->SetValue("3520212345672");
    f.dateOfBirthInput->SetValue(c.dob);
    ASSERT_TRUE(Tap(f.submit));
    EXPECT_EQ(Message(), c.message);
    // A refusal must not leave the form busy, or the next row's tap on submit would be ignored.
    EXPECT_FALSE(Form().isSubmitting());
  }
  // Only the front photo: still refused.
  PutPng("front.png", 10);
  // The fields still hold the last row's values, which pass their checks, so the missing back
  // photo is the one thing left to refuse.
  ASSERT_TRUE(PickFor(f.frontButton, "front.png"));
  ASSERT_TRUE(Tap(f.submit));
  EXPECT_EQ(Message(), "Please upload front and back CNIC images.");
}

// Each bad file has a picture's name, so the chooser lists it and the form has to judge the
// contents. A good photo is chosen first, which gives every refusal something it could wrongly
// replace.
TEST_F(IdentityCheckTest, PicturesThatAreNotPicturesOrTooLargeAreRefusedBeforeUpload) {
  ASSERT_TRUE(SignUp("03002220003", "Jamila"));
  PutPng("good.png", 30);
  Put("renamed.png", "this is a text file with a picture's name\n");
  Put("empty.jpg", "");
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(8, 8, 1, 2, 3));
  // The limit is 5 x 1,048,576 = 5,242,880 bytes, so 5,242,881 is the smallest size refused.
  // Starting with a real picture keeps the file from being turned away as no picture at all.
  std::string big(png.begin(), png.end());
  big.resize(5'242'881, '\0');  // a real picture's start, one byte over the limit
  Put("huge.png", big);
  OpenForm();
  BuiltCninForm f = FormHandles();
  ASSERT_TRUE(PickFor(f.frontButton, "good.png"));
  // A copy, not a reference, so the later comparisons would notice a change inside the form.
  const std::vector<uint8_t> kept = Form().frontImageBytes();
  ASSERT_FALSE(kept.empty());
  const int before = Uploads();
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"renamed.png", "Please choose a PNG or JPEG picture."},
                                         {"empty.jpg", "Unable to load selected image."},
                                         {"huge.png", "Image must be 5MB or less."}}) {
    SCOPED_TRACE(c.file);
    // Waits out the message of the pick before, so the text read below has to come from this one.
    Step(MenuManager::kMessageSeconds + 0.1f);
    ASSERT_TRUE(PickFor(f.frontButton, c.file));
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(Form().frontImageBytes(), kept) << "the earlier photo is kept";
  }
  // A cancelled pick changes nothing either.
  ASSERT_TRUE(Tap(f.backButton));
  Frame();
  ASSERT_TRUE(Tap(Chooser()->built.cancel));
  Frame();
  EXPECT_EQ(Message(), "Image selection cancelled.");
  EXPECT_TRUE(Form().backImageBytes().empty());
  EXPECT_EQ(Uploads(), before) << "nothing was sent";
}

// Takes the older form through its states: no kind chosen, kind chosen, photo uploaded, fields
// filled, request sent. Proceed is tapped at several of these points, which shows that the photo
// is asked for before the fields are checked.
TEST_F(IdentityCheckTest, TheOlderDocumentFormSendsTheChosenKindWithItsPhoto) {
  ASSERT_TRUE(SignUp("03002220005", "Lubna"));
  PutPng("pan.png", 77);
  KYCManager& form = *menu()->KYCPanel->GetComponent<KYCManager>();
  menu()->SwitchScreen(3);
  Frame();
  ASSERT_TRUE(Tap(kyc().OtherDocumentButton));
  Step(0.4f);
  ASSERT_TRUE(On(menu()->KYCPanel));
  EXPECT_TRUE(gm->KYC) << "the picker is in document mode";
  EXPECT_EQ(form.lbDocsType->text, "...");
  EXPECT_FALSE(form.InputComponents->activeSelf());
  auto proceed = engine::Handle<engine::Button>(
      menu()->KYCPanel->child("Popup/Body/Proceed")->GetComponent<engine::Button>());
  ASSERT_TRUE(Tap(proceed));
  EXPECT_EQ(Message(), "Please Upload the License Image");
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(
      menu()->KYCPanel->child("Popup/Body/SelectType_1/DocumentType")->GetComponent<engine::Button>())));
  Frame();
  ASSERT_TRUE(form.LicenseUI->activeSelf());
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(form.LicenseUI->child("PanCard")->GetComponent<engine::Button>())));
  Frame();
  EXPECT_EQ(form.lbDocsType->text, "PanCard");
  EXPECT_EQ(form.lbUploadDesc->text, "*Please upload front PanCard image.");
  EXPECT_TRUE(form.LicenseUI->child("PanCard/On")->activeSelf());
  EXPECT_FALSE(form.LicenseUI->child("VoterCard/On")->activeSelf());
  // The kind decides which number field is shown: PanCard uses entry 1, so the number is later
  // typed there and entry 0 stays hidden.
  EXPECT_TRUE(form.numberInputList[1]->gameObject()->activeInHierarchy());
  EXPECT_FALSE(form.numberInputList[0]->gameObject()->activeInHierarchy());
  // The photo, by taps in the chooser: kept and uploaded at once by the picker.
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(form.InputComponents->child("UploadButton")->GetComponent<engine::Button>())));
  Frame();
  ASSERT_TRUE(TapRow("pan.png"));
  ASSERT_TRUE(Tap(Chooser()->built.open));
  // The address arrives with the upload's answer, before Proceed is tapped again. By then document
  // mode is off, as the check on KYC below shows.
  ASSERT_TRUE(RunUntil([&] { return !gm->KYCImageURL.empty(); }));
  EXPECT_TRUE(gm->KYCImage);
  EXPECT_FALSE(gm->KYC);
  ASSERT_TRUE(Tap(proceed));
  EXPECT_EQ(Message(), "Please Check the Input Field Again");
  form.inputFirstName->SetValue("Lubna");
  form.inputLastName->SetValue("Rana");
  form.inputBirth->SetValue("1989-12-01");
  form.numberInputList[1]->SetValue("ABCDE1234F");
  ASSERT_TRUE(Tap(proceed));
  ASSERT_TRUE(RunUntil([&] { return Message() == "You proceed your KYC successfully"; })) << Message();
  EXPECT_EQ(platform->settings().GetString("KYC_VERFIY").value_or(""), "PENDING");
  Step(0.5f);
  EXPECT_FALSE(On(menu()->KYCPanel));
  EXPECT_TRUE(On(menu()->HomePanel));
  EXPECT_FALSE(gm->KYC);
  EXPECT_FALSE(On(menu()->allScreens[3])) << "home alone";
  const std::string pending = Admin({"kyc", "pending"});
  // The operator's line carries the chosen kind as the label of the number, so a wrong kind or a
  // number from another field would fail this search.
  EXPECT_NE(pending.find("account=" + gm->UserID + " name=\"Lubna Rana\" dob=1989-12-01 PanCard=ABCDE1234F"),
            std::string::npos)
      << pending;
}

// This form has one name field and the request needs a first and a last name, so "Maha Noor" is
// filed as "Maha Noor Maha Noor". The photo is again asked for first, and a name without number
// and date is refused.
TEST_F(IdentityCheckTest, TheCardFormSendsTheFullNameAsBothNames) {
  ASSERT_TRUE(SignUp("03002220006", "Maha"));
  PutPng("card.png", 12);
  menu()->SwitchScreen(5);
  Frame();
  SubmitButton& submit = *menu()->allScreens[5]->child("Form/SubmitButton")->GetComponent<SubmitButton>();
  auto button = engine::Handle<engine::Button>(submit.gameObject()->GetComponent<engine::Button>());
  ASSERT_TRUE(Tap(button));
  EXPECT_EQ(Message(), "Please Upload the Image");
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(
      menu()->allScreens[5]->child("Form/PhotoButton")->GetComponent<engine::Button>())));
  Frame();
  ASSERT_TRUE(TapRow("card.png"));
  ASSERT_TRUE(Tap(Chooser()->built.open));
  ASSERT_TRUE(RunUntil([&] { return !gm->KYCImageURL.empty(); }));
  Frame();
  EXPECT_EQ(submit.preview->image, gm->KYCImage) << "the photo shows on the form";
  ASSERT_TRUE(Type(submit.fullNameInput, "Maha Noor"));
  ASSERT_TRUE(Tap(button));
  EXPECT_EQ(Message(), "Please Check the Input Field Again");
  ASSERT_TRUE(Type(submit.aadharNumberInput, "PK12345"));
  ASSERT_TRUE(Type(submit.dateOfBirthInput, "2001-02-03"));
  ASSERT_TRUE(Tap(button));
  ASSERT_TRUE(RunUntil([&] { return Message() == "KYC data updated successfully."; })) << Message();
  EXPECT_EQ(submit.fullNameInput->value, "");
  EXPECT_NE(Admin({"kyc", "pending"}).find("account=" + gm->UserID + " name=\"Maha Noor Maha Noor\""),
            std::string::npos);
  // A second filing is refused by the server, and said so, not as an update.
  Step(MenuManager::kMessageSeconds + 0.1f);
  // The accepted filing emptied the form, so the fields are filled again before the second try.
  submit.fullNameInput->SetValue("Maha Noor");
  submit.aadharNumberInput->SetValue("PK12345");
  submit.dateOfBirthInput->SetValue("2001-02-03");
  ASSERT_TRUE(Tap(button));
  // The earlier success notice has run out by now, so the first text to appear belongs to this
  // second try.
  ASSERT_TRUE(RunUntil([&] { return !Message().empty(); }));
  EXPECT_NE(Message(), "KYC data updated successfully.");
  EXPECT_EQ(submit.fullNameInput->value, "Maha Noor") << "the form stays filled";
}

}  // namespace
}  // namespace wallet_test
