// Hostile inputs through the real main window: huge, control and non-ASCII texts in every
// field, the integer fields at their limits, a thickness far past the spin box's range,
// scalings at the edge of the double range, and saves that cannot succeed. Each ends in the
// message the program's rules give, once, and no earlier file is touched.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_checks.h"
#include "program_fixture.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "rtl/conversions.h"
#include "windows_render.h"

namespace {

using test_support::OnlyColour;

const char* const kDecimalFields[] = {"Edita", "Editb", "Editc", "EditScale"};
const char* const kIntegerFields[] = {"EditN", "Edittop", "Editleft"};

std::string ConversionMessage(const QString& text, bool decimal) {
    return "'" + text.toStdString() + "' is not a valid " +
           (decimal ? "floating point value" : "integer value");
}

// The file of the image that the render core makes from the main window's controls, read as
// a render reads them; empty when the reading or the render fails, which no window image
// matches.
std::vector<std::uint8_t> CoreImageFile() {
    return test_support::CompletedRenderFile(frmMain->FieldTexts(), frmMain->Settings(),
                                             rtl::DecimalSeparator());
}

std::vector<std::uint8_t> FileBytes(const QString& path) {
    return test_support::FileBytes(QFile::encodeName(path).toStdString());
}

// One line of /proc/self/status, in kB.
qint64 StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<qsizetype>(qstrlen(key)))
                .trimmed()
                .split(' ')[0]
                .toLongLong();
        }
    }
    return -1;
}

// Resets the peak resident size, so that the peak of what follows can be read.
bool ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A file size limit makes every write past it fail as on a full disk. SIGXFSZ would end the
// process instead, so it is ignored while the limit holds.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        applied_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Applied() const { return applied_; }

  private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
    bool applied_ = false;
};

}  // namespace

class TestHostileInputs : public QObject {
    Q_OBJECT
  private:
    ProgramFixture program;
    std::unique_ptr<QTemporaryDir> folder;

    forms::TEdit* Field(const QString& name) const {
        return frmMain->findChild<forms::TEdit*>(name);
    }
    void ExpectNoReport() const {
        QVERIFY(program.dialogs->errors.empty());
        QVERIFY(program.dialogs->exceptions.empty());
    }
    QString InFolder(const QString& name) const { return folder->filePath(name); }
    QStringList Listing() const {
        return QDir(folder->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A first render shows the view window, whose first showing costs memory of its own.
    void RenderOnceBefore() {
        frmMain->EditN->setText(QStringLiteral("1000"));
        frmMain->RenderNow1->trigger();
        QVERIFY(frmPaint->isVisible());
    }
    // Saves the current image under `name` through the scripted Save dialog.
    void Save(const QString& name) {
        program.dialogs->saveAnswers = {name.toStdString()};
        frmMain->Save1->trigger();
    }

  private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        program.StartAtMainWindow();
    }
    void cleanup() {
        program.Stop();
        folder.reset();
    }

    void fieldText_reportedWholeAndOnce_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QString>("text");
        const QString texts[][2] = {
            {"100000 letters", QString(100000, QChar('x'))},
            {"100000 digits", QString(100000, QChar('9'))},
            {"100000 blanks", QString(100000, QChar(' '))},
            {"control characters", QStringLiteral("1\t2\x01\x1b\x7f\r\n3")},
            {"non-ASCII", QStringLiteral("ä½ π € \U0001F98B")},
            {"full-width digits", QStringLiteral("\uFF11\uFF12")},
            {"Arabic-Indic digit", QStringLiteral("\u0663")},
            {"lone surrogate", QString(QChar(0xD800))},
        };
        for (const auto& [name, text] : texts) {
            for (const char* field : kDecimalFields) {
                QTest::addRow("%s, %s", field, qPrintable(name)) << field << true << text;
            }
            for (const char* field : kIntegerFields) {
                QTest::addRow("%s, %s", field, qPrintable(name)) << field << false << text;
            }
        }
    }
    void fieldText_reportedWholeAndOnce() {
        QFETCH(QString, field);
        QFETCH(bool, decimal);
        QFETCH(QString, text);
        Field(field)->setText(text);
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->errors,
                 std::vector<std::string>{ConversionMessage(Field(field)->text(), decimal)});
        QVERIFY(program.dialogs->exceptions.empty());
        QVERIFY(OnlyColour(*RenderBitmap, gfx::kBlack));
        QVERIFY(frmMain->Save1->isEnabled());
    }

    void fieldText_hasNoLengthLimit() {
        const QString text(100000, QChar('7'));
        for (const char* name : {"Edita", "EditN"}) {
            Field(name)->setText(text);
            QCOMPARE(Field(name)->text().size(), text.size());
        }
    }

    // The full count takes half a minute or more (see countMax_runsToItsEnd); a failing
    // trajectory shows that it goes through the same stepping loop with nothing sized by it.
    void countMax_failsAtItsStepLikeAnyCount() {
        frmMain->EditN->setText(QStringLiteral("2147483647"));
        frmMain->Edita->setText(QStringLiteral("1000"));
        frmMain->RenderNow1->trigger();
        QCOMPARE(Working.WorkingParams.Count, 2147483647);
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(program.dialogs->exceptions[0].message,
                 std::string("Invalid floating point operation."));
        QVERIFY(program.dialogs->errors.empty());
        QVERIFY(frmMain->Save1->isEnabled());
    }

    // Eight million steps: keeping their points, even as two 32-bit integers each, would
    // take 64 MB.
    void manySteps_memoryStaysFlat() {
        RenderOnceBefore();
        frmMain->EditN->setText(QStringLiteral("8000000"));
        const qint64 before = StatusKilobytes("VmRSS:");
        if (!ResetPeakMemory()) {
            QSKIP("the kernel cannot reset the peak resident size");
        }
        frmMain->RenderNow1->trigger();
        const qint64 peak = StatusKilobytes("VmHWM:");
        ExpectNoReport();
        QVERIFY(frmPaint->isVisible());
        QVERIFY(before > 0 && peak > 0);
        QVERIFY2(peak - before < 16 * 1024,
                 qPrintable(QStringLiteral("grew by %1 kB").arg(peak - before)));
    }

    // Opt-in: 2^31 - 1 steps take about half a minute in a release build and far longer under
    // the sanitizers, so the test command leaves this out; QUIVVEL_LONG_TESTS=1 runs it.
    void countMax_runsToItsEnd() {
        if (qEnvironmentVariableIntValue("QUIVVEL_LONG_TESTS") != 1) {
            QSKIP("set QUIVVEL_LONG_TESTS=1 to run the full 2147483647 steps");
        }
        RenderOnceBefore();
        frmMain->EditN->setText(QStringLiteral("2147483647"));
        const qint64 before = StatusKilobytes("VmRSS:");
        QVERIFY(ResetPeakMemory());
        frmMain->RenderNow1->trigger();
        ExpectNoReport();
        QVERIFY(frmPaint->isVisible());
        QVERIFY(!OnlyColour(*RenderBitmap, gfx::kBlack));
        QVERIFY(StatusKilobytes("VmHWM:") - before < 16 * 1024);
    }

    // Typed with the focus still in the box, the value is read unclamped: a pen wider than
    // the image, so every line covers all of it.
    void hugeThickness_lineRenderFillsTheImage() {
        frmMain->EditN->setText(QStringLiteral("300"));
        frmMain->typeradio->SetItemIndex(1);
        frmMain->ShapeFG->SetBrushColour(gfx::RGB(0x20, 0x40, 0x60));
        frmMain->SpinEdit1->setFocus();
        frmMain->SpinEdit1->selectAll();
        QTest::keyClicks(frmMain->SpinEdit1, QStringLiteral("999999"));
        QCOMPARE(frmMain->Settings().thickness, 999999);
        QTest::keyClick(frmMain->SpinEdit1, Qt::Key_F9);
        ExpectNoReport();
        QVERIFY(frmPaint->isVisible());
        QVERIFY(OnlyColour(*RenderBitmap, gfx::RGB(0x20, 0x40, 0x60)));
    }

    void offsets_atTheIntegerLimits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        for (const char* field : {"Editleft", "Edittop"}) {
            for (const char* text : {"2147483647", "-2147483648"}) {
                for (const int type : {0, 1}) {
                    QTest::addRow("%s %s %s", field, text, type == 0 ? "dots" : "line")
                        << field << text << type << true;
                }
            }
            for (const char* text : {"2147483648", "-2147483649", "4294967296"}) {
                QTest::addRow("%s %s", field, text) << field << text << 0 << false;
            }
        }
    }
    // 32-bit wrap-around takes every point far outside the image: no failure, no dot drawn.
    void offsets_atTheIntegerLimits() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, accepted);
        frmMain->typeradio->SetItemIndex(type);
        frmMain->ShapeBG->SetBrushColour(gfx::RGB(1, 2, 3));
        Field(field)->setText(text);
        frmMain->RenderNow1->trigger();
        QVERIFY(program.dialogs->exceptions.empty());
        if (accepted) {
            QVERIFY(program.dialogs->errors.empty());
            QVERIFY(frmPaint->isVisible());
            // Lines between points wrapped to opposite ends of the range cross the image.
            QVERIFY(render::EncodeBmp(*RenderBitmap) == CoreImageFile());
            QVERIFY(type == 1 || OnlyColour(*RenderBitmap, gfx::RGB(1, 2, 3)));
        } else {
            QVERIFY(OnlyColour(*RenderBitmap, gfx::RGB(1, 2, 3)));
            QCOMPARE(program.dialogs->errors,
                     std::vector<std::string>{ConversionMessage(text, false)});
            QVERIFY(!frmPaint->isVisible());
        }
    }

    // 1e308 is read, but ten times it overflows before the new image is made: the image and
    // Save stay as they were, both before any render and after one.
    void scalingPastTheDoubleRange_leavesImageAndSave() {
        frmMain->EditScale->setText(QStringLiteral("1e308"));
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(program.dialogs->exceptions[0].message, std::string("Floating point overflow."));
        QVERIFY(RenderBitmap == nullptr);
        QVERIFY(!frmMain->Save1->isEnabled());

        frmMain->EditScale->setText(QStringLiteral("1"));
        frmMain->RenderNow1->trigger();
        const gfx::Bitmap* image = RenderBitmap.get();
        const std::vector<std::uint8_t> file = render::EncodeBmp(*image);
        frmMain->EditScale->setText(QStringLiteral("1e308"));
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->exceptions.size(), size_t{2});
        QCOMPARE(program.dialogs->exceptions[1].message, std::string("Floating point overflow."));
        QCOMPARE(RenderBitmap.get(), image);
        QVERIFY(render::EncodeBmp(*RenderBitmap) == file);
        QVERIFY(frmMain->Save1->isEnabled());
        QVERIFY(program.dialogs->errors.empty());
    }

    void scalingZero_everyPointAtTheCentre_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"-0", "0", "-0e0", "-.", " -0E-4999 "}) {
            QTest::newRow(text) << text;
        }
    }
    void scalingZero_everyPointAtTheCentre() {
        QFETCH(QString, text);
        frmMain->EditScale->setText(text);
        frmMain->RenderNow1->trigger();
        ExpectNoReport();
        QCOMPARE(RenderBitmap->Pixel(320, 240), gfx::kWhite);
        RenderBitmap->Row(240)[320] = 0;
        QVERIFY(OnlyColour(*RenderBitmap, gfx::kBlack));
    }

    void saveFailures_reportedAndEarlierFilesKept_data() {
        QTest::addColumn<QString>("name");  // in the test folder unless absolute
        QTest::addColumn<QString>("message");
        // Root may write into any folder, so the folders that refuse are of other kinds.
        QTest::newRow("file used as a folder") << "earlier.bmp/x.bmp"
                                               << "Cannot create file %1/earlier.bmp/x.bmp.";
        QTest::newRow("under /proc") << "/proc/quivvel-hostile.bmp"
                                     << "Cannot create file /proc/quivvel-hostile.bmp.";
        QTest::newRow("missing folder") << "missing/x"
                                        << "Cannot create file %1/missing/x.bmp.";
        QTest::newRow("a folder's name") << "folder.bmp"
                                         << "Cannot create file %1/folder.bmp.";
        const QString longName(300, QChar('n'));
        QTest::newRow("300 characters")
            << longName << "Cannot create file %1/" + longName + ".bmp.";
        QTest::newRow("full disk") << "full.bmp"
                                   << "Stream write error.";
    }
    void saveFailures_reportedAndEarlierFilesKept() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("folder.bmp")));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), InFolder(QStringLiteral("full.bmp"))));
        frmMain->RenderNow1->trigger();
        Save(InFolder(QStringLiteral("earlier.bmp")));
        const std::vector<std::uint8_t> earlier =
            FileBytes(InFolder(QStringLiteral("earlier.bmp")));
        QCOMPARE(earlier.size(), std::size_t{1228854});
        const QStringList listing = Listing();

        frmMain->EditN->setText(QStringLiteral("500"));  // a different picture to write
        frmMain->RenderNow1->trigger();
        Save(name.startsWith('/') ? name : InFolder(name));
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(QString::fromStdString(program.dialogs->exceptions[0].message),
                 message.contains(QStringLiteral("%1")) ? message.arg(folder->path()) : message);
        QVERIFY(program.dialogs->errors.empty());
        QCOMPARE(FileBytes(InFolder(QStringLiteral("earlier.bmp"))), earlier);
        QCOMPARE(Listing(), listing);
        QVERIFY(!QFile::exists(QStringLiteral("/proc/quivvel-hostile.bmp")));
    }

    // A write that fails part way through the replacement of an existing file leaves that
    // file as it was and nothing else behind.
    void saveOverAFileOnAFullDisk_keepsTheFile() {
        frmMain->RenderNow1->trigger();
        Save(InFolder(QStringLiteral("picture.bmp")));
        const std::vector<std::uint8_t> earlier =
            FileBytes(InFolder(QStringLiteral("picture.bmp")));
        QCOMPARE(earlier.size(), std::size_t{1228854});
        frmMain->EditN->setText(QStringLiteral("500"));
        frmMain->RenderNow1->trigger();
        {
            const FileSizeLimit full(100000);
            QVERIFY(full.Applied());
            Save(InFolder(QStringLiteral("picture.bmp")));
        }
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(program.dialogs->exceptions[0].message, std::string("Stream write error."));
        QCOMPARE(FileBytes(InFolder(QStringLiteral("picture.bmp"))), earlier);
        QCOMPARE(Listing(), QStringList{QStringLiteral("picture.bmp")});
    }
};

QTEST_MAIN(TestHostileInputs)
#include "tst_hostile_inputs.moc"
