// The window tests' fixture.
#include "tests/window_fixture.h"

#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <sstream>

namespace test {

namespace {

// Both writers put the lowest byte first, as BMP and WAV files need, whatever the machine's own
// order: put32 of 0x12345678 appends 78 56 34 12.
void put16(QByteArray& out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray& out, quint32 v) { put16(out, quint16(v & 0xffff)); put16(out, quint16(v >> 16)); }

// ASSERT_TRUE leaves only this function. A file that cannot be opened marks the test as failed,
// but the caller carries on.
void save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

}  // namespace

QRgb tileColor(int tile)
{
    // Red grows by 16 with each tile, so pieces 1 to 15 all differ. Tile 5 gives 80, 175 and 265 %
    // 256 = 9.
    return qRgb(tile * 16, 255 - tile * 16, (tile * 53) % 256);
}

// A 24-bit bottom-up BMP of one colour.
void writeBmp(const QString& path, int width, int height, QRgb color)
{
    // BMP rows are padded to a multiple of four bytes: 50 pixels take 150 bytes and become 152,
    // while 100 pixels take 300 and need no padding.
    const int rowBytes = (width * 3 + 3) & ~3;
    QByteArray bmp;
    bmp.append("BM");
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels given below. A 50 by 50 picture makes 54 + 152 * 50 = 7654 bytes.
    put32(bmp, quint32(54 + rowBytes * height));
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, quint32(width));
    put32(bmp, quint32(height));
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, quint32(rowBytes * height));
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        // BMP stores a pixel as blue, green, red.
        for (int x = 0; x < width; ++x)
            row.append(char(qBlue(color))).append(char(qGreen(color))).append(char(qRed(color)));
        row.append(QByteArray(rowBytes - width * 3, '\0'));
        bmp.append(row);
    }
    save(path, bmp);
}

// 16-bit mono PCM at 22050 Hz: a short tone.
void writeWav(const QString& path, int milliseconds)
{
    const int rate = 22050;
    // Multiplying first keeps the whole-number division exact enough: 20 ms give 441000 / 1000 =
    // 441 samples, or 882 bytes of data.
    const int samples = rate * milliseconds / 1000;
    QByteArray wav;
    wav.append("RIFF");
    // The RIFF size leaves out its own 8-byte header. What remains is "WAVE" (4), the format chunk
    // (24) and the data chunk's header (8), so 36 plus the samples: 918 for 20 ms.
    put32(wav, quint32(36 + samples * 2));
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.append("data");
    put32(wav, quint32(samples * 2));
    for (int i = 0; i < samples; ++i)
        put16(wav, quint16(qint16(8000 * std::sin(i * 0.2))));
    save(path, wav);
}

// The old current directory is noted before the body changes it, so the destructor can go back to
// it.
GameFolder::GameFolder() : m_previous(QDir::currentPath())
{
    const QString d = m_dir.path() + '/';
    writeBmp(d + "classall.bmp", 100, 100, qRgb(200, 200, 200));
    for (const char* set : {"car", "reef", "custom"}) {
        // The pieces run from 1 to 15, since the sixteenth cell of a board is the empty one; the
        // "all" picture is the preview of the set.
        for (int k = 1; k <= 15; ++k)
            writeBmp(d + set + QString::number(k) + ".bmp", 50, 50, tileColor(k));
        writeBmp(d + set + "all.bmp", 100, 100, qRgb(10, 20, 30));
    }
    writeWav(d + "click.wav");
    writeWav(d + "success.wav", 1000);  // long enough to be still playing when a test looks
    QDir::setCurrent(m_dir.path());
}

GameFolder::~GameFolder()
{
    // This runs before the members are destroyed, so the temporary folder is no longer the current
    // directory when m_dir deletes it. Windows refuses to delete a directory that is in use as the
    // current one.
    QDir::setCurrent(m_previous);
}

void GameFolder::remove(const QString& fileName) const
{
    QFile::remove(m_dir.path() + '/' + fileName);
}

QWidget* topLevel(const QString& objectName)
{
    // Hidden windows are searched too; nullptr means that no window has the name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

ModalAnswerer::ModalAnswerer(Answer answer, QString buttonText) : m_answer(answer), m_buttonText(std::move(buttonText))
{
    // A modal box runs its own event loop inside the action, and timers still fire there. That is
    // how poll reaches a box while the code that opened it is waiting.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(5);
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::poll()
{
    // Remembers the box already dealt with, so that it is not answered twice if it is still up at
    // the next tick. The QPointer becomes null when the box is destroyed, so a later box at the
    // same address is not mistaken for it.
    static QPointer<QWidget> answered;
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == answered)
        return;
    // Marked and recorded before it is answered: the answer may open another box, whose event loop
    // calls poll again before this call returns.
    answered = box;
    SeenBox seen{box->windowTitle(), {}};
    for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            seen.text += (seen.text.isEmpty() ? "" : "\n") + label->text();
    m_seen.push_back(seen);

    QAbstractButton* wanted = nullptr;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
        if (m_answer == Answer::ButtonText && button->text() == m_buttonText)
            wanted = button;
    switch (m_answer) {
    case Answer::ButtonText:
        // When no button has the wanted text, Enter is pressed instead; a box left open would keep
        // the action from ever returning.
        if (wanted) {
            wanted->click();
            break;
        }
        [[fallthrough]];
    case Answer::Enter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Answer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Answer::CloseByTitleBar:
        box->close();
        break;
    }
}

void GameTest::SetUp()
{
    // The folder comes first, as it holds the game's files and makes itself the current directory.
    // Each global pointer is set as soon as its window exists.
    folder = std::make_unique<GameFolder>();
    form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    form3 = std::make_unique<TForm3>();
    Form3 = form3.get();
    form1->show();
    QWidget* window = topLevel("Form1");
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
}

void GameTest::TearDown()
{
    // The windows go in reverse order of creation, and the folder last, so the files outlast the
    // windows.
    form3.reset();
    form2.reset();
    form1.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    folder.reset();
}

std::vector<SeenBox> GameTest::answering(ModalAnswerer::Answer answer, const std::function<void()>& action,
                                         const QString& buttonText)
{
    // Boxes are answered only while this object lives, that is, during the action. The list is
    // copied into the result before it goes.
    ModalAnswerer answerer(answer, buttonText);
    action();
    return answerer.seen();
}

std::vector<SeenBox> GameTest::reportsOf(const std::function<void()>& action)
{
    return answering(ModalAnswerer::Answer::Enter, action);
}

// Clicks whatever a player would hit at the centre of w: the topmost shown
// control there, which need not be w itself.
void GameTest::click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    click(w, w->rect().center());
}

void GameTest::click(QWidget* w, QPoint local)
{
    QWidget* window = w->window();
    // The point is taken in window coordinates so that childAt can find what really lies there,
    // then turned back into the target's own. With w at 100, 40, the local point 10, 5 is 110, 45
    // in the window, and a panel lying over w gets the click.
    const QPoint at = w->mapTo(window, local);
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

void GameTest::click(const QString& name)
{
    click(widget("Form1", name));
}

void GameTest::key(int k)
{
    // The window manager gives the focus back to the main window after a box has closed.
    QWidget* window = topLevel("Form1");
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(window);
    QWidget* focus = QApplication::focusWidget();
    // A focused control in another window is passed over, and the main window gets the key itself.
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key(k));
}

void GameTest::chooseItem(const QString& group, const QString& item)
{
    QWidget* box = widget("Form1", group);
    ASSERT_NE(box, nullptr) << group.toStdString();
    // The '&' that marks a shortcut letter is taken out of a copy of the text, so callers name
    // items without it.
    for (QRadioButton* radio : box->findChildren<QRadioButton*>())
        if (radio->text().remove('&') == item) {
            click(radio, QPoint(8, radio->height() / 2));  // on the indicator
            return;
        }
    FAIL() << "no item " << item.toStdString() << " in " << group.toStdString();
}

void GameTest::endSplash()
{
    // Real ticks are stopped first so that they cannot mix with those made here. The loop relies
    // on Timer1Timer raising splashstep.
    form1->Timer1->setEnabled(false);
    while (form1->splashstep < 10)
        form1->Timer1Timer();
}

void GameTest::startGame(int boardKind, int dealMode, int set)
{
    chooseItem("rgtype", boardKind == 0 ? "Классические" : "Графические");
    chooseItem("rgchoice", dealMode == 0 ? "Автоматически" : "Вручную");
    // The picture set matters only for boardKind 1; set must then be 0, 1 or 2.
    if (boardKind == 1)
        chooseItem("rgbmp", QStringList{"БМВ", "Коралловый риф", "Пользователя"}.at(set));
    click("BitBtn1");
}

bool GameTest::shown(const QString& name)
{
    QWidget* w = widget("Form1", name);
    // isVisible is true only when the parents are shown as well. A missing control counts as not
    // shown.
    return w && w->isVisible();
}

QString GameTest::text(const QString& name)
{
    QWidget* w = widget("Form1", name);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    // Reached for a missing control as well as for one that is neither button nor label.
    return {};
}

std::vector<QString> GameTest::captions()
{
    std::vector<QString> result;
    for (int k = 1; k <= 16; ++k)
        result.push_back(text("b" + QString::number(k)));
    return result;
}

std::vector<int> GameTest::tiles()
{
    // Takes the digits at the very end of the accessible name: one that ends in "12" gives 12, one
    // without a final number gives 0.
    static const QRegularExpression number(QStringLiteral("(\\d+)$"));
    std::vector<int> result;
    for (int k = 1; k <= 16; ++k) {
        const QString name = widget("Form1", "Image" + QString::number(k))->accessibleName();
        const auto match = number.match(name);
        result.push_back(match.hasMatch() ? match.captured(1).toInt() : 0);
    }
    return result;
}

QRgb GameTest::pixelOf(const QString& imageName, int x, int y)
{
    QWidget* w = widget("Form1", imageName);
    // grab draws the widget itself, whatever lies over it. The mask drops the alpha byte, so a
    // colour from tileColor needs the same mask to compare equal: piece 1 is 0xff10ef35 there and
    // 0x10ef35 here.
    return w->grab().toImage().pixel(x, y) & 0xffffff;
}

void GameTest::arrangeButtons(const std::string& board)
{
    std::istringstream in(board);
    std::string token;
    int k = 1;
    while (in >> token) {
        // The slashes only part the rows for the reader and do not advance k: in "1 2 3 4 / 5 ."
        // the 5 goes to b[5] and the dot empties and hides b[6]. A board has sixteen cells,
        // counted from 1.
        if (token == "/")
            continue;
        const std::string caption = token == "." ? std::string() : token;
        form1->b[k]->setCaption(caption);
        form1->b[k]->setVisible(!caption.empty());
        ++k;
    }
}

}  // namespace test
