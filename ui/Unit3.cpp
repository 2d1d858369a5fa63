/*
 * Builds a three-page tabbed window and reacts to its events. The constructor makes the tab
 * widget, then the pages, then each page's controls, and binds the window's handlers last. The
 * text is built in, apart from the licence, which FormCreate loads into a memo that the
 * constructor has already made. Clicks on link labels go to the application's dialogs, which are
 * asked to open an address. While the window is shown the main window is disabled, so showing it
 * needs frmMain to exist.
 */
#include "ui/Unit3.h"

#include <QImage>
#include <QStringList>
#include <string>

#include "forms/application.h"
#include "forms/standard_font.h"
#include "resources/program_resources.h"
#include "ui/Unit1.h"
#include "ui/about_content.h"
#include "ui/about_layout.h"
#include "ui/about_licence.h"

TfrmAbout* frmAbout = nullptr;

namespace {

QLabel* NewLabel(QWidget* page, const char* text, const QFont& font) {
    auto* label = new QLabel(QString::fromUtf8(text), page);
    label->setFont(font);
    return label;
}

// The hint may be null, as for the link on the attractor page; it is handed on to MakeLink as it
// is.
about::ClickLabel* NewLink(QWidget* page, const char* text, const QFont& font, const char* hint) {
    auto* label = new about::ClickLabel(QString::fromUtf8(text), page);
    about::MakeLink(label, font, hint);
    return label;
}

// Read-only, wrapped at its width, with a vertical scroll bar that is always there.
QPlainTextEdit* NewMemo(QWidget* page, const QRect& geometry) {
    auto* memo = new QPlainTextEdit(page);
    memo->setGeometry(geometry);
    memo->setFont(forms::StandardFont());
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// Takes the built-in attractor text as well as the loaded licence lines. Breaks go only between
// lines: three lines get two breaks, and an empty list gives an empty string.
QString JoinLines(const auto& lines) {
    QStringList list;
    for (const auto& line : lines) {
        list << QString::fromUtf8(line);
    }
    return list.join(QLatin1Char('\n'));
}

}  // namespace

TfrmAbout::TfrmAbout() {
    SetCaption(QString::fromUtf8(about::kCaption));
    setWindowIcon(resources::ProgramIcon());
    // Set before the window is first shown, because Qt hides a visible widget when its window
    // flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetPosition(299, 128);
    SetClientSize(357, 228);

    PageControl1 = new QTabWidget(Client());
    PageControl1->setGeometry(0, 0, 357, 228);
    // AddPage puts its page into PageControl1, so the tab widget must exist by now; the Build
    // methods then use the sheets as parents for their controls.
    TabSheet1 = AddPage("The Application");
    TabSheet2 = AddPage("The Lorenz Attractor");
    TabSheet3 = AddPage("License");
    BuildApplicationPage();
    BuildAttractorPage();
    BuildLicencePage();
    PageControl1->setCurrentIndex(0);

    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
}

// The tab widget's own page is a little wider than the old one; the controls live in a
// page-sized area inside it, centred, so that their places stay those of the layout.
QWidget* TfrmAbout::AddPage(const char* caption) {
    // The holder has no parent until addTab hands it to the tab widget. The returned sheet is a
    // child of the holder and not the tab page itself, so looking it up with PageControl1->indexOf
    // gives -1.
    auto* holder = new QWidget;
    auto* sheet = new QWidget(holder);
    sheet->setFixedSize(about::kPageWidth, about::kPageHeight);
    PageControl1->addTab(holder, QString::fromUtf8(caption));
    return sheet;
}

void TfrmAbout::BuildApplicationPage() {
    // Made before the labels: later siblings lie above earlier ones in Qt, so the text stays in
    // front of the picture that covers the page.
    Image1 = new about::TransparentPicture(QImage(resources::kAboutPicture), TabSheet1);
    Image1->setGeometry(0, 0, about::kPageWidth, about::kPageHeight);

    const QFont heading = about::HeadingFont();
    const QFont link = about::HeadingFont(true);
    Label3 = NewLabel(TabSheet1, about::kTitle, about::TitleFont());
    Label4 = NewLabel(TabSheet1, about::kCreatedBy, heading);
    Label5 = NewLink(TabSheet1, about::kMaker, link, about::kMakerHint);
    Label6 = NewLabel(TabSheet1, about::kInspiredBy, heading);
    Label8 = NewLabel(TabSheet1, about::kCopyright, heading);
    Label7 = NewLink(TabSheet1, about::kAuthor, link, about::kAuthorHint);
    Label12 = NewLabel(TabSheet1, about::kCredit, heading);
    Label9 = NewLabel(TabSheet1, about::kMoreInfo, heading);
    Label10 = NewLink(TabSheet1, about::kFractalsUrl, link, about::kFractalsHint);

    about::CentreLine(Label3, 8, 28);
    about::CentreLine(Label4, 3, Label5, 48, 16);
    about::CentreLine(Label6, 64, 16);
    about::CentreLine(Label8, 5, Label7, 88, 16);
    about::CentreLine(Label12, 104, 16);
    // A fixed box in which the sentence wraps onto two centred lines.
    Label9->setGeometry(33, 128, 283, 33);
    Label9->setWordWrap(true);
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    about::CentreLine(Label10, 160, 16);

    Label5->OnClick = [this] { Label5Click(); };
    Label7->OnClick = [this] { Label7Click(); };
    Label10->OnClick = [this] { Label10Click(); };
}

void TfrmAbout::BuildAttractorPage() {
    Memo1 = NewMemo(TabSheet2, QRect(0, 0, about::kPageWidth, 161));
    Memo1->setPlainText(JoinLines(about::kAttractorText));

    const QFont font = forms::StandardFont();
    Label1 = NewLabel(TabSheet2, about::kTextCopyright, font);
    Label11 = NewLabel(TabSheet2, about::kTextAuthor, font);
    Label13 = NewLabel(TabSheet2, about::kSource, font);
    Label2 = NewLink(TabSheet2, about::kLorenzUrl, about::LinkFont(), nullptr);
    // Label1 and Label13 are placed before the labels that follow them, whose left edges are read
    // from their geometry. QRect::right() is left + width - 1, so a label at 6 with width 100 ends
    // at 105, and + 5 starts the next at 110, leaving four pixels free.
    about::PlaceAutoSized(Label1, 6, 166, 13);
    about::PlaceAutoSized(Label11, Label1->geometry().right() + 5, 166, 13);
    about::PlaceAutoSized(Label13, 8, 182, 13);
    about::PlaceAutoSized(Label2, Label13->geometry().right() + 4, 182, 13);

    Label2->OnClick = [this] { Label2Click(); };
}

void TfrmAbout::BuildLicencePage() {
    Memo2 = NewMemo(TabSheet3, QRect(0, 0, about::kPageWidth, about::kPageHeight));
    Memo2->setPlainText(QString::fromUtf8(about::kLicencePlaceholder));
}

void TfrmAbout::Label2Click() {
    forms::App().Dialogs().OpenUrl(about::kLorenzUrl);
}

// The label shows kMaker but opens kMakerUrl, a separate constant; Label7 is split the same way,
// while Label2 and Label10 open the very text they show.
void TfrmAbout::Label5Click() {
    forms::App().Dialogs().OpenUrl(about::kMakerUrl);
}

void TfrmAbout::Label7Click() {
    forms::App().Dialogs().OpenUrl(about::kAuthorUrl);
}

void TfrmAbout::Label10Click() {
    forms::App().Dialogs().OpenUrl(about::kFractalsUrl);
}

void TfrmAbout::FormShow() {
    frmMain->SetEnabled(false);
}

// Undoes FormShow; without it the main window would stay disabled after this one is hidden.
void TfrmAbout::FormHide() {
    frmMain->SetEnabled(true);
}

// Read once: later showings show what was loaded at start-up. On failure the page keeps
// "[gnu]" and the error is reported by the window's creation.
void TfrmAbout::FormCreate() {
    const std::vector<std::string> lines =
        about::LoadLicenceLines(std::string(about::kLicenceFileName));
    // Replaces the whole placeholder text, and is reached only when loading has returned without
    // an exception.
    Memo2->setPlainText(JoinLines(lines));
}
