// The console's XML files: the empty file's exact bytes, loading, and saving in UTF-16LE.
#include "core/addressbook/xml_file.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

TEST(CreateXmlFileTest, WritesTheDocumentedEmptyFile) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "config_3.xml";
  ASSERT_TRUE(CreateXmlFile(path, "options"));
  const std::string bytes = testing::ReadFileBytes(path);
  // Byte-order mark, then "<?xml" in UTF-16LE.
  const std::string start("\xFF\xFE\x3C\x00\x3F\x00\x78\x00\x6D\x00\x6C\x00", 12);
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  // Ends with CR LF in UTF-16LE.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x0D\x00\x0A\x00", 4));
  EXPECT_EQ(bytes,
            testing::Utf16LeFile(
                "<?xml version=\"1.0\" encoding=\"UTF-16\"?><options version=\"4120\"/>\r\n"));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CreateXmlFileTest, ReplacesAnExistingFile) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "connections_3.4.xml";
  testing::WriteFileBytes(path, "old address book");
  fs::permissions(path, fs::perms::owner_read);  // read-only, like the "read-only" attribute
  ASSERT_TRUE(CreateXmlFile(path, "connections"));
  EXPECT_EQ(testing::ReadFileBytes(path),
            testing::Utf16LeFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                 "<connections version=\"4120\"/>\r\n"));
}

TEST(CreateXmlFileTest, FailsWithoutThrowingWhenThePathIsAFolder) {
  testing::TempFolder temp;
  testing::LogCapture log;
  fs::create_directory(temp.Path() / "config_3.xml");
  EXPECT_FALSE(CreateXmlFile(temp.Path() / "config_3.xml", "options"));
  EXPECT_EQ(log.Messages().size(), 1u);
}

struct LoadCase {
  const char* what;
  std::string bytes;
  XmlFileStatus status;
};

TEST(LoadXmlFileTest, StatusOfEachKindOfFile) {
  const LoadCase cases[] = {
      {"UTF-16LE with BOM",
       testing::Utf16LeFile("<?xml version=\"1.0\"?><options version=\"4120\"/>\r\n"),
       XmlFileStatus::kLoaded},
      {"UTF-8 without BOM", "<options><optPort>1</optPort></options>", XmlFileStatus::kLoaded},
      {"empty file", "", XmlFileStatus::kDamaged},
      {"only a BOM", "\xFF\xFE", XmlFileStatus::kDamaged},
      {"cut short", testing::Utf16LeFile("<?xml version=\"1.0\"?><options version=\"4120\"><opt"),
       XmlFileStatus::kDamaged},
      {"no root element", testing::Utf16LeFile("<?xml version=\"1.0\"?>\r\n"),
       XmlFileStatus::kDamaged},
      {"not XML", std::string("\x00\x01\x02garbage\xFF", 11), XmlFileStatus::kDamaged},
      {"mismatched tags", "<options><a></b></options>", XmlFileStatus::kDamaged},
  };
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "file.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFileBytes(path, c.bytes);
    pugi::xml_document document;
    const XmlLoadResult result = LoadXmlFile(path, document);
    EXPECT_EQ(result.status, c.status) << result.description;
    EXPECT_EQ(static_cast<bool>(document.document_element()), c.status == XmlFileStatus::kLoaded);
  }
}

TEST(LoadXmlFileTest, MissingAndUnreadable) {
  testing::TempFolder temp;
  pugi::xml_document document;
  EXPECT_EQ(LoadXmlFile(temp.Path() / "absent.xml", document).status, XmlFileStatus::kMissing);
  fs::create_directory(temp.Path() / "folder.xml");
  EXPECT_EQ(LoadXmlFile(temp.Path() / "folder.xml", document).status, XmlFileStatus::kUnreadable);
}

TEST(LoadXmlFileTest, OversizedFileIsRejectedAsDamaged) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "huge.xml";
  {
    std::ofstream stream(path, std::ios::binary);
    stream << "<options>";
  }
  fs::resize_file(path, kMaxXmlFileSize + 1);  // sparse: costs no disk space
  pugi::xml_document document;
  const XmlLoadResult result = LoadXmlFile(path, document);
  EXPECT_EQ(result.status, XmlFileStatus::kDamaged);
  EXPECT_NE(result.description.find("too large"), std::string::npos) << result.description;
}

TEST(SaveXmlFileTest, WritesUtf16LeWithOurDeclarationOnOneLine) {
  pugi::xml_document document;
  // A UTF-8 declaration and non-ASCII text: the saved file must name UTF-16 and hold the text
  // as UTF-16LE code units, a character beyond the BMP as a surrogate pair.
  ASSERT_TRUE(document.load_string(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r version=\"4120\"><t>\xC3\xBC\xF0\x9F\x98\x80"
      "</t></r>",
      pugi::parse_default | pugi::parse_declaration));
  std::string expected =
      testing::Utf16LeFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r version=\"4120\"><t>");
  expected += std::string("\xFC\x00\x3D\xD8\x00\xDE", 6);  // U+00FC, U+1F600 as D83D DE00
  expected += testing::Utf16LeFile("</t></r>\r\n").substr(2);
  EXPECT_EQ(XmlFileBytes(document), expected);
}

TEST(LoadXmlFileTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // A hand-edited UTF-8 file with stray bytes in an attribute's name, an element's name, an
  // attribute value and a text (one cut sequence: each of its bytes is replaced). Written as UTF-16
  // as they were, the names would lose those bytes and the file would no longer parse.
  testing::TempFolder temp;
  const auto path = temp.Write(
      "file.xml", "<r><layer \x97\x92=\"v\xFF\"/><n\xC3>t\xE2\x82</n\xC3><ok>\xC3\xBC</ok></r>");
  pugi::xml_document document;
  ASSERT_TRUE(LoadXmlFile(path, document));
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.first_child().first_attribute().name(), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_STREQ(root.first_child().first_attribute().value(), "v\xEF\xBF\xBD");
  EXPECT_STREQ(root.child("n\xEF\xBF\xBD").child_value(), "t\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_STREQ(root.child("ok").child_value(), "\xC3\xBC");  // valid text is left alone

  pugi::xml_document reread;
  ASSERT_TRUE(ParseXmlBytes(XmlFileBytes(document), reread, "saved"));
  EXPECT_STREQ(reread.document_element().first_child().first_attribute().name(),
               "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qrv
