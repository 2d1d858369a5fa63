// The explorer's window on the offscreen platform: gestures change the settings by the
// documented amounts, colours change without counting again, bad input is marked and kept
// out of the picture.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <map>

#include "explorer/explorer_settings.h"
#include "explorer/explorer_window.h"
#include "explorer/export_dialog.h"
#include "explorer/picture_area.h"
#include "explorer/settings_panel.h"
#include "explorer/view_moves.h"
#include "qtgfx/qimage_bitmap.h"
#include "render/engine/read_inputs.h"
#include "render/look/tone_map.h"
#include "render/png/png_writer.h"
#include "run/option_reader.h"
#include "run/settings/field_reading.h"
#include "run/settings/look_text.h"
#include "run/settings/recorded_settings.h"

using explorer::ExplorerWindow;

namespace {

using Recorded = std::map<std::string, std::string>;

// quivvel-render's refusal of 200000 trajectories of a Count of 100000000: past trajectory
// 84701 the starts lie where the steps fail.
const QString kStartsRefusal =
    "--trajectories: trajectory 84702 starts at x = 84.801, where its steps fail (step 340: "
    "Invalid floating point operation); at most 84701 trajectories work with these settings";

// A small PNG recording the settings quivvel-render records for its defaults, with `changes`
// to the recorded texts (by setting name); `twice` is recorded a second time.
QString WritePicture(const QTemporaryDir& dir, const QString& name, const Recorded& changes,
                     const std::string& twice = {}) {
    // Starting from a full record of the initial settings makes a test picture differ from a good
    // one only where the caller asks for it. A name in `changes` that is not recorded has no
    // effect.
    std::vector<render::PngText> texts =
        run::RecordSettings(run::InitialSettings(), run::InitialSettings().version, "");
    for (render::PngText& text : texts) {
        // Keys are stored with a prefix, as in 'Quivvel:a', while callers name the setting alone,
        // here 'a'. A key shorter than the prefix would make substr throw.
        const std::string setting = text.key.substr(run::kKeyPrefix.size());
        if (const auto change = changes.find(setting); change != changes.end()) {
            text.text = change->second;
        }
        if (setting == twice) {
            texts.push_back(text);
            // Leaving the loop at once is necessary: push_back may move the vector's storage,
            // after which the loop's iterators and the reference `text` no longer hold. Settings
            // recorded after `twice` therefore keep their texts, so a caller should not combine
            // `twice` with changes to them.
            break;
        }
    }
    // An 8 by 8 bitmap is enough, since the tests look at the settings read back from the texts
    // and not at these pixels.
    const std::vector<std::uint8_t> bytes = render::EncodePng(gfx::Bitmap(8, 8), texts, 1);
    QFile file(dir.filePath(name));
    // write gives -1 on failure and may write less than asked; the comparison with the full size
    // catches both. QVERIFY cannot be used in a function that returns a value, so a failure ends
    // the whole run through qFatal.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    return file.fileName();
}

// What the message box of a refused picture said, and whether it fits on the screen; empty when
// the picture opened.
struct Refusal {
    QString text;
    // Stays true when no box appears, so it turns false only for a box that was measured and found
    // too wide.
    bool fits = true;
};

// A modal message box runs its own event loop inside OpenPicture, which does not return until the
// box is closed. The timer is therefore set before the call: it fires within that loop, reads the
// box and closes it. Without it a refused picture would hold the test up for good.
Refusal OpenRefused(ExplorerWindow& window, const QString& path) {
    Refusal refusal;
    QTimer::singleShot(0, [&refusal] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        refusal.text = box->text();
        // Gives the box the size its text asks for before the width is compared with the screen's.
        box->adjustSize();
        refusal.fits = box->width() <= box->screen()->availableGeometry().width();
        box->close();
    });
    // The timer's callback holds a reference to the local `refusal`. If the picture opened and no
    // box ran an event loop, the callback is still waiting and has to run here, while `refusal`
    // exists.
    if (window.OpenPicture(path)) {
        QApplication::processEvents();  // the single shot, which finds no box
    }
    return refusal;
}

}  // namespace

// Tests that need a window build their own, so no settings or counts pass from one to the next.
// Most begin with Shown, which leaves a finished drawing, then act through the panel's fields, the
// mouse, the keys or the panel's signal. They read the outcome from Settings, StatusText, the
// picture and Drawer().Passes(), where an unchanged number of passes shows that nothing was
// counted again.
class TestExplorer : public QObject {
    Q_OBJECT

  private:
    // A window shown and drawn to the end of its Count.
    void Shown(ExplorerWindow& window, const char* count = "200000") {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Type(window, "count", count);
        WaitDone(window);
    }
    void WaitDone(ExplorerWindow& window) {
        // Polls while events are handled, for up to 60 seconds. It succeeds at once if the status
        // already says Done, so after a change of settings it relies on the status having left
        // Done by the time it is called.
        QTRY_VERIFY_WITH_TIMEOUT(window.StatusText().startsWith("Done"), 60000);
    }
    // Replaces a field's text by typing, as a person does.
    void Type(ExplorerWindow& window, const std::string& name, const QString& text) {
        // The cast gives null for a field that is not a line edit, such as a combo box; tests
        // change those through the panel's signal instead.
        auto* edit = qobject_cast<QLineEdit*>(window.Panel()->Field(name));
        QVERIFY(edit != nullptr);
        // With all the text selected the first key replaces it. Each further key is an edit of its
        // own, so the window also sees the texts in between: typing "11" passes through "1".
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

  private slots:
    void opensOnAFittedDensityPictureOfEightTrajectories() {
        ExplorerWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("Quivvel Explorer"));
        // Waits for the first picture only, not for the end of the drawing, because the opening
        // settings are left as they are.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Area()->Picture().isNull(), 10000);
        QCOMPARE(window.Settings().type, render::DrawType::Density);
        QCOMPARE(window.Settings().trajectories, 8);
        QVERIFY(window.Settings().fields.Scaling != "1");  // framed to fit
        // The area takes at least two thirds of the window's width; multiplying both sides keeps
        // the comparison in whole numbers.
        QVERIFY(window.Area()->width() * 3 >= window.width() * 2);
        // Equal sizes mean that one pixel of the picture is one pixel of the area, which the
        // gestures measured in pixels build on.
        QCOMPARE(window.Area()->Picture().size(), window.Area()->size());
    }

    // The dialogs open on the window's size, which may be odd; a turntable's MP4 needs even
    // sides, so its defaults are made even and pass the run's checks as they stand.
    void exportDefaultsAreExportsTheRunTakes() {
        const run::RenderSettings shown = explorer::OpeningSettings();
        for (const run::ImageSize window :
             {run::ImageSize{955, 679}, run::ImageSize{954, 678}, run::ImageSize{1, 1}}) {
            explorer::ExportDialog picture(explorer::ExportDialog::Kind::Picture, window);
            // A still picture keeps the window's size as it is, odd sides included.
            QCOMPARE(picture.Size(), window);
            explorer::ExportDialog turntable(explorer::ExportDialog::Kind::Turntable, window);
            const run::ImageSize even = turntable.Size();
            QVERIFY(even.width % 2 == 0 && even.height % 2 == 0);
            // An odd side may lose one pixel, as 955 may become 954. The bound holds in one
            // direction only, so that a side of 1 may grow to 2, where 1 - 2 = -1 passes.
            QVERIFY(window.width - even.width <= 1 && window.height - even.height <= 1);
            run::RenderSettings exported = shown;
            exported.size = even;
            // CheckedOptions reports options it refuses by throwing; catching the error here puts
            // its message into the test's failure.
            try {
                run::CheckedOptions(explorer::TurntableOptions(
                    exported, turntable.FileName().toStdString(), turntable.Frames()));
            } catch (const run::UsageError& error) {
                QFAIL(error.what());
            }
        }
    }

    // The left button alone turns and with Shift it moves, and neither may touch what the other
    // sets. Degrees and offsets are compared with the distance the pointer went.
    void dragTurnsAndShiftDragMovesByThePixel() {
        ExplorerWindow window;
        Shown(window);
        explorer::PictureArea* area = window.Area();
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(area, QPoint(130, 110));
        // The second move goes back up past the start, so the steps have to add up: 30 + 10 = 40
        // pixels across and 10 - 20 = -10 down.
        QTest::mouseMove(area, QPoint(140, 90));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(140, 90));
        // The view is optional, so it must be known to hold a value before the lines below read
        // its angles.
        QVERIFY(window.Settings().view.has_value());
        QCOMPARE(window.Settings().view->yaw, 40 * explorer::kDegreesPerPixel);
        QCOMPARE(window.Settings().view->pitch, -10 * explorer::kDegreesPerPixel);
        // Read after the turn, so that the difference from `after` comes from the Shift drag
        // alone: 57 - 50 = 7 and 41 - 50 = -9 pixels.
        const render::RenderRequest before = run::ReadSettings(window.Settings());
        QTest::mousePress(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
        QTest::mouseMove(area, QPoint(57, 41));
        QTest::mouseRelease(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(57, 41));
        const render::RenderRequest after = run::ReadSettings(window.Settings());
        QCOMPARE(after.offsetLeft, before.offsetLeft + 7);
        QCOMPARE(after.offsetTop, before.offsetTop - 9);
        QCOMPARE(window.Settings().view->yaw, 40 * explorer::kDegreesPerPixel);
    }

    void wheelZoomsAboutThePointer() {
        ExplorerWindow window;
        Shown(window);
        const run::RenderSettings start = window.Settings();
        const render::RenderRequest before = run::ReadSettings(start);
        // A point away from the middle, because a zoom about the centre of the picture would pass
        // unnoticed there.
        const QPoint at(window.Area()->width() / 4, window.Area()->height() / 3);
        // An angle delta of 120 is one notch of an ordinary wheel in Qt.
        QWheelEvent wheel(at, window.Area()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.Area(), &wheel);
        const render::RenderRequest after = run::ReadSettings(window.Settings());
        // The scale is kept as a text with few decimals, so the ratio comes only near the zoom
        // factor.
        QVERIFY(qAbs(after.pixelScale / before.pixelScale - explorer::kZoomPerNotch) < 0.01);
        // The placed point under the pointer is under it still.
        const int w = start.size.width / 2;
        const int h = start.size.height / 2;
        // Solves pixel = centre + coordinate * scale + offset for the coordinate under the pointer
        // before the zoom. With a centre of 400, no offset and a scale of 100, pixel 200 gives
        // (200 - 400) / 100 = -2.
        const double across = (at.x() - w - before.offsetLeft) / before.pixelScale;
        const double down = (at.y() - h - before.offsetTop) / before.pixelScale;
        // Places the same coordinate with the new scale and offset. In that example a scale of 125
        // gives 400 - 250 = 150, so the offset must have become 50 to reach pixel 200 again. The
        // tolerance is the half pixel that rounding to whole pixels can cost, and a little for
        // floating-point error.
        QVERIFY(qAbs(w + across * after.pixelScale + after.offsetLeft - at.x()) <= 0.51);
        QVERIFY(qAbs(h + down * after.pixelScale + after.offsetTop - at.y()) <= 0.51);
    }

    // A drag changes the numbers it moves and writes no other text: a scale typed as "1.10"
    // stays so, in the field and the copied line, until the wheel changes the scale.
    void gesturesLeaveTypedTextsAsTheyWere() {
        ExplorerWindow window;
        Shown(window);
        // The trailing zero is the point: a scale read as a number and written again would come
        // back as 1.1.
        Type(window, "scale", "1.10");
        WaitDone(window);
        auto* scale = qobject_cast<QLineEdit*>(window.Panel()->Field("scale"));
        explorer::PictureArea* area = window.Area();
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(area, QPoint(110, 104));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(110, 104));
        QTest::mousePress(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
        QTest::mouseMove(area, QPoint(53, 48));
        QTest::mouseRelease(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(53, 48));
        QCOMPARE(window.Settings().fields.Scaling, std::string("1.10"));
        QCOMPARE(scale->text(), QString("1.10"));
        // The space after 1.10 makes sure that the value ends there and has not gained further
        // digits.
        QVERIFY(QString::fromStdString(window.CommandLine("x.png")).contains("--scale 1.10 "));
        // The turn did change the view, and its field shows a plain number without decimals that
        // say nothing.
        QCOMPARE(qobject_cast<QLineEdit*>(window.Panel()->Field("view"))->text(), QString("5"));
        const QPoint at(area->width() / 2, area->height() / 2);
        QWheelEvent wheel(at, area->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        // One notch from 1.10 writes a new text, about 1.25 times as large and rounded to two
        // decimals.
        QCOMPARE(window.Settings().fields.Scaling, std::string("1.38"));
        QCOMPARE(scale->text(), QString("1.38"));
        // The picture is drawn at the scale the text gives and not at the unrounded product, so
        // that the field, the copied line and the picture agree.
        QCOMPARE(run::ReadSettings(window.Settings()).pixelScale, render::RenderPixelScale(1.38));
    }

    void arrowKeysTurnByFiveDegrees() {
        ExplorerWindow window;
        Shown(window);
        window.Area()->setFocus();
        QTest::keyClick(window.Area(), Qt::Key_Left);
        QTest::keyClick(window.Area(), Qt::Key_Down);
        QVERIFY(window.Settings().view.has_value());
        // The signs match those of a drag: left lowers the yaw as a drag to the left does, and
        // down raises the pitch as a drag downwards does.
        QCOMPARE(window.Settings().view->yaw, -explorer::kDegreesPerKey);
        QCOMPARE(window.Settings().view->pitch, explorer::kDegreesPerKey);
    }

    // Typed as a person types, so a glow passes through "8," (which does not read) on its way.
    void aNewLookColoursTheCountsWithoutCountingAgain_data() {
        // The two lists run in step: the field names[i] is given texts[i].
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("gamma and exposure")
            << QStringList{"gamma", "exposure"} << QStringList{"2", "3"};
        QTest::newRow("a glow") << QStringList{"glow"} << QStringList{"8,2"};
    }
    void aNewLookColoursTheCountsWithoutCountingAgain() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        ExplorerWindow window;
        Shown(window);
        // The number of passes and the counts are noted before the change, when the drawing is
        // done, so that a later difference can only come from the new look.
        const std::int64_t passes = window.Drawer().Passes();
        const auto counts = window.Counts();
        QVERIFY(counts != nullptr);
        const QImage before = window.Area()->Picture();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::string name = names[i].toStdString();
            Type(window, name, texts[i]);
            QCOMPARE(QString::fromStdString(run::SettingText(window.Settings(), name)), texts[i]);
            // An empty style sheet means the field is not marked. The mark that "8," may set on
            // the way to "8,2" must be gone once the text reads again.
            QVERIFY(window.Panel()->Field(name)->styleSheet().isEmpty());
        }
        // Gives a needless recount time to start; checked straight away, the number of passes
        // could be unchanged merely because the drawing had not begun.
        QTest::qWait(200);
        QCOMPARE(window.Drawer().Passes(), passes);
        // Compares the pointers, so counts made afresh would fail here even if they held the same
        // numbers.
        QCOMPARE(window.Counts(), counts);
        // The expected picture is coloured here from the same counts and the window's own
        // settings, without the window's drawing code.
        const QImage expected =
            qtgfx::ToQImage(render::ToneMapImage(*counts, run::ToneMappingOf(window.Settings())));
        QCOMPARE(window.Area()->Picture(), expected);
        // Without this a look that changed nothing would pass unnoticed.
        QVERIFY(window.Area()->Picture() != before);
        QVERIFY(window.StatusText().startsWith("Done"));
    }

    // No background is one more look: the same counts, coloured over black, and the copied
    // line says so; pressed again, the colour comes back.
    void noBackgroundColoursTheSameCountsAndTheColourComesBack() {
        ExplorerWindow window;
        Shown(window);
        const std::int64_t passes = window.Drawer().Passes();
        const auto counts = window.Counts();
        QVERIFY(counts != nullptr);
        // The check box is found by its object name, as it is a second control for "bg" beside the
        // setting's field.
        auto* none = window.Panel()->findChild<QCheckBox*>("bg-none");
        QVERIFY(none != nullptr && !none->isChecked());
        none->click();
        QCOMPARE(run::SettingText(window.Settings(), "bg"), std::string("none"));
        QVERIFY(none->isChecked());
        QTest::qWait(200);
        QCOMPARE(window.Drawer().Passes(), passes);
        // No background reaches the tone mapping as a flag; colouring the held counts with that
        // look must give the very picture in the window.
        const render::ToneMapping look = run::ToneMappingOf(window.Settings());
        QVERIFY(look.transparent);
        QCOMPARE(window.Area()->Picture(), qtgfx::ToQImage(render::ToneMapImage(*counts, look)));
        QVERIFY(window.CommandLine("x.png").find("--bg none") != std::string::npos);
        none->click();
        QCOMPARE(run::SettingText(window.Settings(), "bg"), std::string("#000000"));
        QVERIFY(!none->isChecked());
    }

    void aTextThatDoesNotConvertIsMarkedAndKeptOutOfThePicture() {
        ExplorerWindow window;
        Shown(window);
        const std::int64_t passes = window.Drawer().Passes();
        // The second character is the letter O. The text passes through "1", which converts and is
        // taken, before "1O" is refused.
        Type(window, "a", "1O");
        QWidget* field = window.Panel()->Field("a");
        // A refused text shows in three places: the field's style, its tool tip and the status
        // bar, of which the last two quote it.
        QVERIFY(!field->styleSheet().isEmpty());
        QVERIFY(field->toolTip().contains("1O"));
        QVERIFY(window.statusBar()->currentMessage().contains("1O"));
        // "1" was good on the way; "1O" is not.
        QCOMPARE(window.Settings().fields.a, std::string("1"));
        WaitDone(window);
        // Taken again once the picture for "1" is finished, since that accepted value has added
        // passes of its own.
        const std::int64_t drawn = window.Drawer().Passes();
        QVERIFY(drawn > passes);
        // Here no part of the typing converts, so nothing may be drawn and the last good value has
        // to stay.
        Type(window, "a", "x");
        QTest::qWait(200);
        QCOMPARE(window.Drawer().Passes(), drawn);
        QCOMPARE(window.Settings().fields.a, std::string("1"));
        // The first good text must both clear the mark and be taken as the setting.
        Type(window, "a", "11");
        QVERIFY(field->styleSheet().isEmpty());
        QCOMPARE(window.Settings().fields.a, std::string("11"));
    }

    // A picture is opened with quivvel-render's checks of --from and its messages, before any
    // work; a value of megabytes is quoted short.
    void hostilePicturesAreRefusedWithTheCommandLinesReasons_data() {
        // Each row names a way of making the picture and a part of the message expected for it. A
        // row with an empty reason expects the picture to open.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("memory") << "memory"
                                << "--max-memory: a ";
        QTest::newRow("trajectories starting where the steps fail") << "starts" << kStartsRefusal;
        QTest::newRow("key named twice") << "twice"
                                         << "the picture records 'Quivvel:a' twice";
        QTest::newRow("decimal separator") << "separator"
                                           << "the recorded decimal separator ',' does not read";
        QTest::newRow("1 MB of bad gradient") << "gradient"
                                              << "--gradient: 'xxxxxxxxxx";
        QTest::newRow("a million gradient stops")
            << "stops"
            << "--gradient: more than 256 stops (1000000 in the list)";
        QTest::newRow("a folder") << "folder"
                                  << "--from: Cannot open file";
        QTest::newRow("larger than the limit") << "large"
                                               << "is larger than 64 MiB";
        QTest::newRow("a picture that opens") << "good"
                                              << "";
    }
    // Makes the picture of the row's kind, opens it in a new window and checks the message. A
    // refusal must leave the settings and the title as they were.
    void hostilePicturesAreRefusedWithTheCommandLinesReasons() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        if (kind == "memory") {
            path = WritePicture(
                dir, "memory.png",
                {{"type", "density"}, {"trajectories", "2147483647"}, {"count", "2147483647"}});
        } else if (kind == "starts") {
            // Both numbers are valid alone; it is the starts of the trajectories past 84701 that
            // get this picture refused.
            path = WritePicture(
                dir, "starts.png",
                {{"type", "density"}, {"trajectories", "200000"}, {"count", "100000000"}});
        } else if (kind == "twice") {
            path = WritePicture(dir, "twice.png", {}, "a");
        } else if (kind == "separator") {
            path = WritePicture(dir, "comma.png", {{"decimal-separator", ","}});
        } else if (kind == "gradient") {
            // 1 << 20 is 1,048,576 characters, far more than a message box can show, which puts
            // the shortening of the quoted value to the test.
            path = WritePicture(dir, "gradient.png",
                                {{"type", "density"}, {"gradient", std::string(1 << 20, 'x')}});
        } else if (kind == "stops") {
            std::string stops = "#000000:0";
            // Starting at 2 leaves room for the first and the last stop: 1 + 999,998 + 1 gives the
            // million named in the message.
            for (int i = 2; i < 1'000'000; ++i) {
                stops += ",#102030:0.5";
            }
            path = WritePicture(dir, "stops.png",
                                {{"type", "density"}, {"gradient", stops + ",#FFFFFF:1"}});
        } else if (kind == "folder") {
            // The path exists and ends like a picture's, but it is a folder, so opening it as a
            // file fails.
            path = dir.filePath("folder.png");
            QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        } else if (kind == "large") {
            path = WritePicture(dir, "large.png", {});
            QFile file(path);
            // 65 << 20 bytes is 65 MiB, one above the limit. The file begins with a good picture,
            // so only its size can be the reason for refusing it.
            QVERIFY(file.resize(qint64{65} << 20));  // sparse: no data is written
        } else {
            // This picture comes from the same helper as the refused ones and opens, which shows
            // that those are refused for their changes.
            path = WritePicture(dir, "good.png", {{"a", "11"}, {"count", "1000"}});
        }
        ExplorerWindow window;
        const run::RenderSettings before = window.Settings();
        const Refusal refusal = OpenRefused(window, path);
        // The good picture ends here: no box appeared and its recorded value is in the settings.
        if (reason.isEmpty()) {
            QCOMPARE(refusal.text, QString());
            QCOMPARE(window.Settings().fields.a, std::string("11"));
            return;
        }
        QVERIFY2(refusal.text.contains(reason), qPrintable(refusal.text));
        // Limits the whole message, and on failure prints only its first 600 characters so that
        // the test's own output stays short too.
        QVERIFY2(refusal.text.size() < 600, qPrintable(refusal.text.left(600)));
        QVERIFY(refusal.fits);
        QCOMPARE(window.Settings().fields.a, before.fields.a);
        QCOMPARE(window.Settings().trajectories, before.trajectories);
        QCOMPARE(window.windowTitle(), QString("Quivvel Explorer"));
    }

    // Dots of the largest Count take half a minute: the status tells how far they have come,
    // and a pause or a new Count stops them at once.
    void aLongDotsPictureShowsProgressAndGivesWayToPauseAndNewCounts() {
        ExplorerWindow window;
        Shown(window);
        // The panel's signal is emitted directly, since Type works on line edits only.
        emit window.Panel()->settingEdited("type", "dots");
        Type(window, "count", "2147483647");
        // The first digit must be 1 to 9, so the wait ends only once some steps are done and not
        // at a status of 0.
        QTRY_VERIFY_WITH_TIMEOUT(
            window.StatusText().contains(QRegularExpression("^Drawing: [1-9][0-9,]* of "
                                                            "2,147,483,647 steps, ")),
            60000);
        window.Area()->setFocus();
        QTest::keyClick(window.Area(), Qt::Key_Space);
        // Waits for the status to tell of the pause. The picture is far from its end then, as the
        // next check shows by the Count it still names.
        QTRY_VERIFY_WITH_TIMEOUT(window.StatusText().startsWith("Paused at step "), 60000);
        QVERIFY(window.StatusText().endsWith(" of 2,147,483,647"));
        // The new Count is typed while the drawing is paused, so it has to drop the old drawing
        // and start its own without a second press of Space. The status says Paused before it, so
        // WaitDone cannot take an earlier Done for this one.
        Type(window, "count", "300000");
        WaitDone(window);
        QVERIFY2(window.StatusText().startsWith("Done: 300,000 steps, "),
                 qPrintable(window.StatusText()));
    }

    // The panel draws nothing the copied command line would refuse for its memory.
    void trajectoriesBeyondTheMemoryLimitAreMarkedAndKeptOutOfThePicture() {
        ExplorerWindow window;
        Shown(window);
        // The order matters: this Count is accepted with the 8 trajectories of the opening
        // settings, so the limit is first passed by the next setting and the mark belongs on the
        // trajectories.
        emit window.Panel()->settingEdited("count", "2147483647");
        emit window.Panel()->settingEdited("trajectories", "2147483647");
        QWidget* field = window.Panel()->Field("trajectories");
        QVERIFY2(field->toolTip().startsWith("--max-memory: a "), qPrintable(field->toolTip()));
        QVERIFY(!field->styleSheet().isEmpty());
        // Only the refused setting keeps its old value; the Count accepted just before it stays.
        QCOMPARE(window.Settings().trajectories, 8);
        QCOMPARE(window.Settings().fields.Count, std::string("2147483647"));
        // A number that fits clears the mark although the Count is still the largest one, so the
        // two are judged together.
        emit window.Panel()->settingEdited("trajectories", "5000");
        QVERIFY(field->styleSheet().isEmpty());
        QCOMPARE(window.Settings().trajectories, 5000);
    }

    // Nor what it would refuse for trajectories whose starts the steps cannot follow.
    void trajectoriesStartingWhereTheStepsFailAreMarkedAndKeptOutOfThePicture() {
        ExplorerWindow window;
        Shown(window);
        Type(window, "count", "100000000");
        // Typing passes through 2, 20, 200, 2000 and 20000, which work, and ends on 200000, which
        // does not. That is why the setting stays at 20000 and not at the 8 it had before.
        Type(window, "trajectories", "200000");
        QWidget* field = window.Panel()->Field("trajectories");
        QCOMPARE(field->toolTip(), kStartsRefusal);
        QVERIFY(!field->styleSheet().isEmpty());
        QCOMPARE(window.statusBar()->currentMessage(), kStartsRefusal);
        QCOMPARE(window.Settings().trajectories, 20000);  // the last text typed that works
        QCOMPARE(window.Settings().fields.Count, std::string("100000000"));
        // The bound named in the message is tried itself: trajectory 84702 is the first to fail,
        // so 84701 must be accepted.
        Type(window, "trajectories", "84701");
        QVERIFY(field->styleSheet().isEmpty());
        QCOMPARE(window.Settings().trajectories, 84701);
    }

    // An opened picture's fields show exactly what is drawn: the text the setting's own
    // option takes, not a value a spin box or a format of the panel's own makes of it.
    void fieldsShowTheValuesDrawn_data() {
        // `setting` is the name the text is recorded under and `field` the object name of the
        // widget. They differ for the view, one setting of three numbers shown in three fields.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trajectories") << "trajectories"
                                      << "5000"
                                      << "trajectories"
                                      << "5000";
        // A number is shown in the program's own notation, so 1e300 comes back as 1e+300 with its
        // value unchanged. No spin box range may cut it off.
        QTest::newRow("yaw") << "view"
                             << "1e300,0,0"
                             << "yaw"
                             << "1e+300";
        QTest::newRow("pitch") << "view"
                               << "0,0.1,0"
                               << "pitch"
                               << "0.1";
        QTest::newRow("roll") << "view"
                              << "10,20,-30.25"
                              << "roll"
                              << "-30.25";
        // A picture recorded without a view leaves the angle empty, which is not the same as an
        // angle of 0.
        QTest::newRow("no view") << "view"
                                 << "none"
                                 << "yaw"
                                 << "";
        QTest::newRow("gamma") << "gamma"
                               << "1e-300"
                               << "gamma"
                               << "1e-300";
        QTest::newRow("exposure") << "exposure"
                                  << "1e300"
                                  << "exposure"
                                  << "1e+300";
        QTest::newRow("count") << "count"
                               << "2147483647"
                               << "count"
                               << "2147483647";
        QTest::newRow("gradient's own stops") << "gradient"
                                              << "#000000:0,#FF8000:0.5,#FFFFFF:1"
                                              << "gradient"
                                              << "#000000:0,#FF8000:0.5,#FFFFFF:1";
        QTest::newRow("a named gradient") << "gradient"
                                          << "magma"
                                          << "gradient"
                                          << "magma";
    }
    void fieldsShowTheValuesDrawn() {
        QFETCH(QString, setting);
        QFETCH(QString, recorded);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The Count of 1000 keeps the drawing short. The row's own setting is written after it and
        // replaces it where the row is about the Count.
        Recorded changes{{"type", "density"}, {"count", "1000"}};
        changes[setting.toStdString()] = recorded.toStdString();
        const QString path = WritePicture(dir, "picture.png", changes);
        ExplorerWindow window;
        // The picture is expected to open; going through OpenRefused means that an unexpected
        // message box fails the test with its text and does not block it.
        const Refusal refusal = OpenRefused(window, path);
        QVERIFY2(refusal.text.isEmpty(), qPrintable(refusal.text));
        // Searched by object name because Field takes a setting's name, which cannot tell yaw,
        // pitch and roll apart.
        QWidget* widget = window.Panel()->findChild<QWidget*>(field);
        QVERIFY(widget != nullptr);
        // A combo box holds the exact text as the data of its current entry, while the label may
        // be shorter or say more; so only the first 20 characters are looked for in the label.
        if (auto* choice = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(choice->currentData().toString(), shown);
            QVERIFY(choice->currentText().contains(shown.left(20)));
        } else {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            QVERIFY(edit != nullptr);
            QCOMPARE(edit->text(), shown);
        }
        // The copied line gives the same value.
        const QString line = QString::fromStdString(window.CommandLine("x.png"));
        // A view field shows one of the three numbers but the command line gives them together, so
        // for the view the expected text comes from the settings.
        const QString given =
            setting == "view" ? QString::fromStdString(run::SettingText(window.Settings(), "view"))
                              : shown;
        if (recorded != "none") {
            // The expected value is quoted as for a shell, since characters such as the # of a
            // gradient's colours have a meaning of their own there.
            QVERIFY2(
                line.contains("--" + setting + " " +
                              QString::fromStdString(explorer::ShellQuoted(given.toStdString()))),
                qPrintable(line));
        }
    }

    void aFailingStepShowsThePictureUpToItAndWhy() {
        ExplorerWindow window;
        Shown(window);
        Type(window, "a", "1000");
        // A failing step ends the drawing with a status of its own, so WaitDone, which looks for
        // Done, would wait here until its time ran out.
        QTRY_VERIFY_WITH_TIMEOUT(window.StatusText().startsWith("Stopped at "), 60000);
        QVERIFY(window.StatusText().contains(": step "));
        // Either message will do, since growing numbers may first overflow or first lead to an
        // operation without a valid result.
        QVERIFY(window.StatusText().contains("Floating point overflow") ||
                window.StatusText().contains("Invalid floating point operation"));
        // What was counted before the failing step must still be shown and not be cleared away
        // with the error.
        QVERIFY(!window.Area()->Picture().isNull());
    }
};

// Nothing in the tests chooses the platform: the application made here takes it from the
// environment or the command line, so the offscreen one has to be set where the test is started.
QTEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
