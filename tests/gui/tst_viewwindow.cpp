// The view window: its layout, a repaint that copies RenderRect of the current image, the
// immediate copy after a render, and showing, minimising and closing.
#include <QtTest>
#include <memory>

#include "program_fixture.h"

namespace {

// A lopsided picture: every pixel differs, red distinct from blue, so a flip, an offset or a
// channel swap shows.
std::unique_ptr<gfx::Bitmap> Pattern(int width, int height) {
    auto image = std::make_unique<gfx::Bitmap>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits, so red and green repeat every 256 positions: the
            // corner (639, 479) gets red 639 - 512 = 127 and green 479 - 256 = 223. The repaint
            // test computes its expected colours with the same wrap.
            image->Row(y)[x] = gfx::PixelOf(
                gfx::RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x80));
        }
    }
    return image;
}

// Counts paint events on the widget it filters. Returning false passes each event on, so the
// widget still paints as usual.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

}  // namespace

class TestViewWindow : public QObject {
    Q_OBJECT
  private:
    ProgramFixture program;

  private slots:
    void init() { program.Start(); }
    void cleanup() { program.Stop(); }

    void window_settings() {
        QCOMPARE(frmPaint->windowTitle(), QStringLiteral("Quivvel"));
        QCOMPARE(frmPaint->pos(), QPoint(331, 146));
        QCOMPARE(frmPaint->ClientWidth(), 640);
        QCOMPARE(frmPaint->ClientHeight(), 480);
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(frmPaint->minimumSize(), frmPaint->maximumSize());
        QVERIFY(frmPaint->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(frmPaint->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(frmPaint->menuWidget() == nullptr);
        QVERIFY(!frmPaint->windowIcon().isNull());
    }

    void clientSize_sameHiddenVisibleAndMinimised() {
        QCOMPARE(QSize(frmPaint->ClientWidth(), frmPaint->ClientHeight()), QSize(640, 480));
        frmPaint->Show();
        QCOMPARE(QSize(frmPaint->ClientWidth(), frmPaint->ClientHeight()), QSize(640, 480));
        frmPaint->showMinimized();
        QCOMPARE(QSize(frmPaint->ClientWidth(), frmPaint->ClientHeight()), QSize(640, 480));
    }

    void repaint_copiesRenderRectOfTheImage_data() {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("whole image") << QRect(0, 0, 640, 480);
        QTest::newRow("part of it") << QRect(0, 0, 101, 37);
    }
    void repaint_copiesRenderRectOfTheImage() {
        QFETCH(QRect, rect);
        RenderBitmap = Pattern(640, 480);
        // QRect::right() and bottom() name the last pixel inside, while RenderRect ends one past
        // it. A width of 101 from 0 gives right() = 100, so RenderRect ends at 101.
        RenderRect = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        frmPaint->Show();
        QVERIFY(QTest::qWaitForWindowExposed(frmPaint));
        const QImage shown = frmPaint->Client()->grab().toImage();
        const QColor face = frmPaint->palette().color(QPalette::Window);
        // For the smaller rectangle, (100, 36) is the last pixel copied, and (101, 36) and (100,
        // 37) lie just past its right and bottom edges, where the window colour must remain. An
        // edge off by one fails at one of these points.
        for (const QPoint p : {QPoint(0, 0), QPoint(100, 36), QPoint(101, 36), QPoint(100, 37),
                               QPoint(639, 479), QPoint(250, 17)}) {
            const QColor expected =
                rect.contains(p) ? QColor(p.x() & 0xFF, p.y() & 0xFF, 0x80) : face;
            QCOMPARE(shown.pixelColor(p), expected);
        }
    }

    void repaint_withoutAnImagePaintsNothing() {
        frmPaint->Show();
        QVERIFY(QTest::qWaitForWindowExposed(frmPaint));
        const QImage shown = frmPaint->Client()->grab().toImage();
        QCOMPARE(shown.pixelColor(320, 240), frmPaint->palette().color(QPalette::Window));
    }

    void copyImage_paintsAtOnce() {
        RenderBitmap = Pattern(640, 480);
        RenderRect = {0, 0, 640, 480};
        frmPaint->Show();
        QVERIFY(QTest::qWaitForWindowExposed(frmPaint));
        // Delivers paint events still queued from showing the window, which the counter would
        // otherwise add to its own.
        QCoreApplication::processEvents();
        PaintCounter counter;
        frmPaint->Client()->installEventFilter(&counter);
        // The paint has to arrive within this call. One merely queued for the event loop would
        // leave the count at 0.
        frmPaint->CopyImage();  // no event loop in between
        QCOMPARE(counter.paints, 1);
        frmPaint->Client()->removeEventFilter(&counter);
    }

    void show_bringsBackAHiddenWindowButKeepsItMinimised() {
        frmPaint->Show();
        frmPaint->showMinimized();
        QVERIFY(frmPaint->isMinimized());
        frmPaint->Show();
        QVERIFY(frmPaint->isMinimized());
        // Hiding does not clear the minimised state, so the next Show makes the window visible and
        // leaves it minimised.
        frmPaint->Close();
        QVERIFY(!frmPaint->isVisible());
        frmPaint->Show();
        QVERIFY(frmPaint->isVisible());
        QVERIFY(frmPaint->isMinimized());
    }

    void closing_onlyHides() {
        RenderBitmap = Pattern(640, 480);
        // Comparing addresses shows that closing neither frees nor replaces the image, so a later
        // repaint still has it to copy.
        const gfx::Bitmap* image = RenderBitmap.get();
        frmPaint->Show();
        frmPaint->close();  // the close box
        QVERIFY(!frmPaint->isVisible());
        QVERIFY(!program.app->Terminated());
        QCOMPARE(RenderBitmap.get(), image);
        frmPaint->Show();
        QCOMPARE(frmPaint->pos(), QPoint(331, 146));
    }
};

QTEST_MAIN(TestViewWindow)
#include "tst_viewwindow.moc"
