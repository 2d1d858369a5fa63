// quivvel-render against the windows: the main window's fields set, Render to File (or Render
// Now then Save) through the scripted Save dialog, and quivvel-render run with the same
// settings must write the same bytes.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "bitmap_checks.h"
#include "program_fixture.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "windows_render.h"

namespace {

using test_support::OnlyColour;

// The rows fill this by position, so the order of the members matters. The defaults describe what
// quivvel-render must do without options, as the first row sets only `fields` and passes no
// arguments.
struct Controls {
    QStringList fields;  // a, b, c, Count, Scaling, Offset left, Offset top
    int plane = 0;
    int type = 0;
    QString thickness = QStringLiteral("1");
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
};

// Pairs each edit box with the text at the same index, so this array and Controls::fields must
// keep the same order, and `fields` needs seven entries.
void SetControls(const Controls& c) {
    forms::TEdit* const edits[] = {frmMain->Edita,  frmMain->Editb,     frmMain->Editc,
                                   frmMain->EditN,  frmMain->EditScale, frmMain->Editleft,
                                   frmMain->Edittop};
    for (int i = 0; i < 7; ++i) {
        edits[i]->setText(c.fields.at(i));
    }
    frmMain->planeradio->SetItemIndex(c.plane);
    frmMain->typeradio->SetItemIndex(c.type);
    frmMain->SpinEdit1->setText(c.thickness);  // typed, the focus still in the box
    frmMain->ShapeFG->SetBrushColour(c.foreground);
    frmMain->ShapeBG->SetBrushColour(c.background);
}

std::vector<std::uint8_t> FileBytes(const QString& path) {
    return test_support::FileBytes(QFile::encodeName(path).toStdString());
}

// The texts that quivvel-render is expected to match when it gets no options. The third is 8/3 to
// 15 significant digits.
const QStringList kInitialFields{"10", "28", "2.66666666666667", "10000", "1", "0", "0"};

}  // namespace

// Lets Qt Test store Controls in a data column and QFETCH read it back. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Controls)

class TestCliRender : public QObject {
    Q_OBJECT
  private:
    ProgramFixture program;
    // Shared by all tests and rows, so each run writes over the files of the one before.
    QTemporaryDir dir;

    QString Path(const QString& name) const { return dir.filePath(name); }

    // quivvel-render in the C locale, as a separate process.
    void RunRenderer(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, so the user's own locale cannot change how
        // the numbers are read.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        // No shell is involved: " 28" keeps its space and "$7530" is not expanded.
        process.start(QStringLiteral(QUIVVEL_RENDER), args);
        QVERIFY(process.waitForFinished(60000));
        // Any output here fails the test, even a warning from a run that succeeds.
        QCOMPARE(process.readAllStandardError(), QByteArray());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

  private slots:
    void init() {
        QVERIFY(dir.isValid());
        program.Start();
        frmSplash->Timer1Timer();  // the hand-over: the main window takes input
    }
    // Qt Test calls this after a failed row as well, so the next init() starts afresh.
    void cleanup() { program.Stop(); }

    void sameBytesAsRenderToFile_data() {
        QTest::addColumn<Controls>("controls");
        QTest::addColumn<QStringList>("args");
        QStringList fields = kInitialFields;
        QTest::newRow("initial fields") << Controls{fields} << QStringList{};
        // The colours are the same in both notations: 255, 128, 0 is FF8000 and 16, 32, 48 is
        // 102030.
        QTest::newRow("z-y line 3 orange on blue")
            << Controls{fields, 1, 1, "3", gfx::RGB(255, 128, 0), gfx::RGB(16, 32, 48)}
            << QStringList{"--plane", "z-y",  "--type",  "line", "--thickness",
                           "3",       "--fg", "#FF8000", "--bg", "#102030"};
        // Spellings that both sides must read alike: spaces around a number and two hexadecimal
        // prefixes, where $7530 is 30000 and 0x1F4 is 500.
        fields = QStringList{" 28", "46.92 ", "4", "$7530", "-1.5", "-40", "0x1F4"};
        QTest::newRow("x-z dots, mirrored, offsets, other parameters")
            << Controls{fields, 2, 0, "6"}
            << QStringList{"-a",
                           " 28",
                           "-b",
                           "46.92 ",
                           "-c",
                           "4",
                           "--count",
                           "$7530",
                           "--scale",
                           "-1.5",
                           "--offset-left",
                           "-40",
                           "--offset-top",
                           "0x1F4",
                           "--plane",
                           "x-z",
                           "--thickness",
                           "6"};
        QTest::newRow("x-y line, thickness that is no number")
            << Controls{kInitialFields, 0, 1, "2,5", gfx::RGB(0, 255, 0)}
            << QStringList{"--type", "line", "--thickness", "2,5", "--fg", "#00FF00"};
    }

    void sameBytesAsRenderToFile() {
        QFETCH(Controls, controls);
        QFETCH(QStringList, args);
        SetControls(controls);
        // Queued before the trigger, because the Save dialog takes its answer while the command
        // runs.
        program.dialogs->saveAnswers.push_back(Path("windows.bmp").toStdString());
        frmMain->RendertoFile1->trigger();
        QVERIFY(program.dialogs->errors.empty());
        QVERIFY(program.dialogs->exceptions.empty());
        // Two blank pictures would also be equal, so something other than background must have
        // been drawn.
        QVERIFY(RenderBitmap && !OnlyColour(*RenderBitmap, controls.background));
        RunRenderer(args + QStringList{"-o", Path("cli.bmp")});
        const std::vector<std::uint8_t> windows = FileBytes(Path("windows.bmp"));
        // A header of 54 bytes and 640 × 480 pixels of 4 bytes: 54 + 1,228,800.
        QCOMPARE(windows.size(), std::size_t{1'228'854});
        QVERIFY(windows == FileBytes(Path("cli.bmp")));
    }

    // The program's first picture: Render Now, then Save.
    void sameBytesAsSaveAfterRenderNow() {
        frmMain->RenderNow1->trigger();
        program.dialogs->saveAnswers.push_back(Path("saved.bmp").toStdString());
        frmMain->Save1->trigger();
        // Saving must ask for a name exactly once.
        QCOMPARE(program.dialogs->saveRequests.size(), std::size_t{1});
        // No settings are passed, so this compares the renderer's defaults with the fields as the
        // main window starts with them.
        RunRenderer({"-o", Path("cli.bmp")});
        const std::vector<std::uint8_t> saved = FileBytes(Path("saved.bmp"));
        QCOMPARE(saved.size(), std::size_t{1'228'854});
        QVERIFY(saved == FileBytes(Path("cli.bmp")));
    }
};

QTEST_MAIN(TestCliRender)
#include "tst_cli_render.moc"
