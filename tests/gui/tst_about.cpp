// The About window: its layout, its links, the licence text read at creation, and the way it
// disables the main window while shown.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <map>
#include <memory>

#include "forms/application.h"
#include "forms/testing/scripted_dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/about_content.h"
#include "ui/about_layout.h"

namespace {

// An application with the main and About windows, created in a folder of its own that holds
// `licence` as gnushort.txt (none when null).
class AboutFixture {
  public:
    // The default member initialisers have already built dialogs_ and app_ when this body runs.
    // The order in it matters: the working directory is changed and the licence written before the
    // About window is created, because creation is when gnushort.txt is read, by its bare name. A
    // null `licence` leaves the folder empty.
    explicit AboutFixture(const char* licence = "Quivvel licence\r\n") {
        previous_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        if (licence != nullptr) {
            QFile file(folder_.filePath("gnushort.txt"));
            // The inner scope closes the file, and so flushes it, before any window can read it.
            // An empty `licence` still creates a file: zero bytes written equals qstrlen of "". A
            // failure aborts the whole program, since the checks of a test would be meaningless
            // without the file.
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(licence) != static_cast<qint64>(qstrlen(licence))) {
                qFatal("cannot write the licence file");
            }
        }
        app_->SetTitle("Quivvel");
        app_->CreateForm(frmMain);
        app_->CreateForm(frmAbout);
    }
    // The application goes first, then the old working directory comes back. Only after this body
    // is folder_ destroyed and its directory deleted, which some platforms refuse while it is the
    // current one.
    ~AboutFixture() {
        app_.reset();
        QDir::setCurrent(previous_);
    }
    forms::ScriptedDialogs& Dialogs() { return *dialogs_; }

  private:
    QTemporaryDir folder_;
    QString previous_;
    std::shared_ptr<forms::ScriptedDialogs> dialogs_ = std::make_shared<forms::ScriptedDialogs>();
    // Must stay declared after dialogs_: members are initialised in declaration order and this one
    // is built from it. The shared pointer lets a test read the recorded dialogs while the
    // application uses the same object.
    std::unique_ptr<forms::Application> app_ = std::make_unique<forms::Application>(dialogs_);
};

// Test rows are made before any window exists, so they carry names that are looked up here once
// the fixture stands. The map is rebuilt on each call because each fixture creates its own
// frmAbout; a static map would keep the labels of an earlier one. An unknown name makes at() throw
// std::out_of_range.
QLabel* LabelNamed(const char* name) {
    const std::map<QByteArray, QLabel*> labels = {
        {"Label1", frmAbout->Label1},   {"Label2", frmAbout->Label2},
        {"Label3", frmAbout->Label3},   {"Label4", frmAbout->Label4},
        {"Label5", frmAbout->Label5},   {"Label6", frmAbout->Label6},
        {"Label7", frmAbout->Label7},   {"Label8", frmAbout->Label8},
        {"Label9", frmAbout->Label9},   {"Label10", frmAbout->Label10},
        {"Label11", frmAbout->Label11}, {"Label12", frmAbout->Label12},
        {"Label13", frmAbout->Label13},
    };
    return labels.at(name);
}

// Uses the width because QRect::right() is left + width − 1. The halving truncates: left 10 and
// width 5 give 12, which is why callers allow a difference of 1.
int Centre(const QRect& r) {
    return r.left() + r.width() / 2;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after. Each test builds its own AboutFixture, so no window state passes
// from one to the next.
class TestAbout : public QObject {
    Q_OBJECT

  private slots:
    void windowSettings();
    void pages();
    void labels_data();
    void labels();
    void linesCentredOnFirstPage();
    void links_data();
    void links();
    void pressOutsideThenReleaseInsideIsNoClick();
    void explanationMemo();
    void pictureBlackIsTransparent();
    void showDisablesMainAndHideEnables();
    void stateKeptWhileHidden();
    void licenceLineBreaks_data();
    void licenceLineBreaks();
    void missingLicenceReportedAndPlaceholderKept();
};

void TestAbout::windowSettings() {
    AboutFixture f;
    QCOMPARE(frmAbout->windowTitle(), QString("About the Quivvel"));
    QVERIFY(frmAbout->isHidden());
    QCOMPARE(frmAbout->ClientWidth(), 357);
    QCOMPARE(frmAbout->ClientHeight(), 228);
    QCOMPARE(frmAbout->pos(), QPoint(299, 128));
    const Qt::WindowFlags flags = frmAbout->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    frmAbout->Show();
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(frmAbout->minimumSize(), frmAbout->maximumSize());
    const QList<QSize> iconSizes = frmAbout->windowIcon().availableSizes();
    for (const int side : {16, 32, 48}) {
        QVERIFY2(iconSizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
    frmAbout->Close();
}

void TestAbout::pages() {
    AboutFixture f;
    QTabWidget* tabs = frmAbout->PageControl1;
    QCOMPARE(tabs->geometry(), QRect(0, 0, 357, 228));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("The Application"));
    QCOMPARE(tabs->tabText(1), QString("The Lorenz Attractor"));
    QCOMPARE(tabs->tabText(2), QString("License"));
    QCOMPARE(tabs->currentIndex(), 0);
    QWidget* sheets[] = {frmAbout->TabSheet1, frmAbout->TabSheet2, frmAbout->TabSheet3};
    for (int i = 0; i < 3; ++i) {
        // The sheets have a fixed size smaller than the 357 × 228 tab control, which leaves room
        // for the tab bar and frame.
        QCOMPARE(sheets[i]->size(), QSize(349, 200));
        // Asks only that the sheet lies somewhere below the tab page, not that it is the page
        // itself.
        QVERIFY(tabs->widget(i)->isAncestorOf(sheets[i]));
    }
    frmAbout->Show();
    // Shown, each page area lies wholly inside its tab page.
    for (int i = 0; i < 3; ++i) {
        // Qt lays out a tab page when it becomes current, so a page's size means nothing until it
        // has been selected.
        tabs->setCurrentIndex(i);
        QVERIFY(tabs->widget(i)->rect().contains(sheets[i]->geometry()));
    }
    frmAbout->Close();
}

// One row per label. `height` is the label's own and `lineHeight` that of its font: Label9 has 33
// against 16, room for two lines, while the others hold one.
void TestAbout::labels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lineHeight");  // of the font, leading included
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("link");
    // Page "The Application".
    QTest::newRow("Label3") << "Label3"
                            << "The Quivvel" << 8 << 28 << 28 << false << false;
    QTest::newRow("Label4") << "Label4"
                            << "Created by" << 48 << 16 << 16 << true << false;
    QTest::newRow("Label5") << "Label5" << about::kMaker << 48 << 16 << 16 << true << true;
    QTest::newRow("Label6") << "Label6"
                            << "Inspired by my Chaotic Life" << 64 << 16 << 16 << true << false;
    QTest::newRow("Label8") << "Label8" << about::kCopyright << 88 << 16 << 16 << true << false;
    QTest::newRow("Label7") << "Label7" << about::kAuthor << 88 << 16 << 16 << true << true;
    QTest::newRow("Label12") << "Label12" << about::kCredit << 104 << 16 << 16 << true << false;
    QTest::newRow("Label9") << "Label9"
                            << "For more info on the Lorenz Attractor and many other things go to"
                            << 128 << 33 << 16 << true << false;
    QTest::newRow("Label10") << "Label10" << about::kFractalsUrl << 160 << 16 << 16 << true << true;
    // Page "The Lorenz Attractor", in the window font.
    QTest::newRow("Label1") << "Label1" << about::kTextCopyright << 166 << 13 << 12 << false
                            << false;
    QTest::newRow("Label11") << "Label11" << about::kTextAuthor << 166 << 13 << 12 << false
                             << false;
    QTest::newRow("Label13") << "Label13"
                             << "Source:" << 182 << 13 << 12 << false << false;
    QTest::newRow("Label2") << "Label2" << about::kLorenzUrl << 182 << 13 << 12 << false << true;
}

void TestAbout::labels() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(int, lineHeight);
    QFETCH(bool, bold);
    QFETCH(bool, link);
    AboutFixture f;
    const QLabel* label = LabelNamed(qPrintable(name));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->y(), top);
    QCOMPARE(label->height(), height);
    QCOMPARE(QFontMetrics(label->font()).height(), lineHeight);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().underline(), link);
    const QColor blue(0, 0, 255);
    // Compares two truth values, so it checks both ways: a link must be pure blue and any other
    // label must not be. The underline check above works alike.
    QCOMPARE(label->palette().color(QPalette::WindowText) == blue, link);
    // The whole text fits its label, and the label its page.
    QVERIFY(label->wordWrap() || about::TextWidth(label) <= label->width());
    QVERIFY(QRect(0, 0, about::kPageWidth, about::kPageHeight).contains(label->geometry()));
}

void TestAbout::linesCentredOnFirstPage() {
    AboutFixture f;
    const int middle = about::kPageWidth / 2;
    const QLabel* singles[] = {frmAbout->Label3, frmAbout->Label6, frmAbout->Label12,
                               frmAbout->Label9, frmAbout->Label10};
    for (const QLabel* single : singles) {
        // Both centres are truncated halves, so a label that is centred as well as whole pixels
        // allow can still be off by 1.
        QVERIFY2(std::abs(Centre(single->geometry()) - middle) <= 1, qPrintable(single->text()));
    }
    // Two labels that read as one line: side by side, centred together.
    const auto pair = [&](const QLabel* first, const QLabel* second, int gap) {
        QCOMPARE(second->x(), first->x() + first->width() + gap);
        // The united rectangle spans from the left edge of the first label to the right edge of
        // the second, gap included. With x = 100, width 60 and gap 3, the second label starts at
        // 163.
        QVERIFY(std::abs(Centre(first->geometry().united(second->geometry())) - middle) <= 1);
    };
    pair(frmAbout->Label4, frmAbout->Label5, 3);
    pair(frmAbout->Label8, frmAbout->Label7, 5);
    // Left-aligned pairs of the second page, as laid out.
    QCOMPARE(frmAbout->Label1->x(), 6);
    QCOMPARE(frmAbout->Label11->x(), frmAbout->Label1->x() + frmAbout->Label1->width() + 4);
    QCOMPARE(frmAbout->Label13->x(), 8);
    QCOMPARE(frmAbout->Label2->x(), frmAbout->Label13->x() + frmAbout->Label13->width() + 3);
}

// `page` is the index of the tab that holds the label. The mail link has a subject but no
// recipient, and the empty hint of the last row means that its label must have no tooltip.
void TestAbout::links_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("hint");
    QTest::newRow("maker") << "Label5" << 0 << about::kMakerUrl << "Go to the Site!";
    QTest::newRow("author") << "Label7" << 0 << "mailto:?subject=Quivvel"
                            << "Mail the Creator!";
    QTest::newRow("fractals") << "Label10" << 0 << "https://en.wikipedia.org/wiki/Fractal"
                              << "A great site about fractals etc.";
    QTest::newRow("Lorenz") << "Label2" << 1 << "https://en.wikipedia.org/wiki/Lorenz_system"
                            << "";
}

void TestAbout::links() {
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(QString, url);
    QFETCH(QString, hint);
    AboutFixture f;
    frmAbout->Show();
    // The label's tab has to be current, or the label would be hidden when it is clicked.
    frmAbout->PageControl1->setCurrentIndex(page);
    QLabel* label = LabelNamed(qPrintable(name));
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label->toolTip(), hint);
    // Clicks 2 pixels from the left and bottom edges rather than in the middle, so the label has
    // to react near its corner too.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() - 2));
    // The scripted dialogs record the address instead of opening it. The count is checked first
    // because a failed QCOMPARE leaves the test, and front() on an empty container is undefined.
    QCOMPARE(f.Dialogs().urls.size(), size_t{1});
    QCOMPARE(QString::fromStdString(f.Dialogs().urls.front()), url);
    // The link leaves the window as it was.
    QVERIFY(frmAbout->isVisible());
    QCOMPARE(frmAbout->PageControl1->currentIndex(), page);
    frmAbout->Close();
}

// Three gestures on a link that must open nothing: the left button goes down inside the label and
// comes up 20 pixels beyond its right edge, and then the right button clicks inside it.
void TestAbout::pressOutsideThenReleaseInsideIsNoClick() {
    AboutFixture f;
    frmAbout->Show();
    QLabel* label = frmAbout->Label10;
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, 3));
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(3, 3));
    QVERIFY(f.Dialogs().urls.empty());
    frmAbout->Close();
}

void TestAbout::explanationMemo() {
    AboutFixture f;
    const QPlainTextEdit* memo = frmAbout->Memo1;
    // The memo ends at 161, above the labels of the same page, which start at 166 and 182.
    QCOMPARE(memo->geometry(), QRect(0, 0, 349, 161));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->font().pixelSize(), 11);
    // Blocks are paragraphs, not displayed lines, so wrapping at the widget's width does not
    // change this count.
    QCOMPARE(memo->document()->blockCount(), 16);
    const QString text = memo->toPlainText();
    for (const char* expected :
         {"1963", "Prandtl number", "Rayleigh number", "limit cycle", "steady state",
          "initial conditions", "a = 10, b = 28, c = 8/3", "a = 28, b = 46.92, c = 4"}) {
        QVERIFY2(text.contains(expected), expected);
    }
    // Each equation on an indented line of its own.
    for (const char* equation : {"dx/dt = a(y - x)", "dy/dt = x(b - z) - y", "dz/dt = xy - cz"}) {
        bool found = false;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
            // The whole block must equal four spaces plus the equation, so one quoted inside a
            // sentence does not count. `found ||` keeps an earlier match.
            found = found || b.text() == QString("    ") + equation;
        }
        QVERIFY2(found, equation);
    }
}

void TestAbout::pictureBlackIsTransparent() {
    AboutFixture f;
    frmAbout->Show();
    const QImage picture(":/about.bmp");
    // The picture is exactly as large as the sheet, so pixel (x, y) of one can be compared with
    // pixel (x, y) of the other.
    QCOMPARE(picture.size(), QSize(349, 200));
    const QImage shown = frmAbout->TabSheet1->grab().toImage();
    // The bottom left pixel is the sample of the page colour. The next two checks make it a valid
    // one: it is black in the picture, yet not black on the screen.
    const QColor background = shown.pixelColor(0, 199);
    QCOMPARE(picture.pixelColor(0, 199), QColor(Qt::black));
    QVERIFY(background != QColor(Qt::black));
    // Away from the labels, green pixels show green and black ones show the page.
    const auto underLabel = [](const QPoint& p) {
        for (const QLabel* label : frmAbout->TabSheet1->findChildren<QLabel*>()) {
            if (label->geometry().contains(p)) {
                return true;
            }
        }
        return false;
    };
    int green = 0;
    int black = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 349; ++x) {
            if (underLabel(QPoint(x, y))) {
                continue;
            }
            const bool isGreen = picture.pixelColor(x, y) == QColor(0, 255, 0);
            // Only pure green counts as drawn; a pixel of any other colour must show the page, and
            // is counted in `black`.
            QCOMPARE(shown.pixelColor(x, y), isGreen ? QColor(0, 255, 0) : background);
            (isGreen ? green : black) += 1;
        }
    }
    // Without this the loop would also pass for a picture with nothing drawn on it, or with no
    // transparent pixel outside the labels.
    QVERIFY(green > 0 && black > 0);
    frmAbout->Close();
}

void TestAbout::showDisablesMainAndHideEnables() {
    AboutFixture f;
    QVERIFY(frmMain->Enabled());
    frmAbout->Show();
    QVERIFY(frmAbout->isVisible());
    QVERIFY(!frmMain->Enabled());
    frmAbout->Close();
    QVERIFY(frmAbout->isHidden());
    QVERIFY(frmMain->Enabled());
    // A close request from the window manager takes the same road.
    frmAbout->Show();
    QVERIFY(!frmMain->Enabled());
    // QWidget::close() returns false when the close event is not accepted. The window refuses to
    // be closed but hides itself and enables the main window, just as Close() does.
    QVERIFY(!frmAbout->close());
    QVERIFY(frmAbout->isHidden());
    QVERIFY(frmMain->Enabled());
}

void TestAbout::stateKeptWhileHidden() {
    AboutFixture f;
    frmAbout->Show();
    frmAbout->PageControl1->setCurrentIndex(2);
    // Differs from the position at creation, (299, 128), so a window that was put back there on
    // the second Show would be noticed.
    frmAbout->move(350, 200);
    frmAbout->Close();
    frmAbout->Show();
    QCOMPARE(frmAbout->PageControl1->currentIndex(), 2);
    QCOMPARE(frmAbout->pos(), QPoint(350, 200));
    // The fixture's default licence ends in CR LF, and the memo shows it without that last break.
    QCOMPARE(frmAbout->Memo2->toPlainText(), QString("Quivvel licence"));
    frmAbout->Close();
}

// All three kinds of line break must give the same text: one break at the very end is dropped,
// while the blank line in the middle stays. In the last row, the bytes A9 and E9 stand for one
// character each, which would not be valid UTF-8.
void TestAbout::licenceLineBreaks_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n\r\nfour\r\n") << "one\ntwo\n\nfour";
    QTest::newRow("LF") << QByteArray("one\ntwo\n\nfour\n") << "one\ntwo\n\nfour";
    QTest::newRow("CR") << QByteArray("one\rtwo\r\rfour") << "one\ntwo\n\nfour";
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("Latin-1") << QByteArray("(c) \xA9 caf\xE9") << QString::fromUtf8("(c) © café");
}

void TestAbout::licenceLineBreaks() {
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    // The fixture measures the text with qstrlen, so a row must not contain a zero byte: anything
    // after it would not reach the file.
    AboutFixture f(file.constData());
    QVERIFY(f.Dialogs().exceptions.empty());
    const QPlainTextEdit* memo = frmAbout->Memo2;
    QCOMPARE(memo->toPlainText(), shown);
    QCOMPARE(memo->geometry(), QRect(0, 0, 349, 200));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestAbout::missingLicenceReportedAndPlaceholderKept() {
    // Null means that no file is written. Creating the window must then report exactly one
    // exception and still finish, leaving a hidden window whose memo holds its placeholder.
    AboutFixture f(nullptr);
    QCOMPARE(f.Dialogs().exceptions.size(), size_t{1});
    QCOMPARE(f.Dialogs().exceptions.front().caption, std::string("Quivvel"));
    QCOMPARE(f.Dialogs().exceptions.front().message, std::string("Cannot open file gnushort.txt."));
    QVERIFY(frmAbout != nullptr);
    QVERIFY(frmAbout->isHidden());
    QCOMPARE(frmAbout->Memo2->toPlainText(), QString("[gnu]"));
}

// Supplies main() with a QApplication, which has to exist before any widget. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
