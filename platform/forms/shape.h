// A plain rectangle filled with its brush colour, without an outline. It takes no input.
#pragma once

#include <QWidget>

#include "gfx/colour.h"

namespace forms {

class TShape : public QWidget {
    Q_OBJECT
  public:
    explicit TShape(QWidget* parent = nullptr);

    gfx::Colour BrushColour() const noexcept { return brushColour_; }
    // Repaints at once with the new colour.
    void SetBrushColour(gfx::Colour colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    gfx::Colour brushColour_ = gfx::kWhite;
};

}  // namespace forms
