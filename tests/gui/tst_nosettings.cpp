// Qt's file and colour dialogs keep a settings file of their own; the program must read and
// write none. With an empty home and config folder, use both dialogs for real, end the
// application, and the folders must still be empty.
#include <QApplication>
#include <QColorDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "forms/application.h"
#include "modal_driver.h"

namespace {

QString home;
QString config;
QString target;  // where the Save dialog is pointed, outside both folders

template <class T>
void AcceptWhenOpen(std::function<void(T*)> prepare) {
    gui_test::WhenOpen<T>([prepare](T* dialog) {
        prepare(dialog);
        static_cast<QDialog*>(dialog)->accept();
    });
}

QStringList Contents(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

}  // namespace

class TestNoSettings : public QObject {
    Q_OBJECT
  private slots:
    void dialogsUsedAndAccepted() {
        auto app = std::make_unique<forms::Application>();
        AcceptWhenOpen<QFileDialog>([](QFileDialog* dialog) { dialog->selectFile(target); });
        std::string fileName;
        int filterIndex = 0;
        QVERIFY(app->Dialogs().ExecuteSave(fileName, filterIndex, "Windows Bitmap|*.bmp"));
        QCOMPARE(QString::fromStdString(fileName), target);

        AcceptWhenOpen<QColorDialog>([](QColorDialog* dialog) {
            QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
            dialog->setCurrentColor(QColor(0x44, 0x55, 0x66));
        });
        gfx::Colour colour = gfx::kWhite;
        QVERIFY(app->Dialogs().ExecuteColour(colour));
        QCOMPARE(colour, gfx::RGB(0x44, 0x55, 0x66));
        app.reset();
    }
};

int main(int argc, char* argv[]) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    home = scratch.filePath(QStringLiteral("home"));
    config = scratch.filePath(QStringLiteral("config"));
    target = scratch.filePath(QStringLiteral("picture"));
    if (!QDir().mkpath(home) || !QDir().mkpath(config)) {
        return 2;
    }
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    int failed = 0;
    {
        QApplication qtApp(argc, argv);
        TestNoSettings test;
        failed = QTest::qExec(&test, argc, argv);
    }
    // Qt may write its dialog settings as late as its own shutdown, so look only now.
    const QStringList left = Contents(home) + Contents(config);
    for (const QString& path : left) {
        std::fprintf(stderr, "FAIL: left behind: %s\n", qPrintable(path));
    }
    return failed != 0 || !left.isEmpty() ? 1 : 0;
}

#include "tst_nosettings.moc"
