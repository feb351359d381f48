// Applying a language file's section to a window: nested paths, controls that do not exist,
// values that cannot be set, pictures, switching languages with open windows, and the
// console's own windows showing the shipped English and German texts.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "core/addressbook/connection.h"
#include "core/discovery/callback_requests.h"
#include "core/lang/ini_document.h"
#include "core/lang/language.h"
#include "gui/app/language_dialog.h"
#include "gui/discovery/callback_filter_dialog.h"
#include "gui/discovery/callback_notify_window.h"
#include "gui/discovery/callback_options_page.h"
#include "gui/discovery/callback_range_dialog.h"
#include "gui/hint/hint_window.h"
#include "gui/lang/gui_language.h"
#include "gui/lang/language_window.h"
#include "gui/lang/section_applier.h"
#include "gui/options/options_dialog.h"
#include "gui/screen/blank_screen_text_dialog.h"
#include "shell_fixture.h"

namespace qrv::gui {

// A window with controls inside controls, named as a form names them.
class TfmSample : public QWidget {
  Q_OBJECT

 public:
  // Builds a fixed tree for path lookups. Two labels share the name lbShared: one sits directly
  // under the window, the other under gbOptions.pnInner. This lets the tests show that a bare name
  // hits the nearest one, and that a full path reaches the deeper one.
  TfmSample() {
    setObjectName(QStringLiteral("fmSample"));
    auto* options = Named(new QGroupBox(this), "gbOptions");
    Named(new QLabel(options), "lbName");
    auto* inner = Named(new QWidget(options), "pnInner");
    Named(new QLabel(inner), "lbDeep");
    Named(new QLabel(inner), "lbShared");
    Named(new QLabel(this), "lbShared");
    Named(new QLabel(this), "lbPicture");
    Named(new QPushButton(this), "btOk");
    Named(new QCheckBox(this), "cbAuto");
    Named(new QAction(this), "acRefresh");
    auto* mode = Named(new QComboBox(this), "cbMode");
    mode->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Item 1 gets data 42 and becomes the current item. A later check shows that replacing the
    // texts of an equal-sized list keeps both.
    mode->setItemData(1, 42);
    mode->setCurrentIndex(1);
    auto* files = Named(new QListWidget(this), "lvFiles");
    files->addItems({QStringLiteral("x"), QStringLiteral("y")});
    Named(new QTreeWidget(this), "tvTree");
    auto* pages = Named(new QTabWidget(this), "pcPages");
    // The pages are created without a parent. addTab reparents them into the tab widget's internal
    // stack, so they are not direct children of pcPages.
    pages->addTab(Named(new QWidget, "tsFirst"), QStringLiteral("first"));
    pages->addTab(Named(new QWidget, "tsSecond"), QStringLiteral("second"));
  }

  // Splits a dotted path such as "gbOptions.lbName" into its parts and resolves them from this
  // window with FindPathObject. The result is null when nothing is found or when the object is not
  // a T, because qobject_cast checks the type. The const_cast lets this const method hand the
  // window over.
  template <typename T>
  T* Get(const char* path) const {
    QObject* object = FindPathObject(const_cast<TfmSample*>(this),
                                     QString::fromLatin1(path).split(QLatin1Char('.')));
    return qobject_cast<T*>(object);
  }

 private:
  // Sets the object name and returns the same pointer with its own type, so the constructor can
  // name a control and keep using it in one expression.
  template <typename T>
  static T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
  }
};

// A window that publishes AcceptLanguage and takes one text from the message table.
class TfmAccepting : public QWidget, public ILanguageWindow {
  Q_OBJECT

 public:
  // Keeps only a reference to the GuiLanguage, so the language must outlive the window.
  explicit TfmAccepting(GuiLanguage& language) : language_(language) {
    setObjectName(QStringLiteral("fmAccepting"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lbText"));
  }
  // Counts each call, applies the window's section to the controls, then sets the title from the
  // message table. The tests read the count to see how often a switch reached this window.
  void AcceptLanguage() override {
    ++accepted;
    language_.Apply(this);
    setWindowTitle(language_.Text("sample_caption"));
  }
  // Public so the test can read the label's text after each switch.
  QLabel* label_ = nullptr;
  // Expected to be 1 after ApplyToAllWindows and 2 after the first Switch. It must stay 2 after a
  // Switch to a missing file.
  int accepted = 0;

 private:
  GuiLanguage& language_;
};

namespace {

// One call of the report callback: the dialog caption and the message text, kept in call order.
struct Reported {
  QString caption;
  QString text;
};

// Encodes a 3×2 image of one colour as PNG bytes in memory. The size matches the 3×2 pixmap the
// icon case asks for, so pixel (0,0) has the fill colour.
QByteArray PngBytes(const QColor& color) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// QVERIFY inside this void helper returns from the helper only. A failed open is recorded, but the
// calling test keeps running.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// One of the console's windows by its section name, made as the console makes it, with the
// fixture's language current.
std::unique_ptr<QWidget> MakeConsoleWindow(const QString& section, test::ShellFixture& shell,
                                           CallbackRequestQueue& queue) {
  // Every branch builds its window with the fixture's current language. Called again after a
  // switch, it therefore shows what a newly made window gets in that language.
  GuiLanguage& language = *shell.guiLanguage;
  // The callback page is added to the options dialog, as the console does. This is what creates
  // the tsCallback tab and the cbUseCallback check box that the rows look up.
  if (section == QStringLiteral("TfmOptions")) {
    auto dialog = std::make_unique<TfmOptions>(language, *shell.options);
    dialog->AddPage(new CallbackOptionsPage(language, *shell.options));
    return dialog;
  }
  if (section == QStringLiteral("TfmCallbackNotify")) {
    // The request announces itself from 127.0.0.7. The "request address" row expects that address
    // in lbIP in both languages, because it comes from the request and not from the language file.
    auto request = std::make_shared<CallbackRequest>(
        CallbackAnnouncement{"127.0.0.7", "{S}", {"Server one"}}, true);
    // The request is queued before the window is made from it. The caller owns the queue and must
    // keep it alive longer than the window.
    queue.Add(request);
    return std::make_unique<TfmCallbackNotify>(language, queue, request);
  }
  if (section == QStringLiteral("TfmCallbackPermissions"))
    return std::make_unique<TfmCallbackPermissions>(language, *shell.options, false);
  if (section == QStringLiteral("TfmCallbackIPRange"))
    return std::make_unique<TfmCallbackIPRange>(language, QString());
  if (section == QStringLiteral("TfmHintWindow")) {
    // A record with a caption and a peer host gives the hint window an entry to show.
    ConnectionPtr record = TQRVConnection::Create(nullptr);
    record->Edit([](ConnectionSettings& settings) {
      settings.Caption = "Desk";
      settings.PeerHost = "127.0.0.1";
    });
    auto hint = std::make_unique<TfmHintWindow>(language, *shell.options, record, HintServices());
    hint->ShowTimer().stop();  // it stays a hidden window, not one that closes itself
    return hint;
  }
  if (section == QStringLiteral("TfmLanguage")) return std::make_unique<TfmLanguage>(language);
  if (section == QStringLiteral("TfmBlackScreenText")) {
    // Its owner, the remote screen window, applies the section.
    auto dialog = std::make_unique<TfmBlackScreenText>(std::vector<std::string>(), nullptr);
    language.Apply(dialog.get());
    return dialog;
  }
  // An unknown section yields null, and the test's null check fails on that row.
  return nullptr;
}

// What the window shows for a property of the object named (the window itself when the name
// is empty): a tab's title for "tabText", a combo box's items one a line for "items".
QString ShownText(QWidget* window, const QString& name, const QString& property) {
  // An empty name means the window itself. Otherwise findChild searches all descendants and takes
  // the first object with that name.
  QObject* object = name.isEmpty() ? window : window->findChild<QObject*>(name);
  // A missing object becomes a readable marker instead of null, so the compare fails with text
  // that names the object.
  if (object == nullptr) return QStringLiteral("<no object ") + name + QLatin1Char('>');
  if (property == QStringLiteral("tabText")) {
    auto* page = qobject_cast<QWidget*>(object);
    // A page's direct parent is the tab widget's internal stack, so the loop climbs until it meets
    // a QTabWidget. A page not found there gives index −1, and tabText then returns an empty
    // string.
    for (QObject* up = object->parent(); up != nullptr; up = up->parent()) {
      if (auto* tabs = qobject_cast<QTabWidget*>(up)) return tabs->tabText(tabs->indexOf(page));
    }
    return QStringLiteral("<not a tab>");
  }
  if (property == QStringLiteral("items")) {
    auto* combo = qobject_cast<QComboBox*>(object);
    QStringList items;
    // When the object is not a combo box, combo is null and the loop never runs, so the result is
    // an empty string.
    for (int i = 0; combo != nullptr && i < combo->count(); ++i)
      items << combo->itemText(i);
    return items.join(QLatin1Char('\n'));
  }
  // Any other property is read through Qt's property system. An unknown property gives an invalid
  // QVariant, which converts to an empty string.
  return object->property(property.toLatin1().constData()).toString();
}

}  // namespace

// Each slot builds its own windows. Apply feeds a section's text to ApplyLanguageSection directly,
// without loading a language file.
class LanguageSectionTest : public QObject {
  Q_OBJECT

 private:
  // Applies a section text to the window as if it came from Sample.lng in the temporary
  // folder, and returns what was reported.
  QList<Reported> Apply(QObject* window, const QString& section) {
    // The section body gets a "[TfmSample]" header in front, so the lines given are parsed as that
    // section's keys.
    const IniDocument document =
        IniDocument::Parse(QStringLiteral("[TfmSample]\n").append(section).toStdString());
    QList<Reported> reported;
    // The file name is passed so that error texts name it and relative picture names resolve next
    // to it. Each report is appended in the order it is made.
    ApplyLanguageSection(window, document, FileName(),
                         [&](const QString& caption, const QString& text) {
                           reported.append({caption, text});
                         });
    return reported;
  }
  // Sample.lng itself is never written. Only its folder matters, because red.png is written there
  // for the picture cases.
  std::filesystem::path FileName() const {
    return std::filesystem::path(folder_.filePath(QStringLiteral("Sample.lng")).toStdU16String());
  }

  // One temporary folder serves every slot of this object and is deleted with it.
  QTemporaryDir folder_;

 private Q_SLOTS:
  // Covers spaces around dots and '=', any letter case in names, a quoted value, and the
  // backslash-n-semicolon sequence for a line break. In "Two\n;lines" it becomes "Two", a line
  // break, "lines". Bare names are found at any depth.
  void SetsPropertiesAlongNestedPaths() {
    TfmSample window;
    const auto reported =
        Apply(&window, QStringLiteral("windowTitle=Sample window\n"
                                      "gbOptions.title=Options\n"
                                      "gbOptions.lbName.text=\"Two\\n;lines\"\n"
                                      "gbOptions . pnInner . lbDeep . text = Deep\n"
                                      "lbDeep.toolTip=Found from the window\n"
                                      "lbShared.text=Nearest\n"
                                      "gbOptions.pnInner.lbShared.text=Inner\n"
                                      "GBOPTIONS.LBNAME.WORDWRAP=true\n"
                                      "lbName.margin=4\n"
                                      "lbName.alignment=[AlignRight, AlignVCenter]\n"
                                      "btOk.text=&OK\n"
                                      "btOk.ToolTip=Any letter case\n"
                                      "cbAuto.checked=1\n"
                                      "acRefresh.text=Refresh\n"
                                      "acRefresh.shortcut=Ctrl+R\n"
                                      "cbMode.items=One\\n;Two\\n;Three\n"
                                      "lvFiles.items=Only one\n"
                                      "tvTree.columns=Name\\n;Size\n"
                                      "tsSecond.tabText=Second page\n"));
    // Every line names an existing object and a settable value, so nothing may be reported.
    QVERIFY(reported.isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Sample window"));
    QCOMPARE(window.Get<QGroupBox>("gbOptions")->title(), QStringLiteral("Options"));
    auto* name = window.Get<QLabel>("gbOptions.lbName");
    QCOMPARE(name->text(), QStringLiteral("Two\nlines"));
    QVERIFY(name->wordWrap());
    QCOMPARE(name->margin(), 4);
    QCOMPARE(name->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(window.Get<QLabel>("lbDeep")->text(), QStringLiteral("Deep"));
    QCOMPARE(window.Get<QLabel>("lbDeep")->toolTip(), QStringLiteral("Found from the window"));
    // Direct children only, to pick the window's own lbShared among the two with that name.
    // "lbShared.text" must have reached this nearer one.
    QCOMPARE(
        window.findChild<QLabel*>(QStringLiteral("lbShared"), Qt::FindDirectChildrenOnly)->text(),
        QStringLiteral("Nearest"));
    // A path may start below the window: pnInner is found first, then its own lbShared.
    QCOMPARE(window.Get<QLabel>("pnInner.lbShared")->text(), QStringLiteral("Inner"));
    QCOMPARE(window.Get<QPushButton>("btOk")->text(), QStringLiteral("&OK"));
    QCOMPARE(window.Get<QPushButton>("btOk")->toolTip(), QStringLiteral("Any letter case"));
    QVERIFY(window.Get<QCheckBox>("cbAuto")->isChecked());
    QCOMPARE(window.Get<QAction>("acRefresh")->text(), QStringLiteral("Refresh"));
    QCOMPARE(window.Get<QAction>("acRefresh")->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    // Same number of items: texts change, data and the current item stay.
    auto* mode = window.Get<QComboBox>("cbMode");
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->itemText(2), QStringLiteral("Three"));
    QCOMPARE(mode->currentIndex(), 1);
    QCOMPARE(mode->itemData(1).toInt(), 42);
    auto* files = window.Get<QListWidget>("lvFiles");
    // The list widget's item count follows the new list: two items become one.
    QCOMPARE(files->count(), 1);
    QCOMPARE(files->item(0)->text(), QStringLiteral("Only one"));
    auto* tree = window.Get<QTreeWidget>("tvTree");
    // The two names set both the column count and the header texts.
    QCOMPARE(tree->columnCount(), 2);
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Size"));
    QCOMPARE(window.Get<QTabWidget>("pcPages")->tabText(1), QStringLiteral("Second page"));
    // Only tsSecond was named, so the first tab keeps its title.
    QCOMPARE(window.Get<QTabWidget>("pcPages")->tabText(0), QStringLiteral("first"));
  }

  // Each line naming a missing object or property, an empty name part, or "items" on a label is
  // skipped without a report. A later valid line is still applied.
  void SkipsLinesNamingWhatDoesNotExist() {
    TfmSample window;
    const auto reported =
        Apply(&window, QStringLiteral("lbMissing.text=no such control\n"
                                      "gbOptions.lbMissing.text=no such child\n"
                                      "lbMissing.lbName.text=missing in the middle\n"
                                      "btOk.lbName.text=not below the button\n"
                                      "btOk.noSuchProperty=1\n"
                                      "gbOptions..title=empty name\n"
                                      "btOk.=no property name\n"
                                      "lbDeep.items=not a list\n"
                                      "btOk.text=still applied\n"));
    QVERIFY(reported.isEmpty());
    // Neither "btOk.lbName" nor "gbOptions..title" may fall back to another object, so both texts
    // stay empty.
    QCOMPARE(window.Get<QLabel>("gbOptions.lbName")->text(), QString());
    QCOMPARE(window.Get<QGroupBox>("gbOptions")->title(), QString());
    QCOMPARE(window.Get<QPushButton>("btOk")->text(), QStringLiteral("still applied"));
    // Setting an unknown name must not add a dynamic property either.
    QVERIFY(window.Get<QPushButton>("btOk")->dynamicPropertyNames().isEmpty());
  }

  // Every value that cannot be set gives one report. Its text names the file, echoes the line with
  // the window's object name in front, and gives the reason. The lines after it are still applied.
  void ReportsValuesThatCannotBeSet() {
    TfmSample window;
    const struct {
      const char* line;
      const char* reason;
    } cases[] = {
        {"lbName.margin=wide", "'wide' is not a valid integer value"},
        {"cbAuto.checked=perhaps", "'perhaps' is not a valid boolean value"},
        {"lbName.alignment=[AlignRight,AlignSideways]",
         "'[AlignRight,AlignSideways]' is not a valid value of Qt::Alignment"},
        {"pcPages.tabPosition=Diagonal",
         "'Diagonal' is not a valid value of QTabWidget::TabPosition"},
        {"lbPicture.pixmap=missing.png",
         "'missing.png' names no image file and is not picture data"},
        {"btOk.isActiveWindow=true", "property isActiveWindow is read-only"},
        {"acRefresh.shortcut=Ctrl+Ctrl+Nonsense",
         "'Ctrl+Ctrl+Nonsense' is not a valid key sequence"},
    };
    QString section;
    for (const auto& c : cases)
      section += QString::fromLatin1(c.line) + QLatin1Char('\n');
    section += QStringLiteral("btOk.text=after the errors\n");

    const auto reported = Apply(&window, section);
    // One report for each bad line, in the same order as the cases.
    QCOMPARE(reported.size(), static_cast<qsizetype>(std::size(cases)));
    const QString fileName = QString::fromStdU16String(FileName().u16string());
    for (qsizetype i = 0; i < reported.size(); ++i) {
      QCOMPARE(reported[i].caption, QStringLiteral("Error"));
      QCOMPARE(reported[i].text, QStringLiteral("Error loading file ") + fileName +
                                     QStringLiteral("\r\nCan't set property: fmSample.") +
                                     QString::fromLatin1(cases[i].line) +
                                     QStringLiteral("\r\nError reason: ") +
                                     QString::fromLatin1(cases[i].reason));
    }
    QCOMPARE(window.Get<QPushButton>("btOk")->text(), QStringLiteral("after the errors"));
    // The failed margin leaves the label's default margin of 0.
    QCOMPARE(window.Get<QLabel>("lbName")->margin(), 0);
  }

  // Pictures come from a file beside the language file, or from hex data. The data starts with a
  // length byte and a class name, then holds either the image bytes or a four-byte count followed
  // by them.
  void LoadsPicturesFromFilesAndFromData() {
    WriteFile(folder_.filePath(QStringLiteral("red.png")), PngBytes(Qt::red));
    const QByteArray green = PngBytes(Qt::green);
    const QByteArray className = QByteArrayLiteral("PngImage");
    // The class name has 8 characters, so the data begins with the byte 8, then "PngImage", then
    // the PNG bytes.
    const QByteArray data = char(className.size()) + className + green;
    QByteArray sizedData = char(className.size()) + className;  // with the byte count first
    const auto size = static_cast<quint32>(green.size());
    // The count is written low byte first. For a size of 70, this loop appends 46 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8)
      sizedData.append(static_cast<char>((size >> shift) & 0xFF));
    sizedData += green;

    const struct {
      const char* name;
      QString line;
      QColor color;
    } cases[] = {
        {"file next to the language file", QStringLiteral("lbPicture.pixmap=red.png"), Qt::red},
        {"hexadecimal data",
         QStringLiteral("lbPicture.pixmap=") + QString::fromLatin1(data.toHex().toUpper()),
         Qt::green},
        {"data with its byte count",
         QStringLiteral("lbPicture.pixmap=") + QString::fromLatin1(sizedData.toHex().toUpper()),
         Qt::green},
        {"icon from a file", QStringLiteral("windowIcon=red.png"), Qt::red},
    };
    // A fresh window for each case, so a picture left by an earlier case cannot pass a later one.
    for (const auto& c : cases) {
      TfmSample window;
      const auto reported = Apply(&window, c.line);
      QVERIFY2(reported.isEmpty(), c.name);
      // The icon is read back at 3×2, the image's own size, so pixel (0,0) keeps the fill colour.
      const QPixmap picture = c.line.startsWith(QStringLiteral("windowIcon"))
                                  ? window.windowIcon().pixmap(QSize(3, 2))
                                  : window.Get<QLabel>("lbPicture")->pixmap();
      QVERIFY2(!picture.isNull(), c.name);
      QCOMPARE(picture.toImage().pixelColor(0, 0), c.color);
    }

    TfmSample window;
    // Hex that decodes to data without a readable image must give exactly one report, with the
    // reason at its end.
    const auto reported = Apply(&window, QStringLiteral("lbPicture.pixmap=0350494E00FF"));
    QCOMPARE(reported.size(), 1);
    QVERIFY(
        reported[0].text.endsWith(QStringLiteral("the picture data holds no image Qt can read")));
  }

  // Covers two language files in a lang folder, a plain window, and a window that takes its
  // language through AcceptLanguage.
  void SwitchingUpdatesEveryOpenWindow() {
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("lang")));
    WriteFile(program.filePath(QStringLiteral("lang/One.lng")),
              "[_system]\nlanguage_id=1033\n"
              "[_messages]\nsample_caption=First caption\n"
              "sample_format=%s: %d files, %s\n"
              "[TfmSample]\nbtOk.text=One\ngbOptions.title=Kept\n"
              "[TfmAccepting]\nlbText.text=Label one\n");
    WriteFile(program.filePath(QStringLiteral("lang/Two.lng")),
              "[_system]\nlanguage_id=1031\n"
              "[_messages]\nother=1\n"
              "[TfmSample]\nbtOk.text=Two\n"
              "[TfmAccepting]\nlbText.text=Label two\n");
    // The language is rooted at the temporary program folder; its files sit in the lang subfolder.
    Language language(std::filesystem::path(program.path().toStdU16String()));
    QVERIFY(language.Start("One", 0));
    QList<Reported> reported;
    // Every report lands in the list, which must stay empty for the whole test.
    GuiLanguage guiLanguage(language, [&](const QString& caption, const QString& text) {
      reported.append({caption, text});
    });
    TfmSample sample;
    TfmAccepting accepting(guiLanguage);
    // The plain window gets its section applied. The ILanguageWindow gets exactly one
    // AcceptLanguage call, which also sets its label.
    guiLanguage.ApplyToAllWindows();
    QCOMPARE(sample.Get<QPushButton>("btOk")->text(), QStringLiteral("One"));
    QCOMPARE(accepting.accepted, 1);
    QCOMPARE(accepting.label_->text(), QStringLiteral("Label one"));

    // The format's %s and %d take a QString, an int and a C string. Non-ASCII letters and the line
    // break come through unchanged.
    QCOMPARE(guiLanguage.Format("sample_format", QStringLiteral("K\u00f6ln"), 3, "two\nlines"),
             QStringLiteral("K\u00f6ln: 3 files, two\nlines"));

    QVERIFY(guiLanguage.Switch("Two"));
    QCOMPARE(sample.Get<QPushButton>("btOk")->text(), QStringLiteral("Two"));
    // Two.lng has no gbOptions.title key, so the text set from One.lng stays.
    QCOMPARE(sample.Get<QGroupBox>("gbOptions")->title(), QStringLiteral("Kept"));
    QCOMPARE(accepting.accepted, 2);
    QCOMPARE(accepting.label_->text(), QStringLiteral("Label two"));
    // The new file lacks the caption's key: the old text stays.
    QCOMPARE(accepting.windowTitle(), QStringLiteral("First caption"));

    // A missing file fails with kNotFound. No window is re-applied, Two stays current, and nothing
    // is reported.
    QCOMPARE(guiLanguage.Switch("Three").status, LoadStatus::kNotFound);
    QCOMPARE(accepting.accepted, 2);
    QCOMPARE(language.CurrentName(), std::string("Two"));
    QVERIFY(reported.isEmpty());
  }

  // The console's windows take their texts from the shipped files: in English as before, in
  // German once the language is switched with the window open and when the window is made
  // while German is current, and in English again after switching back.
  void ConsoleWindowsShowTheShippedTexts_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // Tags and names are ASCII. The English and German texts are read as UTF-8 so the umlauts
    // survive.
    const auto row = [](const char* tag, const char* section, const char* name,
                        const char* property, const char* english, const char* german) {
      QTest::newRow(tag) << QString::fromLatin1(section) << QString::fromLatin1(name)
                         << QString::fromLatin1(property) << QString::fromUtf8(english)
                         << QString::fromUtf8(german);
    };
    // An empty object name means the window's own property, here its title.
    row("options title", "TfmOptions", "", "windowTitle", "Options", "Optionen");
    row("options general tab", "TfmOptions", "tsGeneral", "tabText", "General", "Allgemein");
    row("options screen tab", "TfmOptions", "tsScreen", "tabText", "Remote screen",
        "Fernbildschirm");
    row("options hot keys tab", "TfmOptions", "tsHotkeys", "tabText", "Hot keys",
        "Tastenkombinationen");
    row("options search tab", "TfmOptions", "tsSearch", "tabText", "Search", "Suche");
    row("options added callback tab", "TfmOptions", "tsCallback", "tabText", "Callback", "Rückruf");
    row("options callback check box", "TfmOptions", "cbUseCallback", "text", "Allow callback",
        "Rückruf zulassen");
    row("options window menu label", "TfmOptions", "lbWindowMenu", "text",
        "Open the window menu:", "Fenstermenü öffnen:");
    row("options update kinds", "TfmOptions", "cbUpdateKind", "items",
        "Never\nDaily\nWeekly\nMonthly", "Nie\nTäglich\nWöchentlich\nMonatlich");
    row("options cancel", "TfmOptions", "btnCancel", "text", "Cancel", "Abbrechen");
    row("request title", "TfmCallbackNotify", "", "windowTitle",
        "Request for incoming callback connection", "Anfrage einer eingehenden Rückrufverbindung");
    row("request accept", "TfmCallbackNotify", "btnAccept", "text", "Accept", "Annehmen");
    row("request cancel", "TfmCallbackNotify", "btnCancel", "text", "Cancel", "Abbrechen");
    row("request new entry", "TfmCallbackNotify", "cbCreateNew", "text",
        "Create new connection item", "Neuen Verbindungseintrag anlegen");
    // The address comes from the request, not from the language file, so it is the same in both
    // languages.
    row("request address", "TfmCallbackNotify", "lbIP", "text", "IP: 127.0.0.7", "IP: 127.0.0.7");
    row("filter white list tab", "TfmCallbackPermissions", "lbWhiteList", "tabText", "White list",
        "Zulassungsliste");
    row("filter add", "TfmCallbackPermissions", "actAdd", "text", "Add", "Hinzufügen");
    row("range single address", "TfmCallbackIPRange", "rbSingleIP", "text", "Single IP",
        "Einzelne IP-Adresse");
    row("range end label", "TfmCallbackIPRange", "lbRangeEnd", "text",
        "Range end:", "Bereichsende:");
    row("hint pin", "TfmHintWindow", "sbStick", "text", "Pin", "Anheften");
    row("hint remote execute", "TfmHintWindow", "sbRemoteExecute", "text", "Remote execute",
        "Entfernt ausführen");
    // The same button is checked twice: its text and its tool tip both come from the section.
    row("hint remote execute tip", "TfmHintWindow", "sbRemoteExecute", "toolTip", "Remote execute",
        "Entfernt ausführen");
    row("hint refresh link", "TfmHintWindow", "lbRefresh", "text",
        "<a href=\"refresh\">Refresh</a>", "<a href=\"refresh\">Aktualisieren</a>");
    row("language title", "TfmLanguage", "", "windowTitle", "Language", "Sprache");
    row("blank screen title", "TfmBlackScreenText", "", "windowTitle", "Blank screen text",
        "Text für den abgedunkelten Bildschirm");
  }
  // For each row, the window is checked in English, then after switching to German while it is
  // open, then as a window made under German, and last after switching back to English.
  void ConsoleWindowsShowTheShippedTexts() {
    QFETCH(QString, section);
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, english);
    QFETCH(QString, german);
    test::ShellFixture shell;
    QVERIFY(shell.started);
    // Declared before the windows, so it is destroyed after them. Each window made from a request
    // then outlives none of its data.
    CallbackRequestQueue queue;
    const std::unique_ptr<QWidget> window = MakeConsoleWindow(section, shell, queue);
    QVERIFY(window != nullptr);
    QCOMPARE(ShownText(window.get(), name, property), english);

    QVERIFY(shell.guiLanguage->Switch("German"));
    QCOMPARE(ShownText(window.get(), name, property), german);
    // A second window made under German adds its own request to the same queue. Its text must come
    // out German straight away.
    const std::unique_ptr<QWidget> madeInGerman = MakeConsoleWindow(section, shell, queue);
    QCOMPARE(ShownText(madeInGerman.get(), name, property), german);

    // Switching back must restore the English texts in a window that has seen German.
    QVERIFY(shell.guiLanguage->Switch("English"));
    QCOMPARE(ShownText(window.get(), name, property), english);
  }
};

}  // namespace qrv::gui

// Creates the application object that the widgets need, then runs every private slot of the test
// class.
QTEST_MAIN(qrv::gui::LanguageSectionTest)
#include "language_section_test.moc"
