// The address book's file format: the exact bytes written for groups and entries, and how
// each element is read back — missing, malformed, reordered or repeated elements, the
// version check, and the fields that are read through their setters.
#include <gtest/gtest.h>

#include <functional>

#include "core/addressbook/address_book_document.h"
#include "core/addressbook/address_book_format.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/uid.h"
#include "core/addressbook/xml_file.h"
#include "core/base/error.h"
#include "stored_fields.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Every expected file starts with this declaration, which names UTF-16 as the encoding; the
// expected bytes are then produced by testing::Utf16LeFile rather than typed as UTF-16.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

std::shared_ptr<const PasswordCipher> Cipher() {
  // One cipher with a fixed key is built once and shared by every record in these tests. That
  // keeps the encrypted Pwd texts in the expected elements the same from case to case.
  static const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
  return cipher;
}

// A record with a value unlike its default in every stored field.
std::shared_ptr<TQRVConnection> FullRecord() {
  // The record is filled in several Edit calls. PeerIP, MAC and the internal identity are set
  // between them through their own setters or members, not inside the settings.
  auto record = TQRVConnection::Create(Cipher());
  record->Edit([&](ConnectionSettings& settings) {
    settings.FParentGroupId = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
    // The ampersand and angle brackets test escaping in element text; they must be written as
    // &amp;, &lt; and &gt; in kFullRecordElement.
    settings.Caption = "Lab & <Test>";
  });
  record->SetPeerIP("127.0.0.10");
  record->Edit([&](ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.11";
    settings.FPort = 5655;
    settings.RenderMode = 3;
    settings.CPUUsage = 2;
    settings.ColorDepth = 6;
    // The password is given in its already encrypted form and written to Pwd unchanged. Reading it
    // back through the same cipher must give "S3cret!".
    settings.FPassword = "2WQ5SuZIxdg=";
    settings.FAdvMouseScroll = false;
    settings.ConstProportions = false;
    settings.SavePassword = true;
    settings.AutoLogin = true;
    // 2 | 32 | 64 is 98, the value the element stores in Flags. Bits 1 and 8 are avoided because
    // the reader drops them.
    settings.SetFlags(2 | 32 | 64);
    settings.FChacheMode = 1;
    settings.FLocalCursorMode = 2;
    settings.FRemoteCursorMode = 1;
    // Cascading is switched on through its setter before the host is filled in, so the host shown
    // in the element belongs to an active cascade.
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "{9B8A7C6D-5E4F-4A3B-9C2D-1E0F2A3B4C5D}";
  });
  // The blanks around the identity check that it is trimmed on writing; the element holds it
  // without them, and the reader comparison below trims the original to match.
  record->FInternalID = "  {11111111-2222-4333-8444-555555555555} ";
  record->Edit([&](ConnectionSettings& settings) {
    settings.FLoginList = "administrator,\"Jane Doe\"";
    settings.FDomainList = "WORKGROUP,CORP";
    settings.FBlankScreenList = {"Back soon", "Maintenance"};
    settings.FFPS = 20;
    settings.FAllowCallback = true;
  });
  // The MAC goes through its setter and is written as the same twelve hex digits in the mac
  // element.
  record->SetMAC("00155D0A1B2C");
  record->Edit([&](ConnectionSettings& settings) {
    settings.FLockOnDisconnect = true;
    settings.FDisplayIndex = 1;
    settings.FDisableDnD = true;
    settings.FWindowWidth = 1280;
    settings.FWindowHeight = 800;
    settings.FWindowLeft = -40;
    settings.FWindowTop = 30;
    settings.FRdpUser = "jane";
    // The RDP password is plain text here. The element holds it as base64 of its UTF-16LE bytes,
    // not through the cipher used for Pwd.
    settings.FRdpPassword = "rdp-Pa55";
    settings.FRdpSavePassword = true;
    settings.FRdpScreenWidth = 1920;
    settings.FRdpScreenHeight = 1080;
    settings.FRdpColorMode = 32;
    settings.FRdpFullScreen = true;
    settings.FRdpThemes = true;
    settings.FRdpAllowAnimation = true;
    settings.FRdpBitmapCaching = true;
    settings.FRdpDesktopBackground = true;
    settings.FRdpShowWindowContent = true;
    settings.FRdpPort = 3390;
    settings.FRdpStretch = true;
  });
  // Every field differs from its default, so a writer or reader that skipped a field would show up
  // as a mismatch.
  return record;
}

// The full record's element, typed from the file format's table. Base64 fields were worked
// out by hand from the UTF-16LE bytes of their texts.
constexpr const char* kFullRecordElement =
    "<connection parent_group_id=\"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}\">"
    "<Caption>Lab &amp; &lt;Test&gt;</Caption>"
    "<PeerIP>127.0.0.10</PeerIP>"
    "<PeerHost>127.0.0.11</PeerHost>"
    "<Port>5655</Port>"
    "<RenderMode>3</RenderMode>"
    "<CPUUsage>2</CPUUsage>"
    "<ColorDepth>6</ColorDepth>"
    "<Pwd>2WQ5SuZIxdg=</Pwd>"
    "<AdvMouseSroll>false</AdvMouseSroll>"
    "<ConstProportions>false</ConstProportions>"
    "<SavePass>true</SavePass>"
    "<AutoLogin>true</AutoLogin>"
    "<Flags>98</Flags>"
    "<ChacheMode>1</ChacheMode>"
    "<LocalCursorMode>2</LocalCursorMode>"
    "<RemoteCursorMode>1</RemoteCursorMode>"
    "<UseCascadeConnect>true</UseCascadeConnect>"
    "<CascadeHost>{9B8A7C6D-5E4F-4A3B-9C2D-1E0F2A3B4C5D}</CascadeHost>"
    "<InternalID>{11111111-2222-4333-8444-555555555555}</InternalID>"
    "<LoginList>administrator,\"Jane Doe\"</LoginList>"
    "<DomainList>WORKGROUP,CORP</DomainList>"
    // "\"Back soon\",Maintenance"
    "<blank_screen_text>IgBCAGEAYwBrACAAcwBvAG8AbgAiACwATQBhAGkAbgB0AGUAbgBhAG4AYwBlAA=="
    "</blank_screen_text>"
    "<fps>20</fps>"
    "<allow_callback>true</allow_callback>"
    "<mac>00155D0A1B2C</mac>"
    "<lock_on_disconnect>true</lock_on_disconnect>"
    "<display_index>1</display_index>"
    "<disable_dnd>true</disable_dnd>"
    "<window_width>1280</window_width>"
    "<window_height>800</window_height>"
    "<window_left>-40</window_left>"
    "<window_top>30</window_top>"
    "<rdp_user>jane</rdp_user>"
    "<rdp_password>cgBkAHAALQBQAGEANQA1AA==</rdp_password>"  // "rdp-Pa55"
    "<rdp_save_password>true</rdp_save_password>"
    "<rdp_screen_width>1920</rdp_screen_width>"
    "<rdp_screen_height>1080</rdp_screen_height>"
    "<rdp_color_mode>32</rdp_color_mode>"
    "<rdp_full_screen>true</rdp_full_screen>"
    "<rdp_themes>true</rdp_themes>"
    "<rdp_allow_animation>true</rdp_allow_animation>"
    "<rdp_bitmap_caching>true</rdp_bitmap_caching>"
    "<rdp_desktop_background>true</rdp_desktop_background>"
    "<rdp_show_window_content>true</rdp_show_window_content>"
    "<rdp_port>3390</rdp_port>"
    "<rdp_stretch>true</rdp_stretch>"
    "</connection>";

// A new record's element: the defaults of a new record, empty texts as empty elements, the
// encrypted empty password.
std::string DefaultRecordElement(const std::string& internalId) {
  // Port is written as 0 here, but reading 0 gives the default port passed to ReadAddressBook.
  // Empty texts such as Caption and mac appear as self-closing elements.
  return "<connection parent_group_id=\"\">"
         "<Caption/><PeerIP/><PeerHost/><Port>0</Port><RenderMode>0</RenderMode>"
         "<CPUUsage>1</CPUUsage><ColorDepth>5</ColorDepth><Pwd>fJ8YObT4rFg=</Pwd>"
         "<AdvMouseSroll>true</AdvMouseSroll><ConstProportions>true</ConstProportions>"
         "<SavePass>false</SavePass><AutoLogin>false</AutoLogin><Flags>0</Flags>"
         "<ChacheMode>0</ChacheMode><LocalCursorMode>0</LocalCursorMode>"
         "<RemoteCursorMode>0</RemoteCursorMode><UseCascadeConnect>false</UseCascadeConnect>"
         "<CascadeHost/><InternalID>" +
         internalId +
         "</InternalID><LoginList/><DomainList/><blank_screen_text/><fps>15</fps>"
         "<allow_callback>false</allow_callback><mac/>"
         "<lock_on_disconnect>false</lock_on_disconnect><display_index>-1</display_index>"
         "<disable_dnd>false</disable_dnd><window_width>0</window_width>"
         "<window_height>0</window_height><window_left>0</window_left>"
         "<window_top>0</window_top><rdp_user/><rdp_password/>"
         "<rdp_save_password>false</rdp_save_password>"
         "<rdp_screen_width>800</rdp_screen_width><rdp_screen_height>600</rdp_screen_height>"
         "<rdp_color_mode>16</rdp_color_mode><rdp_full_screen>false</rdp_full_screen>"
         "<rdp_themes>false</rdp_themes><rdp_allow_animation>false</rdp_allow_animation>"
         "<rdp_bitmap_caching>false</rdp_bitmap_caching>"
         "<rdp_desktop_background>false</rdp_desktop_background>"
         "<rdp_show_window_content>false</rdp_show_window_content><rdp_port>3389</rdp_port>"
         "<rdp_stretch>false</rdp_stretch></connection>";
}

// Builds a fresh document, writes two groups and two records, and compares the whole file byte for
// byte with the format.
TEST(AddressBookWriterTest, WritesGroupsAndEntriesExactlyAsTheFormatSays) {
  auto head = TQRVGroup::Create();
  head->FGroupId = "{6F1C2A3B-4D5E-4F60-8172-839A4B5C6D7E}";
  head->FCaption = "Head office";
  // The branch has no caption, so it must be written as an empty caption element. Its parent
  // attribute names the head group.
  auto branch = TQRVGroup::Create();
  branch->FGroupId = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
  branch->FParentGroupId = head->FGroupId;
  // A new record's internal identity is generated, so the expected element takes it from the
  // record instead of a fixed text.
  auto fresh = TQRVConnection::Create(Cipher());

  pugi::xml_document document;
  // StartAddressBookDocument creates the root with version 4120 and the two list elements that
  // AddressBookFileBytes fills in.
  StartAddressBookDocument(document);

  // Groups come first, then the connections in the order given, and the file ends with CR LF after
  // the root's closing tag.
  const std::string expected =
      std::string(kDeclaration) +
      "<address_book version=\"4120\"><groups>"
      "<group id=\"{6F1C2A3B-4D5E-4F60-8172-839A4B5C6D7E}\" parent_group_id=\"\">"
      "<caption>Head office</caption></group>"
      "<group id=\"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}\" "
      "parent_group_id=\"{6F1C2A3B-4D5E-4F60-8172-839A4B5C6D7E}\"><caption/></group>"
      "</groups><connections>" +
      kFullRecordElement + DefaultRecordElement(fresh->FInternalID) +
      "</connections></address_book>\r\n";
  // The full record is built anew here, so its internal identity still carries the blanks that the
  // writer must trim.
  EXPECT_EQ(AddressBookFileBytes(document, {head, branch}, {FullRecord(), fresh}),
            testing::Utf16LeFile(expected));
}

TEST(AddressBookWriterTest, RewritesOnlyTheTwoListsAndKeepsEverythingElse) {
  pugi::xml_document document;
  // parse_comments is needed so the comment node survives loading; without it the comment would
  // vanish before writing and the check that it is kept would prove nothing.
  ASSERT_TRUE(document.load_string(
      "<address_book version=\"4000\" owner=\"ops\"><map><layers/></map>"
      "<connections><connection><Caption>old</Caption></connection></connections>"
      "<!-- kept --><groups><group id=\"old\"/></groups><extra a=\"1\">text</extra>"
      "</address_book>",
      pugi::parse_default | pugi::parse_comments));
  // The lists are emptied in place; the root's attributes, the map, the comment and the
  // unknown element stay where they were. The version is never rewritten.
  EXPECT_EQ(AddressBookFileBytes(document, {}, {}),
            testing::Utf16LeFile(std::string(kDeclaration) +
                                 "<address_book version=\"4000\" owner=\"ops\"><map><layers/>"
                                 "</map><connections/><!-- kept --><groups/><extra a=\"1\">"
                                 "text</extra></address_book>\r\n"));
}

// Covers how control characters, markup characters and non-ASCII text are escaped and encoded. It
// then checks that a round trip through ParseXmlBytes and ReadAddressBook gives the same texts
// back.
TEST(AddressBookWriterTest, EscapesWhatXmlRequiresAndWritesUtf16) {
  auto group = TQRVGroup::Create();
  group->FGroupId = "{G}";
  group->FParentGroupId = "a\"<>&'\tb";
  // The caption mixes every kind of character the writer treats differently: markup characters,
  // tab, CR and LF kept, and control bytes such as 0x01 and 0x1F written as references. 0x7F is
  // kept as it is.
  group->FCaption = "x<y>&\"'\t\r\n\x01\x1F\x7F";
  pugi::xml_document document;
  StartAddressBookDocument(document);
  // Attribute: quote, "<" and "&" escaped, ">" and the apostrophe as they are, every control
  // character as a reference. Text: "<", ">" and "&" escaped, tab, CR and LF as they are.
  const std::string expected =
      testing::Utf16LeFile(std::string(kDeclaration) +
                           "<address_book version=\"4120\"><groups><group id=\"{G}\" "
                           "parent_group_id=\"a&quot;&lt;>&amp;'&#09;b\"><caption>"
                           "x&lt;y&gt;&amp;\"'\t\r\n&#01;&#31;\x7F</caption></group></groups>"
                           "<connections/></address_book>\r\n");
  EXPECT_EQ(AddressBookFileBytes(document, {group}, {}), expected);

  // Beyond ASCII: U+00FC as one code unit, U+1F600 as the surrogates D83D DE00; a byte that
  // is not UTF-8 as U+FFFD.
  group->FParentGroupId = "";
  group->FCaption = "\xC3\xBC\xF0\x9F\x98\x80\xFF";
  // The same document is written again; AddressBookFileBytes replaces the group list each time
  // rather than adding to it.
  const std::string bytes = AddressBookFileBytes(document, {group}, {});
  // The leading two bytes of each Utf16LeFile piece are dropped so the pieces can be found in the
  // middle of the file.
  EXPECT_NE(bytes.find(testing::Utf16LeFile("<caption>").substr(2) +
                       std::string("\xFC\x00\x3D\xD8\x00\xDE\xFD\xFF", 8) +
                       testing::Utf16LeFile("</caption>").substr(2)),
            std::string::npos);

  // What was written reads back as it was.
  group->FParentGroupId = "a\"<>&'b";
  // The invalid byte 0xFF is left out of this caption, since it is read back as U+FFFD and would
  // not compare equal.
  group->FCaption = "x<y>&\"'\t\r\n\x01\x1F\x7F \xC3\xBC\xF0\x9F\x98\x80";
  pugi::xml_document reread;
  ASSERT_TRUE(ParseXmlBytes(AddressBookFileBytes(document, {group}, {}), reread, "test"));
  AddressBookContents contents;
  // 5650 is the default port handed to the reader; it replaces a port that is missing, zero or not
  // a number.
  ASSERT_TRUE(ReadAddressBook(reread, Cipher(), 5650, "test", contents));
  ASSERT_EQ(contents.groups.size(), 1u);
  EXPECT_EQ(contents.groups[0]->FParentGroupId, group->FParentGroupId);
  EXPECT_EQ(contents.groups[0]->FCaption, group->FCaption);
}

// --- Reading

// An address book holding the given "connection" elements.
pugi::xml_document Book(const std::string& connections, const std::string& version = "4120") {
  pugi::xml_document document;
  const std::string text = "<address_book version=\"" + version + "\"><connections>" + connections +
                           "</connections></address_book>";
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value; a
  // parse failure still marks the test as failed.
  EXPECT_TRUE(ParseXmlBytes(text, document, "test"));
  return document;
}

// Wraps the given child elements, and optional attributes, in one connection element and reads it.
// It expects exactly one record back.
std::shared_ptr<TQRVConnection> ReadOne(const std::string& elements,
                                        const std::string& attributes = "") {
  const pugi::xml_document document =
      Book("<connection" + attributes + ">" + elements + "</connection>");
  AddressBookContents contents;
  EXPECT_TRUE(ReadAddressBook(document, Cipher(), 5650, "test", contents));
  EXPECT_EQ(contents.connections.size(), 1u);
  // On a failed read a new record is returned so that callers can still dereference the result;
  // the failed EXPECT above has already flagged the problem.
  return contents.connections.empty() ? TQRVConnection::Create(Cipher())
                                      : contents.connections.front();
}

TEST(AddressBookReaderTest, ReadsBackEveryFieldTheWriterWrote) {
  const auto original = FullRecord();
  pugi::xml_document document = Book(kFullRecordElement);
  AddressBookContents contents;
  ASSERT_TRUE(ReadAddressBook(document, Cipher(), 5650, "test", contents));
  ASSERT_EQ(contents.connections.size(), 1u);
  const auto& record = *contents.connections.front();
  // The writer trims the identity, so the original is trimmed by hand before the stored fields are
  // compared.
  original->FInternalID = "{11111111-2222-4333-8444-555555555555}";  // written trimmed
  EXPECT_EQ(testing::StoredFields(record), testing::StoredFields(*original));
  EXPECT_EQ(record.GetPassword(), "S3cret!");
  EXPECT_EQ(record.Settings()->FBlankScreenList,
            (std::vector<std::string>{"Back soon", "Maintenance"}));
  EXPECT_EQ(record.Settings()->FRdpPassword, "rdp-Pa55");
  EXPECT_EQ(record.PeerIP(), "127.0.0.10");
  EXPECT_EQ(record.MAC(), "00155D0A1B2C");
  // The connection identity is not stored in the file. Each read makes a new UID, so it must
  // differ from the original's.
  EXPECT_TRUE(IsUID(record.FConnectionID));
  EXPECT_NE(record.FConnectionID, original->FConnectionID);
}

struct MissingCase {
  const char* element;  // the element left out
  std::function<bool(const TQRVConnection&)> keptDefault;
};

// Each case removes one element from the full record. It checks that the field falls back to a new
// record's default, not to the full record's value.
TEST(AddressBookReaderTest, AMissingElementKeepsTheDefaultOfANewRecord) {
  const MissingCase cases[] = {
      {"display_index", [](const auto& r) { return r.Settings()->FDisplayIndex == -1; }},
      {"rdp_port", [](const auto& r) { return r.Settings()->FRdpPort == 3389; }},
      {"rdp_screen_width", [](const auto& r) { return r.Settings()->FRdpScreenWidth == 800; }},
      {"rdp_color_mode", [](const auto& r) { return r.Settings()->FRdpColorMode == 16; }},
      {"fps", [](const auto& r) { return r.Settings()->FFPS == 15; }},
      {"ColorDepth", [](const auto& r) { return r.Settings()->ColorDepth == 5; }},
      {"ConstProportions", [](const auto& r) { return r.Settings()->ConstProportions; }},
      {"Pwd", [](const auto& r) { return r.Settings()->FPassword == "fJ8YObT4rFg="; }},
      {"Caption", [](const auto& r) { return r.Settings()->Caption.empty(); }},
      {"Port",
       [](const auto& r) { return r.Settings()->FPort == 5650; }},  // 0, then the default port
  };
  const auto full = FullRecord();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    pugi::xml_document document = Book(kFullRecordElement);
    pugi::xml_node element = document.document_element().child("connections").child("connection");
    // remove_child returns false if no such element exists. Asserting on it catches a misspelt
    // element name, which would otherwise pass silently.
    ASSERT_TRUE(element.remove_child(c.element));
    AddressBookContents contents;
    ASSERT_TRUE(ReadAddressBook(document, Cipher(), 5650, "test", contents));
    // at(0) throws instead of reading past the end if the record was not read at all.
    EXPECT_TRUE(c.keptDefault(*contents.connections.at(0)));
  }
}

struct ValueCase {
  const char* elements;
  std::function<bool(const TQRVConnection&)> check;
};

// Numbers are trimmed before they are converted. Text with trailing characters, or a value that
// overflows, leaves the default in place. Booleans accept true or 1 in any case, and anything else
// reads as false.
TEST(AddressBookReaderTest, TextsThatDoNotConvertKeepTheDefault) {
  const ValueCase cases[] = {
      {"<Port>abc</Port>", [](const auto& r) { return r.Settings()->FPort == 5650; }},
      {"<Port>99999999999</Port>", [](const auto& r) { return r.Settings()->FPort == 5650; }},
      {"<Port> 5651 </Port>", [](const auto& r) { return r.Settings()->FPort == 5651; }},
      {"<fps>12x</fps>", [](const auto& r) { return r.Settings()->FFPS == 15; }},
      {"<AutoLogin>yes</AutoLogin>", [](const auto& r) { return !r.Settings()->AutoLogin; }},
      {"<AutoLogin>TRUE</AutoLogin>", [](const auto& r) { return r.Settings()->AutoLogin; }},
      {"<AutoLogin>1</AutoLogin>", [](const auto& r) { return r.Settings()->AutoLogin; }},
      {"<ConstProportions>False</ConstProportions>",
       [](const auto& r) { return !r.Settings()->ConstProportions; }},
      {"<Flags>-1</Flags>", [](const auto& r) { return r.Settings()->Flags() == 0xFFFFFFF6u; }},
      {"<Flags>4294967295</Flags>",
       [](const auto& r) { return r.Settings()->Flags() == 0xFFFFFFF6u; }},
      {"<Flags>lots</Flags>", [](const auto& r) { return r.Settings()->Flags() == 0; }},
      {"<blank_screen_text>not base64!</blank_screen_text>",
       [](const auto& r) { return r.Settings()->FBlankScreenList.empty(); }},
      {"<blank_screen_text>QQA</blank_screen_text>",  // unpadded
       [](const auto& r) { return r.Settings()->FBlankScreenList.empty(); }},
      {"<rdp_password>QQ==</rdp_password>",  // one byte: not UTF-16
       [](const auto& r) { return r.Settings()->FRdpPassword.empty(); }},
      {"<display_index></display_index>",
       [](const auto& r) { return r.Settings()->FDisplayIndex == -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    EXPECT_TRUE(c.check(*ReadOne(c.elements)));
  }
}

// Checks fields whose read value passes through a rule rather than being copied: flag bits, the
// cascade pair, the identity, port 0, repeated elements and raw text.
TEST(AddressBookReaderTest, FieldsReadThroughTheirRules) {
  const ValueCase cases[] = {
      // Bit 8 (video overlay) is never kept; bits 1 and 4 together lose bit 1.
      {"<Flags>8</Flags>", [](const auto& r) { return r.Settings()->Flags() == 0; }},
      {"<Flags>13</Flags>", [](const auto& r) { return r.Settings()->Flags() == 4; }},
      {"<Flags>7</Flags>", [](const auto& r) { return r.Settings()->Flags() == 6; }},
      // Cascading switched off does not empty the host the file names after it.
      {"<UseCascadeConnect>false</UseCascadeConnect><CascadeHost>{X}</CascadeHost>",
       [](const auto& r) {
         // Cascading read as off still keeps the host from the file, whichever of the two elements
         // comes first.
         return !r.Settings()->UseCascadeConnect() && r.Settings()->FCascadeHost == "{X}";
       }},
      {"<CascadeHost>{X}</CascadeHost><UseCascadeConnect>true</UseCascadeConnect>",
       [](const auto& r) {
         return r.Settings()->UseCascadeConnect() && r.Settings()->FCascadeHost == "{X}";
       }},
      // The identity is trimmed; a blank one is replaced by a new one.
      {"<InternalID>  {A} </InternalID>", [](const auto& r) { return r.FInternalID == "{A}"; }},
      {"<InternalID>   </InternalID>", [](const auto& r) { return IsUID(r.FInternalID); }},
      {"<InternalID/>", [](const auto& r) { return IsUID(r.FInternalID); }},
      {"",
       [](const auto& r) { return IsUID(r.FInternalID) && r.Settings()->FParentGroupId.empty(); }},
      // Port 0 takes the default port.
      {"<Port>0</Port>", [](const auto& r) { return r.Settings()->FPort == 5650; }},
      // The order of the elements does not matter; the first of two counts.
      {"<fps>3</fps><Caption>a</Caption><fps>4</fps>",
       [](const auto& r) { return r.Settings()->FFPS == 3 && r.Settings()->Caption == "a"; }},
      // A text of blanks and line ends stays as it is.
      {"<Caption>  </Caption><LoginList>a\r\nb</LoginList>",
       [](const auto& r) {
         return r.Settings()->Caption == "  " && r.Settings()->FLoginList == "a\r\nb";
       }},
      {"<Caption><![CDATA[<raw>]]></Caption>",
       [](const auto& r) { return r.Settings()->Caption == "<raw>"; }},
      // Elements of other programs inside an entry are ignored.
      {"<future_field>1</future_field><Caption>b</Caption>",
       [](const auto& r) { return r.Settings()->Caption == "b"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    EXPECT_TRUE(c.check(*ReadOne(c.elements)));
  }
  // The parent group comes from the connection's parent_group_id attribute, not from a child
  // element.
  EXPECT_EQ(ReadOne("", " parent_group_id=\"{G}\"")->Settings()->FParentGroupId, "{G}");
}

// A group needs a non-blank id attribute and the element name group. The others are left out, and
// the survivors keep their order in the file.
TEST(AddressBookReaderTest, GroupsWithoutAnIdAreSkipped) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<address_book version=\"4120\"><groups>"
      "<group id=\"{A}\"><caption>A</caption></group>"
      "<group><caption>no id</caption></group>"
      "<group id=\"  \"><caption>blank id</caption></group>"
      "<group id=\"{B}\" parent_group_id=\"{A}\"/>"
      "<other id=\"{C}\"/>"
      "</groups><connections><connection parent_group_id=\"{lost}\"/></connections>"
      "</address_book>"));
  AddressBookContents contents;
  ASSERT_TRUE(ReadAddressBook(document, Cipher(), 5650, "test", contents));
  ASSERT_EQ(contents.groups.size(), 2u);
  EXPECT_EQ(contents.groups[0]->FGroupId, "{A}");
  EXPECT_EQ(contents.groups[0]->FCaption, "A");
  EXPECT_EQ(contents.groups[0]->FParentGroupId, "");
  EXPECT_EQ(contents.groups[1]->FGroupId, "{B}");
  EXPECT_EQ(contents.groups[1]->FParentGroupId, "{A}");
  EXPECT_EQ(contents.groups[1]->FCaption, "");
  // The entry keeps a parent that no group has.
  ASSERT_EQ(contents.connections.size(), 1u);
  // Parents are not checked against the groups read, so an entry keeps a parent id that no group
  // has.
  EXPECT_EQ(contents.connections[0]->Settings()->FParentGroupId, "{lost}");
}

struct VersionCase {
  const char* root;
  AddressBookStatus status;
};

// The root must be address_book, and its version, once trimmed, must be a number of at least 3100.
// A missing, empty or non-numeric version counts as too old, and no connections are read.
TEST(AddressBookReaderTest, TheRootAndItsVersionDecideWhetherAnythingIsRead) {
  const VersionCase cases[] = {
      {"<address_book version=\"4120\">", AddressBookStatus::kLoaded},
      {"<address_book version=\"3100\">", AddressBookStatus::kLoaded},
      {"<address_book version=\" 3500 \">", AddressBookStatus::kLoaded},
      {"<address_book version=\"3099\">", AddressBookStatus::kTooOld},
      {"<address_book version=\"3000\">", AddressBookStatus::kTooOld},
      {"<address_book version=\"\">", AddressBookStatus::kTooOld},
      {"<address_book version=\"new\">", AddressBookStatus::kTooOld},
      {"<address_book>", AddressBookStatus::kTooOld},
      {"<options version=\"4120\">", AddressBookStatus::kNotAnAddressBook},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    std::string root = c.root;
    // Takes the root's name from the opening tag so the closing tag matches; for "<options
    // version=...>" this gives "options".
    const std::string name = root.substr(1, root.find_first_of(" >") - 1);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        (root + "<connections><connection/></connections></" + name + ">").c_str()));
    AddressBookContents contents;
    const AddressBookResult result = ReadAddressBook(document, Cipher(), 5650, "book", contents);
    EXPECT_EQ(result.status, c.status) << result.description;
    EXPECT_EQ(contents.connections.size(), c.status == AddressBookStatus::kLoaded ? 1u : 0u);
    if (c.status != AddressBookStatus::kLoaded) {
      // On failure the description quotes the name that was passed to ReadAddressBook, here
      // "book".
      EXPECT_NE(result.description.find("\"book\""), std::string::npos) << result.description;
    }
  }
}

// KeepDamagedFile renames the file in its own folder under a name with a timestamp. A second call
// in the same second still gives a different name, and a missing file throws Error.
TEST(KeepDamagedFileTest, MovesTheFileAsideUnderATimestampedName) {
  testing::TempFolder temp;
  const auto path = temp.Write("connections_3.4.xml", "damaged bytes");
  const std::filesystem::path first = KeepDamagedFile(path);
  temp.Write("connections_3.4.xml", "damaged again");
  const std::filesystem::path second = KeepDamagedFile(path);
  // Only the original path is checked to be gone; the file written again in between was also
  // moved, by the second call.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(testing::ReadFileBytes(first), "damaged bytes");
  EXPECT_EQ(testing::ReadFileBytes(second), "damaged again");
  EXPECT_NE(first, second);
  for (const auto& kept : {first, second}) {
    EXPECT_EQ(kept.parent_path(), temp.Path());
    // "connections_3.4.xml.damaged-20261212T190223Z", perhaps with "-2" after it.
    const std::string name = kept.filename().string();
    EXPECT_EQ(name.rfind("connections_3.4.xml.damaged-", 0), 0u) << name;
    EXPECT_NE(name.find('T'), std::string::npos) << name;
    EXPECT_NE(name.find('Z'), std::string::npos) << name;
  }
  EXPECT_THROW(KeepDamagedFile(temp.Path() / "absent.xml"), Error);
}

}  // namespace
}  // namespace qrv

namespace qrv {
namespace {

// The callback addresses element is written only when the list is not empty. It is written as a
// comma-separated list just before the closing tag, and reading it back gives the same list.
TEST(AddressBookCallbackAddressesTest, WrittenOnlyWhenAcceptedAndReadBack) {
  auto record = TQRVConnection::Create(Cipher());
  std::string plain;
  AppendConnectionElement(plain, *record);
  EXPECT_EQ(plain.find("callback_addresses"), std::string::npos);

  record->Edit([&](ConnectionSettings& settings) {
    settings.FCallbackAddresses = {"10.0.0.7", "192.168.1.20"};
  });
  std::string xml;
  AppendConnectionElement(xml, *record);
  EXPECT_NE(xml.find("<callback_addresses>10.0.0.7,192.168.1.20</callback_addresses></connection>"),
            std::string::npos);
  const auto read = ReadOne("<callback_addresses>10.0.0.7,192.168.1.20</callback_addresses>");
  EXPECT_EQ(read->Settings()->FCallbackAddresses, record->Settings()->FCallbackAddresses);
}

}  // namespace
}  // namespace qrv
