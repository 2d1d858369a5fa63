// The main window: the parameter fields, the plane and type groups, the thickness spin box,
// the two colour buttons with their swatches, and the menu that renders, saves, resets and
// ends the program. The window keeps no values of its own; every render reads its controls.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/form.h"
#include "forms/radio_group.h"
#include "forms/save_dialog.h"
#include "forms/shape.h"
#include "forms/spin_edit.h"
#include "render/engine/params.h"
#include "render/engine/read_inputs.h"

class TfrmMain : public forms::Form {
    Q_OBJECT
  public:
    TfrmMain();

    forms::TEdit* Edita;
    forms::TEdit* Editb;
    forms::TEdit* Editc;
    forms::TEdit* EditN;
    forms::TRadioGroup* planeradio;
    forms::TEdit* EditScale;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QGroupBox* GroupBox1;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    forms::TEdit* Editleft;
    forms::TEdit* Edittop;
    forms::TSaveDialog SaveDialog;
    forms::TButton* Button4;
    forms::TButton* Button5;
    forms::TShape* ShapeFG;
    forms::TShape* ShapeBG;
    forms::TRadioGroup* typeradio;
    forms::TSpinEdit* SpinEdit1;
    QLabel* Label1;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Save1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Render1;
    QAction* RenderNow1;
    QAction* RendertoFile1;
    QAction* N2;
    QAction* Defaults1;
    QAction* About1;

    void FormCreate();
    void Defaults1Click();
    void Button4Click();
    void Button5Click();
    void Save1Click();
    void RenderNow1Click();
    void RendertoFile1Click();
    void About1Click();
    void FormClose(forms::CloseAction& action);
    void Exit1Click();
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);

    // What a render reads: the seven field texts and the other five settings.
    render::FieldTexts FieldTexts() const;
    render::ControlSettings Settings() const;

  private:
    void CreateParameterFields();
    void CreateOffsetFields();
    void CreateChoiceControls();
    void CreateColourControls();
    void CreateMenu();
    void SetTabOrder();
    void NameControls();
    void BindEvents();
    void WriteFields(const render::FieldTexts& texts);
    void ChooseColour(forms::TShape* swatch);
};

extern TfrmMain* frmMain;

// The renderer's working values: WorkingParams, PixelScale, OffsetLeft, OffsetTop. A render's
// reading stores the field values here, and its end leaves PixelScale in pixels per unit.
extern render::WorkingValues Working;

// One render of the attractor from the main window's controls, shown in the view window or,
// with ToFile, handed to SaveImage.
void RenderAttractor(bool ToFile);
// Writes the current image under a name asked for in the Save As dialog.
void SaveImage();
