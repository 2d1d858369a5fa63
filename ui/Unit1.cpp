#include "ui/Unit1.h"

#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QRadioButton>
#include <string>
#include <utility>
#include <vector>

#include "forms/application.h"
#include "forms/handlers.h"
#include "render/engine/render.h"
#include "render/pictures/save_image.h"
#include "resources/program_resources.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

TfrmMain* frmMain = nullptr;
render::WorkingValues Working;

namespace {

template <class W>
W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Labels take the width of their text, as the layout's self-sizing labels do.
QLabel* NewLabel(const char* caption, QWidget* parent, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setTextFormat(Qt::PlainText);
    const int width = QFontMetrics(label->font()).horizontalAdvance(label->text());
    return Place(label, left, top, width, 13);
}

forms::TEdit* NewEdit(QWidget* parent, int left, int top, int width) {
    return Place(new forms::TEdit(parent), left, top, width, 21);
}

QAction* NewAction(const char* caption, QObject* owner, const char* image = nullptr) {
    auto* action = new QAction(QString::fromLatin1(caption), owner);
    if (image != nullptr) {
        action->setIcon(QIcon(QString::fromLatin1(image)));
    }
    return action;
}

}  // namespace

TfrmMain::TfrmMain() {
    SetCaption(QStringLiteral("Quivvel"));
    setWindowIcon(resources::ProgramIcon());
    CreateMenu();
    CreateParameterFields();
    CreateOffsetFields();
    CreateChoiceControls();
    CreateColourControls();
    SetClientSize(218, 288);
    SetPosition(245, 118);
    SetTabOrder();
    NameControls();
    BindEvents();
    SaveDialog.Filter = "Windows Bitmap|*.bmp";
}

void TfrmMain::CreateParameterFields() {
    GroupBox1 = Place(new QGroupBox(QStringLiteral("Parameters"), Client()), 8, 8, 121, 117);
    Label8 = NewLabel("a:", GroupBox1, 24, 20);
    Label9 = NewLabel("b:", GroupBox1, 24, 44);
    Label10 = NewLabel("c:", GroupBox1, 24, 68);
    Label11 = NewLabel("Count:", GroupBox1, 4, 92);
    // Children of the window, made after the group box so they lie above its frame.
    Edita = NewEdit(Client(), 48, 24, 73);
    Editb = NewEdit(Client(), 48, 48, 73);
    Editc = NewEdit(Client(), 48, 72, 73);
    EditN = NewEdit(Client(), 48, 96, 73);
}

void TfrmMain::CreateOffsetFields() {
    Label6 = NewLabel("Offset left:", Client(), 8, 140);
    Editleft = NewEdit(Client(), 64, 136, 65);
    Label7 = NewLabel("Offset top:", Client(), 8, 180);
    Edittop = NewEdit(Client(), 64, 176, 65);
    Label5 = NewLabel("Scaling:", Client(), 20, 218);
    EditScale = NewEdit(Client(), 64, 216, 65);
    Label1 = NewLabel("Thickness:", Client(), 8, 260);
    SpinEdit1 = Place(new forms::TSpinEdit(Client()), 64, 256, 41, 22);
    SpinEdit1->SetRange(1, 6);
    SpinEdit1->SetValue(1);
}

void TfrmMain::CreateChoiceControls() {
    planeradio =
        Place(new forms::TRadioGroup(QStringLiteral("Plane"), {"x-y", "z-y", "x-z"}, Client()), 144,
              8, 57, 97);
    planeradio->SetItemIndex(0);
    typeradio = Place(new forms::TRadioGroup(QStringLiteral("Type"), {"Dots", "Line"}, Client()),
                      144, 112, 57, 65);
    typeradio->SetItemIndex(0);
}

void TfrmMain::CreateColourControls() {
    Button5 = Place(new forms::TButton(QStringLiteral("Background"), Client()), 136, 192, 75, 25);
    ShapeBG = Place(new forms::TShape(Client()), 136, 216, 75, 17);
    ShapeBG->SetBrushColour(gfx::kBlack);
    Button4 = Place(new forms::TButton(QStringLiteral("Foreground"), Client()), 136, 240, 75, 25);
    ShapeFG = Place(new forms::TShape(Client()), 136, 264, 75, 17);
    ShapeFG->SetBrushColour(gfx::kWhite);
}

void TfrmMain::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setNativeMenuBar(false);  // in the window, never in a desktop's global menu
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Save1 = NewAction("&Save", this, resources::kMenuSave);
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Save1->setEnabled(false);  // until the first render has made an image
    File1->addAction(Save1);
    N1 = File1->addSeparator();
    Exit1 = NewAction("E&xit", this);
    File1->addAction(Exit1);

    Render1 = MainMenu1->addMenu(QStringLiteral("&Render"));
    RenderNow1 = NewAction("Render &Now", this, resources::kMenuRender);
    RenderNow1->setShortcut(QKeySequence(Qt::Key_F9));
    Render1->addAction(RenderNow1);
    RendertoFile1 = NewAction("Render &to File", this, resources::kMenuRenderToFile);
    Render1->addAction(RendertoFile1);
    N2 = Render1->addSeparator();
    Defaults1 = NewAction("&Defaults", this);
    Render1->addAction(Defaults1);

    // A command of the menu bar itself, without a menu of its own.
    About1 = NewAction("&About...", this);
    MainMenu1->addAction(About1);
}

void TfrmMain::SetTabOrder() {
    // In a radio group only the checked item takes Tab; the others follow it in the chain.
    std::vector<QWidget*> chain{Edita, Editb, Editc, EditN};
    for (int i = 0; i < planeradio->Count(); ++i) {
        chain.push_back(planeradio->Item(i));
    }
    chain.insert(chain.end(), {EditScale, Editleft, Edittop, Button4, Button5});
    for (int i = 0; i < typeradio->Count(); ++i) {
        chain.push_back(typeradio->Item(i));
    }
    chain.push_back(SpinEdit1);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

void TfrmMain::NameControls() {
    // The layout's names, so the controls can be found by them (tests, accessibility).
#define QUIVVEL_NAMED(control) std::pair<QObject*, const char*>(control, #control)
    const std::pair<QObject*, const char*> names[] = {
        QUIVVEL_NAMED(Edita),         QUIVVEL_NAMED(Editb),      QUIVVEL_NAMED(Editc),
        QUIVVEL_NAMED(EditN),         QUIVVEL_NAMED(planeradio), QUIVVEL_NAMED(EditScale),
        QUIVVEL_NAMED(Label5),        QUIVVEL_NAMED(Label6),     QUIVVEL_NAMED(Label7),
        QUIVVEL_NAMED(GroupBox1),     QUIVVEL_NAMED(Label8),     QUIVVEL_NAMED(Label9),
        QUIVVEL_NAMED(Label10),       QUIVVEL_NAMED(Label11),    QUIVVEL_NAMED(Editleft),
        QUIVVEL_NAMED(Edittop),       QUIVVEL_NAMED(Button4),    QUIVVEL_NAMED(Button5),
        QUIVVEL_NAMED(ShapeFG),       QUIVVEL_NAMED(ShapeBG),    QUIVVEL_NAMED(typeradio),
        QUIVVEL_NAMED(SpinEdit1),     QUIVVEL_NAMED(Label1),     QUIVVEL_NAMED(MainMenu1),
        QUIVVEL_NAMED(File1),         QUIVVEL_NAMED(Save1),      QUIVVEL_NAMED(N1),
        QUIVVEL_NAMED(Exit1),         QUIVVEL_NAMED(Render1),    QUIVVEL_NAMED(RenderNow1),
        QUIVVEL_NAMED(RendertoFile1), QUIVVEL_NAMED(N2),         QUIVVEL_NAMED(Defaults1),
        QUIVVEL_NAMED(About1)};
#undef QUIVVEL_NAMED
    for (const auto& [control, name] : names) {
        control->setObjectName(QString::fromLatin1(name));
    }
}

void TfrmMain::BindEvents() {
    OnCreate = [this] { FormCreate(); };
    OnClose = [this](forms::CloseAction& action) { FormClose(action); };
    OnKeyUp = [this](int key, Qt::KeyboardModifiers shift) { FormKeyUp(key, shift); };
    for (forms::TEdit* field : {Edita, Editb, Editc, EditN, EditScale, Editleft, Edittop}) {
        field->OnKeyUp = OnKeyUp;
    }
    connect(Button4, &QPushButton::clicked, this, forms::Handler([this] { Button4Click(); }));
    connect(Button5, &QPushButton::clicked, this, forms::Handler([this] { Button5Click(); }));
    connect(Save1, &QAction::triggered, this, forms::Handler([this] { Save1Click(); }));
    connect(Exit1, &QAction::triggered, this, forms::Handler([this] { Exit1Click(); }));
    connect(RenderNow1, &QAction::triggered, this, forms::Handler([this] { RenderNow1Click(); }));
    connect(RendertoFile1, &QAction::triggered, this,
            forms::Handler([this] { RendertoFile1Click(); }));
    connect(Defaults1, &QAction::triggered, this, forms::Handler([this] { Defaults1Click(); }));
    connect(About1, &QAction::triggered, this, forms::Handler([this] { About1Click(); }));
}

render::FieldTexts TfrmMain::FieldTexts() const {
    return {Edita->text().toStdString(),     Editb->text().toStdString(),
            Editc->text().toStdString(),     EditN->text().toStdString(),
            EditScale->text().toStdString(), Edittop->text().toStdString(),
            Editleft->text().toStdString()};
}

render::ControlSettings TfrmMain::Settings() const {
    return {ShapeFG->BrushColour(), ShapeBG->BrushColour(), planeradio->ItemIndex(),
            typeradio->ItemIndex(), SpinEdit1->Value()};
}

void TfrmMain::WriteFields(const render::FieldTexts& texts) {
    const auto write = [](forms::TEdit* field, const std::string& text) {
        field->setText(QString::fromStdString(text));
        field->home(false);  // show the start of a long number, not its end
    };
    write(Edita, texts.a);
    write(Editb, texts.b);
    write(Editc, texts.c);
    write(EditN, texts.Count);
    write(Editleft, texts.OffsetLeft);
    write(Edittop, texts.OffsetTop);
    write(EditScale, texts.Scaling);
}

void TfrmMain::FormCreate() {
    Working.WorkingParams = render::DefaultParams;
    WriteFields(render::CreationFieldTexts(Working));
}

void TfrmMain::Defaults1Click() {
    // The working values stay: the Count field gets the count the last render read.
    WriteFields(render::DefaultFieldTexts(Working));
    SpinEdit1->SetValue(1);
    ShapeFG->SetBrushColour(gfx::kWhite);
    ShapeBG->SetBrushColour(gfx::kBlack);
    planeradio->SetItemIndex(0);
    typeradio->SetItemIndex(0);
}

void TfrmMain::ChooseColour(forms::TShape* swatch) {
    gfx::Colour colour = swatch->BrushColour();
    if (forms::App().Dialogs().ExecuteColour(colour)) {
        swatch->SetBrushColour(colour);
    }
}

void TfrmMain::Button4Click() {
    ChooseColour(ShapeFG);
}

void TfrmMain::Button5Click() {
    ChooseColour(ShapeBG);
}

void TfrmMain::Save1Click() {
    SaveImage();
}

void TfrmMain::RenderNow1Click() {
    RenderAttractor(false);
}

void TfrmMain::RendertoFile1Click() {
    RenderAttractor(true);
}

void TfrmMain::About1Click() {
    frmAbout->Show();
}

void TfrmMain::FormClose(forms::CloseAction&) {
    frmPaint->Close();
    frmSplash->Close();  // the main form: this ends the program
}

void TfrmMain::Exit1Click() {
    frmPaint->Close();
    frmMain->Close();
}

void TfrmMain::FormKeyUp(int key, Qt::KeyboardModifiers) {
    // Enter renders at its release, whatever modifiers are held.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RenderAttractor(false);
    }
}

namespace {

// However a render ends, the cursor comes back; Save becomes available once a new image
// exists, even when the render failed after making it.
class RenderEnding {
  public:
    ~RenderEnding() {
        frmMain->unsetCursor();
        if (imageMade) {
            frmMain->Save1->setEnabled(true);
        }
    }
    bool imageMade = false;
};

}  // namespace

// The reading, the request (whose pixel scale the working values keep), then the render, whose
// image becomes the current one. A value too large to store, an overflowing pixel scale and
// a failing step end it with their exception for the application's handler; a field that
// does not convert has shown the error dialog and leaves a blank image.
void RenderAttractor(bool ToFile) {
    RenderEnding ending;
    frmMain->setCursor(Qt::WaitCursor);
    const render::ReadOutcome read =
        render::ReadRenderInputs(frmMain->FieldTexts(), rtl::DecimalSeparator(), Working);
    if (read.status == render::ReadOutcome::Status::TooLarge) {
        throw rtl::EOverflow(read.message);
    }
    if (read.status == render::ReadOutcome::Status::NotConverted) {
        forms::App().Dialogs().MessageDlgError(read.message);
    }
    const render::RenderRequest request =
        render::MakeRenderRequest(Working, frmMain->Settings(), read.AllRead(),
                                  frmPaint->ClientWidth(), frmPaint->ClientHeight());
    Working.PixelScale = request.pixelScale;
    render::RenderResult result = render::Render(request);
    RenderBitmap = std::make_unique<gfx::Bitmap>(std::move(result.image));
    RenderRect = {0, 0, RenderBitmap->Width(), RenderBitmap->Height()};
    ending.imageMade = true;
    if (result.failure) {
        render::Raise(*result.failure);
    }
    if (!read.AllRead()) {
        return;  // a blank image: nothing shown, nothing saved
    }
    if (ToFile) {
        SaveImage();
    } else {
        frmPaint->Show();
        frmPaint->CopyImage();
    }
}

void SaveImage() {
    if (!RenderBitmap) {
        return;  // Save is only enabled once an image exists
    }
    if (frmMain->SaveDialog.Execute()) {
        render::SaveBitmapFile(frmMain->SaveDialog.FileName, *RenderBitmap);
    }
}
