// The address-book commands of the client, run in process on a data folder of their own:
// what each prints and changes, passwords kept out of every output, and files that cannot
// be read changing nothing.
#include <gtest/gtest.h>

#include <regex>

#include "cli_run.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/xml_file.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using cli::ExitStatus;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first line of a command's output, which for add and add-group is the new ID. Text without a
// newline is returned whole, because find gives npos.
std::string Line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Each test gets its own CliRunner, so the address book starts out empty.
class BookCommandsTest : public ::testing::Test {
 protected:
  // Runs the command and expects it to succeed; returns its output.
  std::string Ok(std::vector<std::string> arguments, bool json = false,
                 const std::string& input = {}) {
    const testing::CliResult result = cli_.Run(std::move(arguments), json, input);
    // EXPECT rather than ASSERT, so a failed command still returns its output and the test goes
    // on.
    EXPECT_EQ(result.status, ExitStatus::kDone) << result.err;
    return result.out;
  }
  // The address book as the console would load it.
  std::unique_ptr<TQRVConnectionManager> Book() const {
    auto book = std::make_unique<TQRVConnectionManager>(cli_.BookPath());
    const AddressBookResult loaded = book->LoadConnections();
    // kMissing counts as a load here, since a test may read the book before any command has
    // written it.
    EXPECT_TRUE(loaded || loaded.status == AddressBookStatus::kMissing) << loaded.description;
    return book;
  }

  testing::CliRunner cli_;
};

TEST_F(BookCommandsTest, AddListShowAndRemove) {
  const std::string group = Line(Ok({"book", "add-group", "--caption", "Office"}));
  // Each add prints its ID first, so IDs chain: the group's ID becomes the sub-group's --parent,
  // and the sub-group's ID becomes the entry's --group.
  const std::string sub = Line(Ok({"book", "add-group", "--parent", group, "--caption", "Lab"}));
  const std::string lab = Line(Ok({"book", "add", "--caption", "Lab PC", "--host", "127.0.0.5",
                                   "--port", "5651", "--group", sub, "--auto-login"}));
  const std::string gateway =
      Line(Ok({"book", "add", "--host", "127.0.0.1", "--caption", " Gateway "}));
  const std::string relayed = Line(Ok(
      {"book", "add", "--caption", "Behind", "--host", "127.0.0.7", "--cascade-host", "gateway"}));
  for (const auto& id : {group, sub, lab, gateway, relayed})
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(\{[0-9A-F-]{36}\})"))) << id;

  const auto book = Book();
  const auto labRecord = book->ConnectionByInternalID(lab);
  ASSERT_NE(labRecord, nullptr);
  EXPECT_EQ(labRecord->Settings()->Caption, "Lab PC");
  EXPECT_EQ(labRecord->Settings()->PeerHost, "127.0.0.5");
  EXPECT_EQ(labRecord->Settings()->FPort, 5651);
  EXPECT_EQ(labRecord->Settings()->FParentGroupId, sub);
  EXPECT_TRUE(labRecord->Settings()->AutoLogin);
  EXPECT_EQ(labRecord->Settings()->RenderMode, 1);  // the options' defaults of a new entry
  EXPECT_EQ(book->ConnectionByInternalID(gateway)->Settings()->Caption, "Gateway");
  EXPECT_EQ(book->ConnectionByInternalID(gateway)->Settings()->FPort, 5650);
  EXPECT_TRUE(book->ConnectionByInternalID(relayed)->Settings()->UseCascadeConnect());
  EXPECT_EQ(book->ConnectionByInternalID(relayed)->Settings()->FCascadeHost, gateway);
  EXPECT_EQ(book->GetGroupById(sub)->FParentGroupId, group);

  const std::string list = Ok({"book", "list"});
  // The list shows the group as a path of captions from the top group down.
  EXPECT_TRUE(Contains(list, "Lab PC   127.0.0.5  5651  Office / Lab")) << list;
  const std::string json = Ok({"book", "list"}, true);
  EXPECT_TRUE(Contains(json, "{\"internal_id\":\"" + lab +
                                 "\",\"caption\":\"Lab PC\",\"host\":\"127.0.0.5\",\"port\":5651,"
                                 "\"group_id\":\"" +
                                 sub + "\",\"group\":\"Office / Lab\"}"))
      << json;
  const std::string groups = Ok({"book", "groups"});
  EXPECT_TRUE(Contains(groups, group + "  Office  0")) << groups;
  // The lines are matched with their exact spacing, so any change to the column layout fails here.
  EXPECT_TRUE(Contains(groups, sub + "    Lab   1")) << groups;
  // show finds an entry by caption regardless of case.
  EXPECT_TRUE(Contains(Ok({"book", "show", "LAB pc"}), "auto_login: true"));
  EXPECT_TRUE(Contains(Ok({"book", "show", lab}, true), "\"port\":5651"));

  // remove echoes the removed ID and the caption as stored. A second remove by the same ID fails,
  // because the entry is gone.
  EXPECT_EQ(Line(Ok({"book", "remove", "lab pc"})), "removed " + lab + " \"Lab PC\"");
  EXPECT_EQ(Book()->ConnectionByInternalID(lab), nullptr);
  EXPECT_EQ(cli_.Run({"book", "remove", lab}).status, ExitStatus::kFailed);
}

// A console keeps the address book open while the client changes it: the console's saves
// keep the client's additions and removals, and the client's runs keep the console's edits.
TEST_F(BookCommandsTest, TheClientAndARunningConsoleKeepEachOthersChanges) {
  const std::string lab = Line(Ok({"book", "add", "--caption", "Lab PC", "--host", "127.0.0.5"}));
  const std::string gateway =
      Line(Ok({"book", "add", "--caption", "Gateway", "--host", "127.0.0.1"}));
  // The console's manager is loaded before the client's next change, so it holds a stale copy of
  // the book.
  const auto console = Book();

  EXPECT_EQ(Line(Ok({"book", "remove", "lab pc"})), "removed " + lab + " \"Lab PC\"");
  console->ConnectionByInternalID(gateway)->Edit(
      [](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.9"; });
  // The client removed "Lab PC" after the console loaded. The save drops it from the console's
  // copy instead of writing it back, counts it in removedConnections and still writes the
  // console's own edit of the gateway.
  const AddressBookResult saved = console->SaveConnections();
  ASSERT_TRUE(saved) << saved.description;
  EXPECT_EQ(saved.removedConnections, 1u);
  EXPECT_EQ(console->ConnectionByInternalID(lab), nullptr);
  const std::string list = Ok({"book", "list"});
  EXPECT_FALSE(Contains(list, "Lab PC")) << list;
  EXPECT_TRUE(Contains(list, "127.0.0.9")) << list;

  // The client adds an entry while the console adds its own: the console's save keeps both;
  // the client then removes its entry again, and the console's next save does not bring it
  // back.
  Ok({"book", "add", "--caption", "New", "--host", "127.0.0.3"});
  auto record = console->NewConnection();
  record->Edit([](ConnectionSettings& settings) { settings.Caption = "From the console"; });
  console->AddConnection(record);
  const AddressBookResult both = console->SaveConnections();
  ASSERT_TRUE(both) << both.description;
  // takenOverConnections counts the client's "New" entry, which the console's save keeps beside
  // its own addition.
  EXPECT_EQ(both.takenOverConnections, 1u);
  Ok({"book", "remove", "new"});
  ASSERT_TRUE(console->SaveConnections());
  const std::string after = Ok({"book", "list"});
  EXPECT_TRUE(Contains(after, "From the console")) << after;
  // "New " with its trailing space is matched so that only that caption's column is found.
  EXPECT_FALSE(Contains(after, "New ")) << after;
  EXPECT_EQ(console->ConnectionsByCaption("New").size(), 0u);
}

TEST_F(BookCommandsTest, WhatAddRefuses) {
  // "Twin" exists first, so the duplicate-name warning can be checked at the end.
  Ok({"book", "add", "--caption", "Twin", "--host", "127.0.0.2"});
  struct Case {
    std::vector<std::string> arguments;
    ExitStatus status;
    const char* message;
  };
  const Case cases[] = {
      {{"book", "add", "--host", "127.0.0.2"}, ExitStatus::kUsage, "--caption is required"},
      {{"book", "add", "--caption", " ", "--host", "127.0.0.2"},
       ExitStatus::kUsage,
       "--caption is empty"},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2:5651"},
       ExitStatus::kUsage,
       "give a port with --port"},
      {{"book", "add", "--caption", "x", "--host", "two words"},
       ExitStatus::kUsage,
       "not a host name"},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2", "--port", "0"},
       ExitStatus::kUsage,
       "--port must be"},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2", "--password", "pw"},
       ExitStatus::kUsage,
       "only with --save-password"},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2", "--group", "{NONE}"},
       ExitStatus::kFailed,
       "no group \"{NONE}\""},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2", "--cascade-host", "nowhere"},
       ExitStatus::kFailed,
       "no entry \"nowhere\""},
      {{"book", "add", "--caption", "x", "--host", "127.0.0.2", "--cascade-host", "127.0.0.3"},
       ExitStatus::kFailed,
       "no entry \"127.0.0.3\""},
      {{"book", "add-group", "--caption", "x", "--parent", "{NONE}"},
       ExitStatus::kFailed,
       "no group \"{NONE}\""},
  };
  // None of the refused commands may change the book file's bytes or print to standard output.
  const std::string before = testing::ReadFileBytes(cli_.BookPath());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const testing::CliResult result = cli_.Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_TRUE(testing::ReadFileBytes(cli_.BookPath()) == before);
  // A second entry of the same name is added, with a warning.
  const testing::CliResult twin = cli_.Run({"book", "add", "--caption", "twin", "--host", "h"});
  EXPECT_EQ(twin.status, ExitStatus::kDone);
  EXPECT_TRUE(Contains(twin.err, "another entry is named \"twin\"")) << twin.err;
  EXPECT_EQ(cli_.Run({"book", "show", "TWIN"}).status, ExitStatus::kUsage);
}

TEST_F(BookCommandsTest, PasswordsAreSavedEncryptedAndNeverShown) {
  const std::string secret = "S3cret-pw!";
  const auto file = cli_.Temp().Write("pw.txt", secret + "\n");
  // The same password comes from three sources: standard input ("-"), a file, and the --password=
  // form.
  const std::string fromStdin = Line(Ok({"book", "add", "--caption", "a", "--host", "127.0.0.2",
                                         "--password", "-", "--save-password"},
                                        false, secret + "\n"));
  const std::string fromFile = Line(Ok({"book", "add", "--caption", "b", "--host", "127.0.0.3",
                                        "--save-password", "--password-file", file.string()}));
  const std::string fromLine = Line(Ok({"book", "add", "--caption", "c", "--host", "127.0.0.4",
                                        "--password=" + secret, "--save-password"}));
  const auto book = Book();
  for (const auto& id : {fromStdin, fromFile, fromLine}) {
    EXPECT_EQ(book->ConnectionByInternalID(id)->GetPassword(), secret) << id;
    EXPECT_TRUE(book->ConnectionByInternalID(id)->Settings()->SavePassword);
  }
  // On a system with POSIX permissions the book is readable and writable only by its owner, and
  // the data folder is open only to its owner.
  EXPECT_EQ(fs::status(cli_.BookPath()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(cli_.DataFolder()).permissions() & fs::perms::mask, fs::perms::owner_all);
  // Neither the file nor any output holds the password in plain text.
  EXPECT_FALSE(
      Contains(testing::ReadFileBytes(cli_.BookPath()), testing::Utf16LeFile(secret).substr(2)));
  for (const bool json : {false, true}) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"book", "list"}, {"book", "show", "a"}, {"book", "show", "b"}, {"book", "groups"}}) {
      const testing::CliResult result = cli_.Run(arguments, json);
      EXPECT_FALSE(Contains(result.out + result.err, secret));
      // Besides the plain password, the saved FPassword form must not reach standard output
      // either.
      EXPECT_FALSE(
          Contains(result.out, book->ConnectionByInternalID(fromLine)->Settings()->FPassword));
    }
  }
}

TEST_F(BookCommandsTest, ImportMergeAndExport) {
  Ok({"book", "add", "--caption", "Local", "--host", "127.0.0.2"});
  const fs::path exported = cli_.Temp().Path() / "exported.xml";
  EXPECT_EQ(Line(Ok({"book", "export", exported.string()})),
            "exported 1 entries and 0 groups to " + exported.string());
  EXPECT_EQ(fs::status(exported).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_TRUE(
      Contains(Ok({"book", "merge", exported.string()}, true),
               "{\"merged\":{\"file\":\"" + exported.string() + "\",\"entries\":1,\"groups\":0}}"));
  // merge adds the file's entry beside the existing one, which gives two entries.
  EXPECT_EQ(Book()->Connections().size(), 2u);

  Ok({"book", "add-group", "--caption", "Only here"});
  // import replaces the whole book: the group just added disappears and only the file's single
  // entry is left.
  EXPECT_EQ(Line(Ok({"book", "import", exported.string()})),
            "imported 1 entries and 0 groups from " + exported.string());
  EXPECT_EQ(Book()->Connections().size(), 1u);
  EXPECT_TRUE(Book()->Groups().empty());
}

TEST_F(BookCommandsTest, AFileThatCannotBeImportedChangesNothing) {
  Ok({"book", "add", "--caption", "Local", "--host", "127.0.0.2"});
  const std::string before = testing::ReadFileBytes(cli_.BookPath());
  // A file cut off mid-tag, a file with an older version number and a file that does not exist
  // must all fail in both import and merge.
  const auto damaged = cli_.Temp().Write("damaged.xml", "<address_book version=\"4120\"><gro");
  const auto old = cli_.Temp().Write("old.xml", "<address_book version=\"3000\"/>");
  for (const auto& command : {"import", "merge"}) {
    for (const fs::path& file : {damaged, old, cli_.Temp().Path() / "absent.xml"}) {
      SCOPED_TRACE(std::string(command) + " " + file.string());
      const testing::CliResult result = cli_.Run({"book", command, file.string()});
      EXPECT_EQ(result.status, ExitStatus::kFailed);
      EXPECT_TRUE(Contains(result.err, "the address book was not changed")) << result.err;
      EXPECT_TRUE(testing::ReadFileBytes(cli_.BookPath()) == before);
    }
  }
}

TEST_F(BookCommandsTest, ADamagedAddressBookEndsTheCommandAndIsKept) {
  // The data folder is created so the damaged book can be written where the client looks for it.
  fs::create_directories(cli_.DataFolder());
  testing::WriteFileBytes(cli_.BookPath(), "not an address book at all");
  const testing::CliResult result = cli_.Run({"book", "add", "--caption", "x", "--host", "h"});
  EXPECT_EQ(result.status, ExitStatus::kFailed);
  EXPECT_TRUE(Contains(result.err, "Unable to open file " + cli_.BookPath().string()))
      << result.err;
  // Kept aside; the command added nothing.
  const auto entries = testing::FolderEntries(cli_.DataFolder());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].rfind("connections_3.4.xml.damaged-", 0), 0u) << entries[0];
  EXPECT_EQ(testing::ReadFileBytes(cli_.DataFolder() / entries[0]), "not an address book at all");
}

TEST_F(BookCommandsTest, CaptionsCannotDriveTheTerminal) {
  // A hostile file's caption with an escape sequence and a line break.
  const std::string hostile = "evil\x1B]0;owned\x07\nname";
  auto book = Book();
  auto record = book->NewConnection();
  record->Edit([&](ConnectionSettings& settings) {
    settings.Caption = hostile;
    settings.PeerHost = "127.0.0.2";
  });
  book->AddConnection(record);
  ASSERT_TRUE(book->SaveConnections());
  const std::string list = Ok({"book", "list"});
  EXPECT_FALSE(Contains(list, "\x1B"));
  EXPECT_TRUE(Contains(list, "evil?]0;owned??name")) << list;
  EXPECT_TRUE(Contains(Ok({"book", "list"}, true), "evil\\u001B]0;owned\\u0007\\nname"));
}

}  // namespace
}  // namespace qrv
