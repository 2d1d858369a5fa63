/*
 * Joins the settings panel, the picture area and the drawing thread in the explorer's main window.
 * settings_ and request_ hold the last settings accepted and what they read as, while numbers_
 * holds the view and framing that gestures change; Settings() and Request() merge the two. An edit
 * passes through Apply and Take to Retone or Restart, a gesture goes straight to Restart. Pictures
 * return as queued calls to ShowPicture, where a generation and a look serial tell which are out
 * of date.
 */
#include "explorer/explorer_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <thread>

#include "explorer/explorer_settings.h"
#include "explorer/export_dialog.h"
#include "explorer/export_job.h"
#include "explorer/opened_picture.h"
#include "explorer/picture_area.h"
#include "explorer/settings_panel.h"
#include "explorer/view_moves.h"
#include "qtgfx/qimage_bitmap.h"
#include "render/look/tone_map.h"
#include "rtl/exceptions.h"
#include "rtl/quoted.h"
#include "run/option_reader.h"
#include "run/settings/field_reading.h"
#include "run/settings/look_text.h"
#include "run/settings/recorded_settings.h"
#include "run/trajectory_starts.h"

namespace explorer {

namespace {

constexpr int kPanelWidth = 300;
// How long a refused edit's reason stays in the status bar.
constexpr int kMessageMilliseconds = 10000;

// The English locale is fixed, so 10000000 reads 10,000,000 on any system.
QString Steps(std::int64_t steps) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(steps));
}

QString StateText(const DrawnPicture& p) {
    // In millions with one decimal: 12345678 steps a second reads "12.3 M steps/s".
    const QString rate = QString::number(p.stepsPerSecond / 1e6, 'f', 1) + " M steps/s";
    switch (p.state) {
        case DrawingState::Done:
            return "Done: " + Steps(p.stepsDone) + " steps, " + rate;
        case DrawingState::Failed:
            return "Stopped at step " + Steps(p.stepsDone) + ": " +
                   QString::fromStdString(p.failure);
        case DrawingState::Paused:
            return "Paused at step " + Steps(p.stepsDone) + " of " + Steps(p.totalSteps);
        case DrawingState::Drawing:
            break;
    }
    return "Drawing: " + Steps(p.stepsDone) + " of " + Steps(p.totalSteps) + " steps, " + rate;
}

std::int32_t Threads() {
    // hardware_concurrency may give 0 when the number of cores is not known, hence the floor of 1.
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

QString LocalFileOf(const QMimeData* data) {
    // Just one local file will do: several files or a web address give an empty path, which the
    // drag and drop handlers take as nothing to open.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile()) {
        return {};
    }
    return data->urls().front().toLocalFile();
}

}  // namespace

// numbers_ and request_ are computed from settings_, so settings_ must be declared before them in
// the class: members are initialised in the order of their declaration, not of this list.
ExplorerWindow::ExplorerWindow(QWidget* parent)
    : QMainWindow(parent),
      settings_(OpeningSettings()),
      numbers_(NumbersOf(settings_)),
      request_(run::ReadSettings(settings_)) {
    setWindowTitle("Quivvel Explorer");
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    area_ = new PictureArea(central);
    panel_ = new SettingsPanel;
    auto* scroll = new QScrollArea(central);
    scroll->setWidget(panel_);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kPanelWidth);
    layout->addWidget(area_, 1);
    layout->addWidget(scroll);
    setCentralWidget(central);
    state_ = new QLabel(this);
    statusBar()->addPermanentWidget(state_);
    BuildMenus();
    panel_->Show(Settings());
    connect(panel_, &SettingsPanel::settingEdited, this, &ExplorerWindow::Edit);
    connect(area_, &PictureArea::turned, this, [this](int dx, int dy) {
        Gesture([&](ViewNumbers& n) {
            Turn(n.view, dx * kDegreesPerPixel, dy * kDegreesPerPixel);
            return true;
        });
    });
    connect(area_, &PictureArea::moved, this, [this](int dx, int dy) {
        Gesture([&](ViewNumbers& n) { return Move(n.frame, dx, dy); });
    });
    connect(area_, &PictureArea::zoomed, this, [this](double notches, QPoint at) {
        // Notches multiply: 2 scale by the square of kZoomPerNotch and -1 by its inverse, so
        // turning the wheel forth and back ends at the same scale.
        Gesture([&](ViewNumbers& n) {
            return ZoomAbout(n, settings_, std::pow(kZoomPerNotch, notches), at.x(), at.y());
        });
    });
    connect(area_, &PictureArea::fitAsked, this, &ExplorerWindow::Fit);
    connect(area_, &PictureArea::resized, this, [this](QSize size) {
        // A size of 0 is raised to 1. settings_ and request_ must both change, because exports and
        // the command line start from the one and the drawing from the other.
        settings_.size = {std::max(size.width(), 1), std::max(size.height(), 1)};
        request_.width = settings_.size.width;
        request_.height = settings_.size.height;
        Restart();
    });
    // The callback runs on the drawing thread and may not touch widgets, so it only queues a call
    // for the window's thread. The picture sits behind a shared pointer so that copying the queued
    // function does not copy the image.
    drawing_ = std::make_unique<Drawing>([this](DrawnPicture picture) {
        auto shared = std::make_shared<DrawnPicture>(std::move(picture));
        QMetaObject::invokeMethod(
            this, [this, shared] { ShowPicture(*shared); }, Qt::QueuedConnection);
    });
    // Comes after drawing_ is made, because a resize of the picture area ends in Restart, which
    // uses it.
    resize(kPanelWidth + 960, 720);
}

// Whatever runs is asked to stop at once, then waited for a moment only: closing ends the
// program without waiting for work it no longer needs.
ExplorerWindow::~ExplorerWindow() {
    drawing_->Quit();  // its thread delivers no more
    // The export is told to stop before either object is destroyed, so that both wind down at the
    // same time instead of one after the other.
    if (export_) {
        export_->Cancel();
    }
    export_.reset();
    drawing_.reset();
}

void ExplorerWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Open...", QKeySequence::Open, this, &ExplorerWindow::AskOpen);
    file->addAction("&Export Picture...", QKeySequence::Save, this, &ExplorerWindow::ExportPicture);
    file->addAction("Export &Turntable...", this, &ExplorerWindow::ExportTurntable);
    file->addSeparator();
    file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction("&Copy Command Line", QKeySequence("Ctrl+Shift+C"), this,
                    &ExplorerWindow::CopyCommandLine);
    QMenu* view = menuBar()->addMenu("&View");
    // The lambda of the action keeps yaw and pitch by value, since it runs long after BuildMenus
    // has returned; the inner one may use references because Gesture calls it at once.
    const auto turnKey = [this, view](const QString& name, const QKeySequence& key, double yaw,
                                      double pitch) {
        view->addAction(name, key, this, [this, yaw, pitch] {
            Gesture([&](ViewNumbers& n) {
                Turn(n.view, yaw, pitch);
                return true;
            });
        });
    };
    turnKey("Turn &Left", Qt::Key_Left, -kDegreesPerKey, 0);
    turnKey("Turn &Right", Qt::Key_Right, kDegreesPerKey, 0);
    turnKey("Turn &Up", Qt::Key_Up, 0, -kDegreesPerKey);
    turnKey("Turn &Down", Qt::Key_Down, 0, kDegreesPerKey);
    view->addSeparator();
    const auto zoomKey = [this, view](const QString& name, QList<QKeySequence> keys, double by) {
        QAction* action = view->addAction(name, this, [this, by] {
            // Keys have no pointer position, so they zoom about the middle of the picture, taken
            // from the size at the time of the key press: (480, 360) for 960 by 720.
            Gesture([&](ViewNumbers& n) {
                return ZoomAbout(n, settings_, by, settings_.size.width / 2,
                                 settings_.size.height / 2);
            });
        });
        action->setShortcuts(keys);
    };
    zoomKey("Zoom &In", {Qt::Key_Plus, Qt::Key_Equal}, kZoomPerNotch);
    zoomKey("Zoom &Out", {Qt::Key_Minus}, 1 / kZoomPerNotch);
    view->addAction("&Fit", Qt::Key_F, this, &ExplorerWindow::Fit);
    view->addAction("Reset &View", Qt::Key_Home, this, &ExplorerWindow::ResetView);
    view->addSeparator();
    view->addAction("&Pause or Resume", Qt::Key_Space, this, &ExplorerWindow::TogglePause);
}

// A gesture changes the numbers only: no text is read or written, and the look and the memory
// stay as they were.
template <typename GestureOf>
void ExplorerWindow::Gesture(GestureOf gesture) {
    // Works on a copy, so a gesture that returns false leaves no trace. After a gesture numbers_
    // is ahead of settings_ and request_, which keep their older view and framing until the next
    // Take.
    ViewNumbers moved = numbers_;
    if (!gesture(moved)) {
        return;
    }
    numbers_ = moved;
    panel_->Show(Settings());
    Restart();
}

void ExplorerWindow::Edit(const std::string& name, const std::string& text) {
    // Starts from the merged settings, not from settings_, or an edit would undo the turns and
    // zooms made since the last one.
    run::RenderSettings changed = Settings();
    try {
        run::ApplySetting(changed, name, text);
    } catch (const run::SettingError& error) {
        Refused(name, QString::fromStdString(error.what()));
        return;
    }
    Apply(std::move(changed), name);
}

// The one way the settings change (a field's edit, an opened picture's settings are checked on
// opening): read as quivvel-render reads them, weighed against its memory limit and, unless
// only the colours change, their trajectories' starts looked at as it looks at them. What
// cannot be drawn is refused, the field of `name` says why and the picture keeps the last
// settings that could be.
void ExplorerWindow::Apply(run::RenderSettings changed, const std::string& name) {
    std::string problem;
    render::RenderRequest request;
    bool colours = false;
    try {
        request = run::ReadSettings(changed);
        problem = MemoryProblemOf(changed, request, Threads());
        // Compared with Request(), which includes the gestures as `changed` does. Against
        // request_, a change of colour after a turn would look like a new view and start the
        // drawing again.
        colours = OnlyColoursDiffer(Request(), request);
        if (problem.empty() && !colours) {
            // The thread count goes into a copy, as `request` is kept by Take; Restart sets the
            // count anew for each order.
            render::RenderRequest probed = request;
            probed.threads = Threads();
            problem = run::StartsProblem(probed, [] { return true; });
        }
    } catch (const run::SettingError& error) {
        problem = error.what();
    } catch (const rtl::Exception& error) {
        problem = error.Message();
    }
    if (!problem.empty()) {
        Refused(name, QString::fromStdString(problem));
        return;
    }
    // An empty name means that no field is behind the change, so there is no mark to clear.
    // Otherwise the reason of an earlier refusal goes from both the field and the status bar.
    if (!name.empty()) {
        panel_->Mark(name, {});
        statusBar()->clearMessage();
    }
    // Must come first: Retone and Restart read the request and numbers that this stores.
    Take(std::move(changed), request);
    if (colours) {
        Retone();
    } else {
        Restart();
    }
}

void ExplorerWindow::Take(run::RenderSettings settings, const render::RenderRequest& request) {
    settings_ = std::move(settings);
    // The numbers are read anew from the accepted settings; with the old ones left in place,
    // Settings() would write them over the new view and framing.
    numbers_ = NumbersOf(settings_);
    request_ = request;
    panel_->Show(Settings());
}

// What is drawn: the request the texts read as, with the numbers gestures changed.
render::RenderRequest ExplorerWindow::Request() const {
    render::RenderRequest request = request_;
    request.view = numbers_.view;
    // Fitting in the drawing thread derives the pixel scale from a framing in the same way, so a
    // fitted picture and the next one drawn from its numbers have the same scale.
    request.pixelScale = render::RenderPixelScale(numbers_.frame.scaling);
    request.offsetLeft = numbers_.frame.offsetLeft;
    request.offsetTop = numbers_.frame.offsetTop;
    return request;
}

run::RenderSettings ExplorerWindow::Settings() const {
    run::RenderSettings settings = settings_;
    WriteNumbers(settings, numbers_);
    return settings;
}

// The field says why, the picture keeps the last settings that could be drawn.
void ExplorerWindow::Refused(const std::string& name, const QString& why) {
    panel_->Mark(name, why);
    statusBar()->showMessage(why, kMessageMilliseconds);
}

void ExplorerWindow::Restart() {
    DrawingOrder order;
    // A new number for each order lets ShowPicture tell the pictures of this drawing from late
    // ones of an earlier drawing.
    order.generation = ++generation_;
    order.request = Request();
    order.request.threads = Threads();
    order.fit = fitWanted_;
    order.look = look_;
    drawing_->Draw(order);
    state_->setText("Drawing: 0 of " + Steps(std::max(order.request.params.Count, 0)) + " steps");
    // A new drawing ends a pause. The order is handed in before the pause is lifted, so that the
    // thread wakes to the new drawing and not to the rest of the old one.
    if (paused_) {
        paused_ = false;
        drawing_->SetPaused(false);
    }
}

void ExplorerWindow::Fit() {
    // Stays set until a framing of the newest order arrives or a picture is opened, so a restart
    // in between, say by a resize, still asks for the fit.
    fitWanted_ = true;
    Restart();
}

void ExplorerWindow::ResetView() {
    // Only the angles return to their opening values; the framing follows from the fit, which also
    // restarts the drawing.
    numbers_.view = OpeningSettings().view;
    panel_->Show(Settings());
    Fit();
}

void ExplorerWindow::TogglePause() {
    paused_ = !paused_;
    drawing_->SetPaused(paused_);
}

void ExplorerWindow::Retone() {
    const render::ToneMapping look = request_.density.look;
    // The new serial marks pictures still on their way as coloured with the old look, and
    // ShowPicture then colours them again.
    drawing_->SetLook(look, ++look_);
    // The counts at hand are recoloured here because a finished or paused drawing hands over no
    // further picture. Without counts, as for dots and lines, there is nothing to recolour.
    if (counts_) {
        area_->SetPicture(qtgfx::ToQImage(render::ToneMapImage(*counts_, look)));
    }
}

void ExplorerWindow::ShowPicture(const DrawnPicture& picture) {
    // Equal generations pass, being later passes of the same drawing. With 5 shown and 8 ordered
    // last, a picture of 6 is still shown, which keeps a drag moving, but its progress is not.
    if (picture.generation < shownGeneration_) {
        return;  // a newer picture is shown already
    }
    shownGeneration_ = picture.generation;
    // Only the newest order's framing is taken over, since an older one was fitted to settings
    // replaced since. No restart follows: the picture was drawn with this framing already.
    if (picture.framing && picture.generation == generation_ && fitWanted_) {
        fitWanted_ = false;
        numbers_.frame = *picture.framing;
        panel_->Show(Settings());
    }
    // Taken over even when null, so that Retone cannot bring back the counts of a density picture
    // after dots or lines have replaced it.
    counts_ = picture.counts;
    // The image was coloured before the last change of look, so it is made again from its counts.
    // A picture without counts or image only reports progress and leaves the shown one in place.
    if (counts_ && picture.look != look_) {
        area_->SetPicture(qtgfx::ToQImage(render::ToneMapImage(*counts_, request_.density.look)));
    } else if (!picture.image.Empty()) {
        area_->SetPicture(qtgfx::ToQImage(picture.image));
    }
    if (picture.generation == generation_) {
        ShowState(picture);
    }
}

void ExplorerWindow::ShowState(const DrawnPicture& picture) {
    state_->setText(StateText(picture));
}

QString ExplorerWindow::StatusText() const {
    return state_->text();
}

std::string ExplorerWindow::CommandLine(const std::string& output) const {
    return CommandLineText(CommandLineArguments(Settings(), output));
}

void ExplorerWindow::CopyCommandLine() {
    const std::string line = CommandLine("quivvel-explorer.png");
    QApplication::clipboard()->setText(QString::fromStdString(line), QClipboard::Clipboard);
    statusBar()->showMessage("Copied: " + QString::fromStdString(line), kMessageMilliseconds);
}

bool ExplorerWindow::OpenPicture(const QString& path) {
    OpenedPicture opened;
    try {
        // The result goes into a local first, so a file that is refused leaves the window's
        // settings and drawing as they were.
        opened = OpenedSettings(path.toStdString(), settings_.size, Threads());
    } catch (const run::UsageError& error) {
        RefusePicture(path, error.what());
        return false;
    } catch (const rtl::Exception& error) {
        RefusePicture(path, error.Message());
        return false;
    }
    Take(std::move(opened.settings), opened.request);
    // The fields now hold the opened picture's values, so a refusal marked earlier no longer
    // applies to any of them.
    for (const std::string_view setting : run::SettingNames()) {
        panel_->Mark(std::string(setting), {});
    }
    panel_->Show(Settings());
    setWindowTitle(QFileInfo(path).fileName() + " \u2014 Quivvel Explorer");
    // A fit still wanted would replace the framing that the file brings.
    fitWanted_ = false;
    // Comes before Restart, whose order carries the serial raised here; with the old serial, a
    // late picture in the former colours would pass for one in the new.
    Retone();
    Restart();
    return true;
}

// The file's name and quivvel-render's reason, each cut short: a name or a value of megabytes
// would make a dialog wider than the screen.
void ExplorerWindow::RefusePicture(const QString& path, const std::string& why) {
    QMessageBox::warning(
        this, "Quivvel Explorer",
        QString::fromStdString(rtl::Clipped(QFileInfo(path).fileName().toStdString())) +
            " cannot be opened as a Quivvel picture:\n" + QString::fromStdString(why));
}

void ExplorerWindow::AskOpen() {
    const QString path = QFileDialog::getOpenFileName(this, "Open Picture", QString(),
                                                      "Quivvel pictures (*.png *.svg)");
    if (!path.isEmpty()) {
        OpenPicture(path);
    }
}

void ExplorerWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only where the drag was accepted. The kind of file is not looked at here;
    // OpenPicture refuses what it cannot read.
    if (!LocalFileOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ExplorerWindow::dropEvent(QDropEvent* event) {
    const QString path = LocalFileOf(event->mimeData());
    if (!path.isEmpty()) {
        event->acceptProposedAction();
        OpenPicture(path);
    }
}

void ExplorerWindow::ExportPicture() {
    ExportDialog dialog(ExportDialog::Kind::Picture, settings_.size, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A copy takes the dialog's size, so the size of the picture on screen stays as it is; the
    // view and framing are those shown now, gestures included.
    run::RenderSettings exported = Settings();
    exported.size = dialog.Size();
    RunExport(ExportOptions(exported, dialog.FileName().toStdString()), dialog.FileName());
}

void ExplorerWindow::ExportTurntable() {
    ExportDialog dialog(ExportDialog::Kind::Turntable, settings_.size, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    run::RenderSettings exported = Settings();
    exported.size = dialog.Size();
    RunExport(TurntableOptions(exported, dialog.FileName().toStdString(), dialog.Frames()),
              dialog.FileName());
}

// Runs one export as a job behind a progress dialog that blocks the window. The timer polls the
// job ten times a second, and the job's callback queues the end of it for the window's thread.
void ExplorerWindow::RunExport(run::RunOptions options, const QString& what) {
    auto* progress = new QProgressDialog("Exporting " + QFileInfo(what).fileName() + "...",
                                         "Cancel", 0, 1000, this);
    progress->setWindowModality(Qt::WindowModal);
    // With 0 the dialog does not wait out Qt's usual delay before it appears.
    progress->setMinimumDuration(0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // As a child of the dialog the timer is destroyed with it, and polling ends there.
    auto* timer = new QTimer(progress);
    export_ = std::make_unique<ExportJob>(
        std::move(options), [this, progress](int status, const std::string& messages) {
            QMetaObject::invokeMethod(
                this,
                [this, progress, status, messages] {
                    progress->close();
                    // Dropped in the queued call and not in the callback itself, which the job is
                    // still running when it is called.
                    export_.reset();
                    if (status == 0) {
                        statusBar()->showMessage("Exported", kMessageMilliseconds);
                    } else if (status != 130) {
                        // Status 130 is left out of the warning and ends without a message; other
                        // values than 0 show what the job reported.
                        QMessageBox::warning(
                            this, "Quivvel Explorer",
                            "The export failed:\n" + QString::fromStdString(messages));
                    }
                },
                Qt::QueuedConnection);
        });
    connect(timer, &QTimer::timeout, progress, [this, progress] {
        if (export_) {
            // Progress is a fraction and the dialog counts to 1000, so 0.25 shows as 250. The job
            // may be gone when the timer fires, hence the test.
            progress->setValue(static_cast<int>(export_->Progress() * 1000));
        }
    });
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (export_) {
            // Only asks the job to stop; the callback above drops it once it has ended.
            export_->Cancel();
        }
    });
    timer->start(100);
    progress->show();
}

}  // namespace explorer
