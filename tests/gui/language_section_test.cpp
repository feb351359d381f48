// Applying a language file's section to a window: nested paths, controls that do not exist,
// values that cannot be set, pictures, and switching languages with open windows.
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

#include "core/lang/ini_document.h"
#include "core/lang/language.h"
#include "gui/lang/gui_language.h"
#include "gui/lang/language_window.h"
#include "gui/lang/section_applier.h"

namespace qrv::gui {

// A window with controls inside controls, named as a form names them.
class TfmSample : public QWidget {
  Q_OBJECT

 public:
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
    mode->setItemData(1, 42);
    mode->setCurrentIndex(1);
    auto* files = Named(new QListWidget(this), "lvFiles");
    files->addItems({QStringLiteral("x"), QStringLiteral("y")});
    Named(new QTreeWidget(this), "tvTree");
    auto* pages = Named(new QTabWidget(this), "pcPages");
    pages->addTab(Named(new QWidget, "tsFirst"), QStringLiteral("first"));
    pages->addTab(Named(new QWidget, "tsSecond"), QStringLiteral("second"));
  }

  template <typename T>
  T* Get(const char* path) const {
    QObject* object = FindPathObject(const_cast<TfmSample*>(this),
                                     QString::fromLatin1(path).split(QLatin1Char('.')));
    return qobject_cast<T*>(object);
  }

 private:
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
  explicit TfmAccepting(GuiLanguage& language) : language_(language) {
    setObjectName(QStringLiteral("fmAccepting"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lbText"));
  }
  void AcceptLanguage() override {
    ++accepted;
    language_.Apply(this);
    setWindowTitle(language_.Text("sample_caption"));
  }
  QLabel* label_ = nullptr;
  int accepted = 0;

 private:
  GuiLanguage& language_;
};

namespace {

struct Reported {
  QString caption;
  QString text;
};

QByteArray PngBytes(const QColor& color) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

class LanguageSectionTest : public QObject {
  Q_OBJECT

 private:
  // Applies a section text to the window as if it came from Sample.lng in the temporary
  // folder, and returns what was reported.
  QList<Reported> Apply(QObject* window, const QString& section) {
    const IniDocument document =
        IniDocument::Parse(QStringLiteral("[TfmSample]\n").append(section).toStdString());
    QList<Reported> reported;
    ApplyLanguageSection(window, document, FileName(),
                         [&](const QString& caption, const QString& text) {
                           reported.append({caption, text});
                         });
    return reported;
  }
  std::filesystem::path FileName() const {
    return std::filesystem::path(folder_.filePath(QStringLiteral("Sample.lng")).toStdU16String());
  }

  QTemporaryDir folder_;

 private Q_SLOTS:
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
    QCOMPARE(
        window.findChild<QLabel*>(QStringLiteral("lbShared"), Qt::FindDirectChildrenOnly)->text(),
        QStringLiteral("Nearest"));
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
    QCOMPARE(files->count(), 1);
    QCOMPARE(files->item(0)->text(), QStringLiteral("Only one"));
    auto* tree = window.Get<QTreeWidget>("tvTree");
    QCOMPARE(tree->columnCount(), 2);
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Size"));
    QCOMPARE(window.Get<QTabWidget>("pcPages")->tabText(1), QStringLiteral("Second page"));
    QCOMPARE(window.Get<QTabWidget>("pcPages")->tabText(0), QStringLiteral("first"));
  }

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
    QCOMPARE(window.Get<QLabel>("gbOptions.lbName")->text(), QString());
    QCOMPARE(window.Get<QGroupBox>("gbOptions")->title(), QString());
    QCOMPARE(window.Get<QPushButton>("btOk")->text(), QStringLiteral("still applied"));
    // Setting an unknown name must not add a dynamic property either.
    QVERIFY(window.Get<QPushButton>("btOk")->dynamicPropertyNames().isEmpty());
  }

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
    QCOMPARE(window.Get<QLabel>("lbName")->margin(), 0);
  }

  void LoadsPicturesFromFilesAndFromData() {
    WriteFile(folder_.filePath(QStringLiteral("red.png")), PngBytes(Qt::red));
    const QByteArray green = PngBytes(Qt::green);
    const QByteArray className = QByteArrayLiteral("PngImage");
    const QByteArray data = char(className.size()) + className + green;
    QByteArray sizedData = char(className.size()) + className;  // with the byte count first
    const auto size = static_cast<quint32>(green.size());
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
    for (const auto& c : cases) {
      TfmSample window;
      const auto reported = Apply(&window, c.line);
      QVERIFY2(reported.isEmpty(), c.name);
      const QPixmap picture = c.line.startsWith(QStringLiteral("windowIcon"))
                                  ? window.windowIcon().pixmap(QSize(3, 2))
                                  : window.Get<QLabel>("lbPicture")->pixmap();
      QVERIFY2(!picture.isNull(), c.name);
      QCOMPARE(picture.toImage().pixelColor(0, 0), c.color);
    }

    TfmSample window;
    const auto reported = Apply(&window, QStringLiteral("lbPicture.pixmap=0350494E00FF"));
    QCOMPARE(reported.size(), 1);
    QVERIFY(
        reported[0].text.endsWith(QStringLiteral("the picture data holds no image Qt can read")));
  }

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
    Language language(std::filesystem::path(program.path().toStdU16String()));
    QVERIFY(language.Start("One", 0));
    QList<Reported> reported;
    GuiLanguage guiLanguage(language, [&](const QString& caption, const QString& text) {
      reported.append({caption, text});
    });
    TfmSample sample;
    TfmAccepting accepting(guiLanguage);
    guiLanguage.ApplyToAllWindows();
    QCOMPARE(sample.Get<QPushButton>("btOk")->text(), QStringLiteral("One"));
    QCOMPARE(accepting.accepted, 1);
    QCOMPARE(accepting.label_->text(), QStringLiteral("Label one"));

    QCOMPARE(guiLanguage.Format("sample_format", QStringLiteral("K\u00f6ln"), 3, "two\nlines"),
             QStringLiteral("K\u00f6ln: 3 files, two\nlines"));

    QVERIFY(guiLanguage.Switch("Two"));
    QCOMPARE(sample.Get<QPushButton>("btOk")->text(), QStringLiteral("Two"));
    QCOMPARE(sample.Get<QGroupBox>("gbOptions")->title(), QStringLiteral("Kept"));
    QCOMPARE(accepting.accepted, 2);
    QCOMPARE(accepting.label_->text(), QStringLiteral("Label two"));
    // The new file lacks the caption's key: the old text stays.
    QCOMPARE(accepting.windowTitle(), QStringLiteral("First caption"));

    QCOMPARE(guiLanguage.Switch("Three").status, LoadStatus::kNotFound);
    QCOMPARE(accepting.accepted, 2);
    QCOMPARE(language.CurrentName(), std::string("Two"));
    QVERIFY(reported.isEmpty());
  }
};

}  // namespace qrv::gui

QTEST_MAIN(qrv::gui::LanguageSectionTest)
#include "language_section_test.moc"
