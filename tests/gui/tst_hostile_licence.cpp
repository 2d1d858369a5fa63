// Licence files that would hang or break the About window's creation: far too large (written
// out, or sparse and huge), endless (a device, a pipe), or not text at all. Creation must
// finish at once with the message the rules give, or with the text shown.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>

#include "forms/application.h"
#include "forms/testing/scripted_dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/about_licence.h"

namespace {

// The main and About windows created in a folder of their own, where `prepare` has made
// gnushort.txt first.
class LicenceStartUp {
  public:
    template <class Prepare>
    explicit LicenceStartUp(Prepare prepare) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder_.path());
        prepare(folder_.filePath(QStringLiteral("gnushort.txt")));
        app_->SetTitle("Quivvel");
        app_->CreateForm(frmMain);
        app_->CreateForm(frmAbout);
    }
    ~LicenceStartUp() {
        app_.reset();
        QDir::setCurrent(previous_);
    }
    LicenceStartUp(const LicenceStartUp&) = delete;
    LicenceStartUp& operator=(const LicenceStartUp&) = delete;

    // The messages of the boxes that creation showed.
    QStringList Reports() const {
        QStringList reports;
        for (const auto& box : dialogs_->exceptions) {
            reports << QString::fromStdString(box.message);
        }
        return reports;
    }

  private:
    QTemporaryDir folder_;
    QString previous_;
    std::shared_ptr<forms::ScriptedDialogs> dialogs_ = std::make_shared<forms::ScriptedDialogs>();
    std::unique_ptr<forms::Application> app_ = std::make_unique<forms::Application>(dialogs_);
};

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// Text lines of 64 characters and a line break, `size` bytes in all.
QByteArray TextOfSize(qsizetype size) {
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        text += text.size() % 65 == 64 ? '\n' : static_cast<char>('a' + text.size() % 26);
    }
    return text;
}

const QString kTooLarge = QStringLiteral("Text exceeds memo capacity.");
const QString kPlaceholder = QStringLiteral("[gnu]");
constexpr auto kCapacity = static_cast<qsizetype>(about::kMemoCapacity);

}  // namespace

class TestHostileLicence : public QObject {
    Q_OBJECT

  private slots:
    void tooLarge_refusedAndPlaceholderKept_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("sparse");
        QTest::newRow("one byte past the capacity") << kCapacity + 1 << false;
        QTest::newRow("50 MB of text") << qsizetype{50} * 1024 * 1024 << false;
        // Reading all of it would take minutes and more memory than there is.
        QTest::newRow("64 GB, sparse") << (qsizetype{64} << 30) << true;
    }
    void tooLarge_refusedAndPlaceholderKept() {
        QFETCH(qsizetype, size);
        QFETCH(bool, sparse);
        const LicenceStartUp startUp([&](const QString& path) {
            if (sparse) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
            } else {
                Write(path, TextOfSize(size));
            }
        });
        QCOMPARE(startUp.Reports(), QStringList{kTooLarge});
        QCOMPARE(frmAbout->Memo2->toPlainText(), kPlaceholder);
    }

    void atTheCapacity_shownWhole() {
        const QByteArray text = TextOfSize(kCapacity);
        const LicenceStartUp startUp([&](const QString& path) { Write(path, text); });
        QVERIFY(startUp.Reports().isEmpty());
        QCOMPARE(frmAbout->Memo2->toPlainText().toLatin1(), text);
    }

    // Bytes of every value, zeros included: shown as Latin-1, whatever they look like.
    void binary_shownWithoutFailing() {
        QByteArray bytes(256 * 1024, '\0');
        std::mt19937 random(8);
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        const LicenceStartUp startUp([&](const QString& path) { Write(path, bytes); });
        QVERIFY(startUp.Reports().isEmpty());
        QVERIFY(frmAbout->Memo2->toPlainText().size() > 200 * 1024);
    }

    void endless_reportedAsUnreadable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("link to /dev/urandom") << "urandom";
        QTest::newRow("pipe without a writer") << "fifo";
    }
    void endless_reportedAsUnreadable() {
        QFETCH(QString, kind);
        const LicenceStartUp startUp([&](const QString& path) {
            if (kind == QStringLiteral("fifo")) {
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QVERIFY(QFile::link(QStringLiteral("/dev/") + kind, path));
            }
        });
        QCOMPARE(startUp.Reports(), QStringList{QStringLiteral("Cannot open file gnushort.txt.")});
        QCOMPARE(frmAbout->Memo2->toPlainText(), kPlaceholder);
    }
};

QTEST_MAIN(TestHostileLicence)
#include "tst_hostile_licence.moc"
