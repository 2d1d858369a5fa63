// The explorer's window: the picture area on the left, the settings panel on the right, the
// drawing's progress in the status bar. It holds the settings (quivvel-render's own), turns
// every gesture and edit into new settings and hands them to the drawing threads; it never
// waits for them.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "explorer/drawing.h"
#include "explorer/view_moves.h"
#include "run/settings/run_options.h"
#include "run/settings/settings.h"

class QLabel;

namespace explorer {

class ExportJob;
class PictureArea;
class SettingsPanel;

class ExplorerWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit ExplorerWindow(QWidget* parent = nullptr);
    ~ExplorerWindow() override;

    // Takes every setting a picture of quivvel-render (or of the explorer) recorded; says why
    // in a message box when it cannot. True when opened.
    bool OpenPicture(const QString& path);

    // What the window stands at, for tests.
    // The settings, their texts written from the numbers gestures change.
    run::RenderSettings Settings() const;
    PictureArea* Area() const noexcept { return area_; }
    SettingsPanel* Panel() const noexcept { return panel_; }
    const Drawing& Drawer() const noexcept { return *drawing_; }
    std::shared_ptr<const render::DensityCounts> Counts() const { return counts_; }
    QString StatusText() const;
    // The quivvel-render command line of what is shown, writing `output`.
    std::string CommandLine(const std::string& output) const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    void Edit(const std::string& name, const std::string& text);
    template <typename GestureOf>
    void Gesture(GestureOf gesture);
    void Apply(run::RenderSettings changed, const std::string& name);
    void Take(run::RenderSettings settings, const render::RenderRequest& request);
    render::RenderRequest Request() const;
    void Restart();
    void Fit();
    void ResetView();
    void TogglePause();
    void Retone();
    void ShowPicture(const DrawnPicture& picture);
    void ShowState(const DrawnPicture& picture);
    void Refused(const std::string& name, const QString& why);
    void RefusePicture(const QString& path, const std::string& why);
    void AskOpen();
    void CopyCommandLine();
    void ExportPicture();
    void ExportTurntable();
    void RunExport(run::RunOptions options, const QString& what);

    // The settings as texts, but for the view, the scale and the offsets, which are numbers_;
    // request_ is what the texts read as.
    run::RenderSettings settings_;
    ViewNumbers numbers_;
    render::RenderRequest request_;
    PictureArea* area_ = nullptr;
    SettingsPanel* panel_ = nullptr;
    QLabel* state_ = nullptr;
    std::unique_ptr<Drawing> drawing_;
    std::unique_ptr<ExportJob> export_;
    std::shared_ptr<const render::DensityCounts> counts_;
    std::uint64_t generation_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t look_ = 1;
    bool fitWanted_ = true;
    bool paused_ = false;
};

}  // namespace explorer
