// The About window: what the program is, an explanation of the Lorenz attractor, and the
// licence text read from "gnushort.txt" when the window is created.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include "forms/form.h"
#include "ui/about_widgets.h"

class TfrmAbout : public forms::Form {
    Q_OBJECT
  public:
    TfrmAbout();

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    about::ClickLabel* Label2;
    about::TransparentPicture* Image1;
    QLabel* Label3;
    QLabel* Label4;
    about::ClickLabel* Label5;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label9;
    about::ClickLabel* Label10;
    about::ClickLabel* Label7;
    QWidget* TabSheet3;
    QPlainTextEdit* Memo2;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;

    void Label2Click();
    void Label5Click();
    void Label7Click();
    void Label10Click();
    void FormShow();
    void FormHide();
    void FormCreate();

  private:
    QWidget* AddPage(const char* caption);
    void BuildApplicationPage();
    void BuildAttractorPage();
    void BuildLicencePage();
};

extern TfrmAbout* frmAbout;
