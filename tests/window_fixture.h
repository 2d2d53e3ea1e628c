// What the window tests share: a folder of small game files, the three windows
// made afresh, finding and clicking real widgets, and answering modal boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace test {

// Files the game reads, written byte by byte.
void writeBmp(const QString& path, int width, int height, QRgb color);
void writeWav(const QString& path, int milliseconds = 20);
QRgb tileColor(int tile);  // the colour of piece `tile` in the fixture sets

// A folder that holds what the game reads: "classall.bmp", the pieces and
// previews of the car, reef and custom sets (piece k a solid tileColor(k)),
// "click.wav" and "success.wav". The folder is the current directory while it lives.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    void remove(const QString& fileName) const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

QWidget* topLevel(const QString& objectName);
template <class W = QWidget>
W* widget(const QString& formName, const QString& name)
{
    QWidget* form = topLevel(formName);
    return form ? form->findChild<W*>(name) : nullptr;
}

// A modal box seen while an action ran: its caption and the text of its labels.
struct SeenBox {
    QString title;
    QString text;
};

// Answers every modal box that opens during an action, the way a player would.
class ModalAnswerer {
public:
    enum class Answer { ButtonText, Escape, Enter, CloseByTitleBar };
    explicit ModalAnswerer(Answer answer, QString buttonText = {});
    ~ModalAnswerer();
    const std::vector<SeenBox>& seen() const { return m_seen; }

private:
    void poll();
    Answer m_answer;
    QString m_buttonText;
    QTimer m_timer;
    std::vector<SeenBox> m_seen;
};

// The three windows made afresh in a GameFolder, with the main window shown.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs an action and answers the boxes it opens; returns what they showed.
    std::vector<SeenBox> answering(ModalAnswerer::Answer answer, const std::function<void()>& action,
                                   const QString& buttonText = {});
    std::vector<SeenBox> reportsOf(const std::function<void()>& action);  // error reports, each answered OK

    void click(QWidget* w);
    void click(QWidget* w, QPoint local);
    void click(const QString& name);
    void key(int key);                // to the main window
    void chooseItem(const QString& group, const QString& item);
    void endSplash();                 // the splash's eleven ticks
    void startGame(int boardKind, int dealMode, int set = 0);
    bool shown(const QString& name);
    QString text(const QString& name);  // a button's or a label's
    std::vector<QString> captions();    // b1..b16
    std::vector<int> tiles();           // the tile each picture cell shows, by its accessible name; 0 when none
    QRgb pixelOf(const QString& imageName, int x = 25, int y = 25);
    void arrangeButtons(const std::string& board);  // "1 2 3 4 / … / 13 15 14 ." onto a board in play

    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
};

}  // namespace test
